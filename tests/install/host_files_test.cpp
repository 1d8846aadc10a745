// Tests of the file operations on the local host.
#include "HostTestFixture.h"

#include "install/HostIdentity.h"
#include "install/InstallHost.h"
#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Copies exactly length() characters from chars(), so the comparison does not rely on a
// terminating null and keeps every byte the host returned.
std::string text(const Str& s) {
    return std::string(s.chars(), s.length());
}

// Each test gets a fresh directory under /tmp and its own host object for the local name, of type
// "linux", with default access; TearDown destroys the host before it deletes the directory with rm
// -rf.
class HostFilesTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // mkdtemp rewrites the six X characters in place, so the template must be a writable
        // array, and the created name is read back from it.
        char templ[] = "/tmp/host-files.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(templ));
        dir_ = templ;
        // A new host for every test means no buffered read or other state kept in the object
        // reaches the next test.
        host_.reset(new InstallHost(localName(), "linux", "", ACCESS_DEFAULT));
    }
    void TearDown() override {
        host_.reset();
        // The path is single-quoted for the shell; the name mkdtemp builds from this template
        // holds letters and digits, so no quote inside it can end the quoting.
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(0, system(command.c_str()));
        HostTest::TearDown();
    }
    void writeFile(const std::string& name, const std::string& contents) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before the host reads it; binary mode keeps "\r\n" and the 0xFF
        // byte as written.
        std::ofstream(dir_ + "/" + name, std::ios::binary) << contents;
    }
    std::string readBack(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // Reads every byte to the end; a file that cannot be opened gives an empty string rather
        // than an error.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& path) {
        struct stat st;
        // stat succeeds for directories as well as files, so this is true for either.
        return stat(path.c_str(), &st) == 0;
    }

    std::string dir_;
    std::unique_ptr<InstallHost> host_;
};

TEST_F(HostFilesTest, ReadFileLocally) {
    // Every case rewrites the same file "f" and reads it into a Str that starts as "old", so a
    // passing case shows the old text was replaced.
    struct Case {
        const char *contents, *want, *why;
    } cases[] = {
        {"\n\n  first\nsecond\n", "first\nsecond\n", "leading blank lines skipped"},
        {"a\r\nb\r\n", "a\nb\n", "carriage returns removed"},
        {"before\xff"
         "after",
         "before", "0xFF ends the read"},
    };
    // Trace of the first case: "\n\n  first\nsecond\n" reads as "first\nsecond\n", so the two
    // newlines and the two spaces before "first" are dropped while the final newline stays.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        writeFile("f", c.contents);
        Str got = "old";
        EXPECT_EQ(1, host_->readFile(dir_.c_str(), "f", got));
        EXPECT_EQ(c.want, text(got));
    }
    // Only the third case logs; the message names the full path joined from directory and file
    // name.
    EXPECT_TRUE(logged("a 0xFF byte ended the read of " + dir_ + "/f before the end"));
}

TEST_F(HostFilesTest, ReadFileEdges) {
    // Two spaces and two newlines count as a successful read (1) yet leave the target with its
    // previous text.
    writeFile("blank", "  \n\n");
    Str kept = "unchanged";
    EXPECT_EQ(1, host_->readFile(dir_.c_str(), "blank", kept));
    EXPECT_EQ("unchanged", text(kept)) << "only whitespace leaves the text as it was";

    writeFile("whole", "by path");
    Str got;
    // With an empty file name the first argument alone is the path, here dir_ + "/whole".
    EXPECT_EQ(1, host_->readFile((dir_ + "/whole").c_str(), "", got));
    EXPECT_EQ("by path", text(got)) << "empty file name: the directory is the path";

    Str missing = "unchanged";
    EXPECT_EQ(0, host_->readFile(dir_.c_str(), "missing", missing));
    EXPECT_EQ("unchanged", text(missing));
    // The empty name makes dir_ itself the path, and reading a directory returns 0.
    EXPECT_EQ(0, host_->readFile(dir_.c_str(), "", missing)) << "a directory cannot be read";
}

TEST_F(HostFilesTest, BufferedReadOfAMissingFileClosesEverything) {
    // A missing file gives 0, logs, and leaves bufferedReadFd at 0; a later contBufferedRead then
    // returns 0 and leaves the chunk pointer null.
    EXPECT_EQ(0, host_->setupBufferedReadFile(dir_.c_str(), "missing"));
    EXPECT_TRUE(logged("Buffered read file does not exist."));
    EXPECT_EQ(0, host_->bufferedReadFd);
    char* chunk = nullptr;
    EXPECT_EQ(0, host_->contBufferedRead(chunk));
    EXPECT_EQ(nullptr, chunk);
}

TEST_F(HostFilesTest, BufferedReadStreamsTheBytesInChunks) {
    // 40000 bytes with at most 16384 per chunk need at least three chunks (16384 * 2 = 32768 <
    // 40000); the leading newline must come back, unlike readFile, which skips leading blank
    // lines.
    std::string contents(40000, 'b');
    contents[0] = '\n';
    writeFile("data", contents);
    ASSERT_EQ(1, host_->setupBufferedReadFile(dir_.c_str(), "data"));
    std::string got;
    char* chunk = nullptr;
    int n;
    // The loop ends at the first result of 0 or less; each chunk is copied and then released here
    // with mg_free.
    while ((n = host_->contBufferedRead(chunk)) > 0) {
        EXPECT_LE(n, 16384);
        got.append(chunk, static_cast<size_t>(n));
        mg_free(chunk);
    }
    EXPECT_EQ(0, host_->cleanupBufferedReadStuff());
    EXPECT_EQ(contents, got);
}

