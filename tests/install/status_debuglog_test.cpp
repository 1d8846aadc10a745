// Tests of the debug log stream's targets.
#include "install/DebugLog.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Reads the whole file as text; a file that can't be opened yields an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace

TEST(DebugLogTest, DiscardsUntilAttached) {
    DebugLog log;
    EXPECT_FALSE(log.attached());
    // With no target attached, text is dropped but the stream stays good.
    log << "lost" << std::endl;
    EXPECT_TRUE(log.good());
    std::stringstream capture;
    EXPECT_EQ(log.attach(capture.rdbuf()), nullptr);
    EXPECT_TRUE(log.attached());
    log << "kept " << 42 << std::endl;
    EXPECT_EQ(capture.str(), "kept 42\n");
}

TEST(DebugLogTest, AttachReturnsThePreviousBorrowedTarget) {
    DebugLog log;
    std::stringstream first, second;
    log.attach(first.rdbuf());
    log << "one";
    EXPECT_EQ(log.attach(second.rdbuf()), first.rdbuf());
    // Attaching a new target sends text still buffered to the old one first.
    EXPECT_EQ(first.str(), "one") << "pending text goes to the old target";
    log << "two" << std::flush;
    EXPECT_EQ(log.attach(nullptr), second.rdbuf());
    EXPECT_FALSE(log.attached());
    // After detaching, "three" is discarded, so second holds only "two".
    log << "three" << std::flush;
    EXPECT_EQ(second.str(), "two");
}

TEST(DebugLogTest, OwnedDescriptorGetsEverythingAndIsClosed) {
    char path[] = "/tmp/debuglog_testXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    {
        DebugLog log;
        // Attaching by descriptor makes the log own fd, so the log closes it.
        log.attachFd(fd);
        EXPECT_TRUE(log.attached());
        std::string big(10000, 'x'); // more than the buffer holds
        log << "first line\n" << big << '\n';
        log << "last line" << std::endl;
        EXPECT_EQ(readFile(path), "first line\n" + big + "\nlast line\n");
        // This text stays buffered until the log is destroyed.
        log << "unflushed";
    } // destruction flushes and closes
    // The skipped length is "first line\n" (11) plus the 10000 x's plus one newline, so the
    // remaining text begins at "last line".
    EXPECT_EQ(readFile(path).substr(11 + 10000 + 1), "last line\nunflushed");
    // F_GETFD fails on a descriptor that is closed.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the log closed its descriptor";
    std::remove(path);
}

TEST(DebugLogTest, DiscardClosesOwnedDescriptor) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    DebugLog log;
    log.attachFd(fds[1]);
    log << "through the pipe" << std::flush;
    log.discard();
    EXPECT_FALSE(log.attached());
    EXPECT_EQ(fcntl(fds[1], F_GETFD), -1);
    char buffer[64] = {};
    // 16 is the length of "through the pipe".
    ASSERT_EQ(read(fds[0], buffer, sizeof buffer - 1), 16);
    EXPECT_STREQ(buffer, "through the pipe");
    // A read returning 0 means end of file, because the only write end is closed.
    EXPECT_EQ(read(fds[0], buffer, sizeof buffer), 0) << "writer closed";
    close(fds[0]);
}