// Counts the entries of /proc/self/fd, including "." and ".." and the descriptor opendir itself
// holds; only differences between counts taken this way are compared, so those extra entries
// cancel out.
int openDescriptors() {
    int n = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds))
            ++n;
        closedir(fds);
    }
    return n;
}

TEST_F(HostFilesTest, SetUpAgainEndsTheReadInProgress) {
    writeFile("data", "contents");
    int before = openDescriptors();
    ASSERT_EQ(1, host_->setupBufferedReadFile(dir_.c_str(), "data"));
    int during = openDescriptors();
    // A read in progress holds more descriptors than before it started.
    EXPECT_GT(during, before);
    ASSERT_EQ(1, host_->setupBufferedReadFile(dir_.c_str(), "data"))
        << "as when the command that was to stream the first read never started";
    // The second setup must replace the first read's descriptors, not add to them, so the count
    // stays at its level during the first read.
    EXPECT_EQ(during, openDescriptors()) << "the first read's descriptors were left open";
    EXPECT_EQ(0, host_->cleanupBufferedReadStuff());
    EXPECT_EQ(before, openDescriptors());
    // waitpid(-1, ..., WNOHANG) returning -1 with ECHILD means this process has no child left at
    // all, finished or running.
    EXPECT_EQ(-1, waitpid(-1, nullptr, WNOHANG)) << "a read's child was left behind";
    EXPECT_EQ(ECHILD, errno);
}

TEST_F(HostFilesTest, CreateFileWritesAndVerifies) {
    // The last argument is 0 and the directory exists, so the file is written and reads back byte
    // for byte.
    EXPECT_EQ(1, host_->createFile(dir_.c_str(), "marker", "PUSHED\nhost\nBIN\n", 0));
    EXPECT_EQ("PUSHED\nhost\nBIN\n", readBack(dir_ + "/marker"));

    // The directory does not exist yet, and the apostrophe in "it's" must reach the file system as
    // part of the name.
    std::string deep = dir_ + "/new/it's";
    EXPECT_EQ(0, host_->createFile(deep.c_str(), "m", "x", 0)) << "no directory, no flag";
    EXPECT_EQ(0, host_->createFile(deep.c_str(), "m", "", 0))
        << "empty contents must not pass when the file could not be written";
    EXPECT_EQ(1, host_->createFile(deep.c_str(), "m", "x", 1));
    EXPECT_EQ("x", readBack(deep + "/m"));
    // Once the directory exists, empty contents create an empty file and return 1.
    EXPECT_EQ(1, host_->createFile(deep.c_str(), "empty", "", 0));
    EXPECT_TRUE(exists(deep + "/empty"));
    // At least one of the failing calls above logs this line.
    EXPECT_TRUE(logged("File create failed -- contents bad"));
}

// A name with a space and a literal "*" must each be removed as a single path; "keep" surviving
// shows the star did not match other files.
TEST_F(HostFilesTest, RmFilesRemovesEveryPathAsOneWord) {
    writeFile("one", "1");
    writeFile("two words", "2");
    writeFile("*", "3");
    writeFile("keep", "4");
    Array<Str> paths;
    paths.put((dir_ + "/one").c_str());
    paths.put((dir_ + "/two words").c_str());
    paths.put((dir_ + "/*").c_str());
    host_->rmFiles(paths);
    EXPECT_FALSE(exists(dir_ + "/one"));
    EXPECT_FALSE(exists(dir_ + "/two words"));
    EXPECT_FALSE(exists(dir_ + "/*"));
    EXPECT_TRUE(exists(dir_ + "/keep")) << "the star is a name, not a pattern";

    // An empty list runs no command: the number of "executing following command" log lines stays
    // the same and a message is logged instead.
    int before = loggedCount("executing following command");
    host_->rmFiles(Array<Str>());
    EXPECT_EQ(before, loggedCount("executing following command"));
    EXPECT_TRUE(logged("No files on list to remove!"));
}

TEST_F(HostFilesTest, OperationsWithoutCallerInTheEngine) {
    // Both missing levels, x and y, are created by one call that returns 1.
    EXPECT_EQ(1, host_->createDirectory((dir_ + "/x/y").c_str()));
    EXPECT_TRUE(exists(dir_ + "/x/y"));
    writeFile("x/y/f", "f");
    // A trailing slash on the directory still finds the file; an empty directory string gives 0.
    EXPECT_EQ(1, host_->fileExists((dir_ + "/x/y/").c_str(), "f"));
    EXPECT_EQ(0, host_->fileExists((dir_ + "/x/y").c_str(), "g"));
    EXPECT_EQ(0, host_->fileExists("", "f"));
    // rmFile takes directory and name separately; rmDir then removes the directory emptied by that
    // call.
    host_->rmFile((dir_ + "/x/y").c_str(), "f");
    EXPECT_FALSE(exists(dir_ + "/x/y/f"));
    host_->rmDir((dir_ + "/x/y").c_str());
    EXPECT_FALSE(exists(dir_ + "/x/y"));
}

} // namespace
