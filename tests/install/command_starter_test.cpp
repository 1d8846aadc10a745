// Tests of the command starters' failures: missing service entries and pipes that cannot be
// made. Each runs in a child process, which changes what it needs (a private mount of an empty
// /etc/services, a lower descriptor limit) for itself alone.
#include "HostTestFixture.h"
#include "TestHosts.h"

#include "install/CommandStarter.h"
#include "install/CommandStarterPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class CommandStarterTest : public HostTest {};

// Reports a failed check from the child process and ends it.
void check(bool ok, const char* what) {
    // A failed check exits the child with status 1, which fails the EXPECT_EXIT matcher that waits
    // for 0. `_exit` skips atexit handlers and stdio flushing in the forked child, and the message
    // still arrives because stderr is unbuffered.
    if (!ok) {
        fprintf(stderr, "check failed: %s\n", what);
        _exit(1);
    }
}

// getservbyname finds nothing once /etc/services is an empty file for this process.
void hideServices() {
    // Gives this process its own mount namespace, so the bind mount below hides `/etc/services`
    // from this process alone.
    check(unshare(CLONE_NEWNS) == 0, "unshare");
    // Marking every mount private stops the bind mount from propagating back to the host's
    // namespace.
    check(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, "private mounts");
    char empty[] = "/tmp/no-services.XXXXXX";
    int fd = mkstemp(empty);
    check(fd >= 0, "empty file");
    close(fd);
    check(mount(empty, "/etc/services", nullptr, MS_BIND, nullptr) == 0, "bind mount");
    // The name can go at once: the bind mount keeps the empty file's inode at `/etc/services`.
    unlink(empty);
}

TEST_F(CommandStarterTest, MissingServiceEntriesAreMessages97And98EveryTime) {
    if (getuid() != 0) {
        // Under CI a missing root fails rather than skips, so the test cannot silently drop out.
        if (testhosts::inCI())
            FAIL() << "needs root for a private mount namespace";
        GTEST_SKIP() << "needs root for a private mount namespace";
    }
    auto body = [this] {
        hideServices();
        int in, out, err;
        // A start whose service lookup fails still returns 0; the failure shows only as a recorded
        // message.
        check(startRcmdCommand("127.0.0.2", "true", &in, &out, &err) == 0, "rcmd started");
        check(startRcmdCommand("127.0.0.2", "true", &in, &out, &err) == 0, "rcmd again");
        check(startRexecCommand("127.0.0.2", "true", "pw", &in, &out, &err) == 0, "rexec");
        check(failed("Could not look up shell/tcp service"), "message 97");
        check(failed("Could not look up exec/tcp service"), "message 98");
        std::string all = failuresText();
        size_t first = all.find("shell/tcp");
        // Searching again past the first "shell/tcp" proves the second start looked up and
        // recorded the failure anew.
        check(all.find("shell/tcp", first + 1) != std::string::npos,
              "the failed lookup is tried and recorded again");
        _exit(0);
    };
    // EXPECT_EXIT runs body in a child process, so the namespace and mount changes never reach the
    // test runner.
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}

TEST_F(CommandStarterTest, PipesThatCannotBeMadeAreMessage101) {
    auto body = [this] {
        // `open` returns the lowest free descriptor. With lowest = 3, a limit of 5 leaves room for
        // descriptors 3 and 4 only: one pipe.
        int lowest = open("/dev/null", O_RDONLY);
        check(lowest >= 0, "open");
        close(lowest);
        // Room for one pipe, not for three.
        rlimit limit = {static_cast<rlim_t>(lowest + 2), static_cast<rlim_t>(lowest + 2)};
        check(setrlimit(RLIMIT_NOFILE, &limit) == 0, "setrlimit");
        int in, out, err;
        check(startLocalCommand("here", "true", &in, &out, &err) == 0, "started");
        check(logged("pipe pairs failed!"), "log line");
        check(failed("Local command setup failed: `Too many open files'"), "message 101");
        // The pipe failure must end setup before any fork is tried.
        check(!logged("fork failed!"), "no fork");
        _exit(0);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}

sockaddr_in endpoint(const char* address, int port) {
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    // The port goes into network byte order, as the refusal texts read it back.
    at.sin_port = htons(static_cast<unsigned short>(port));
    inet_pton(AF_INET, address, &at.sin_addr);
    return at;
}

TEST_F(CommandStarterTest, AServerElsewhereConnectsBackFromItsOwnAddressOnly) {
    // Addresses as values only: nothing is sent to them. 192.0.2.0/24 is kept for examples.
    sockaddr_in server = endpoint("192.0.2.7", 514);
    sockaddr_in ours = endpoint("192.0.2.1", 1022);
    // The cases below rely on the server not being one of our own addresses.
    ASSERT_FALSE(isOwnAddress(server.sin_addr));
    struct Case {
        bool reservedPort;
        const char* from;
        int port;
        const char* refusal;
    } cases[] = {
        {true, "192.0.2.7", 1023, ""},
        {true, "192.0.2.7", 512, ""},
        {true, "192.0.2.7", 511, "192.0.2.7 port 511 is not a reserved port"},
        {true, "192.0.2.7", 40000, "192.0.2.7 port 40000 is not a reserved port"},
        {true, "192.0.2.8", 1023, "192.0.2.8 port 1023 is not the server's address"},
        {true, "127.0.0.1", 1023, "127.0.0.1 port 1023 is not the server's address"},
        {false, "192.0.2.7", 40000, ""},
        {false, "192.0.2.8", 40000, "192.0.2.8 port 40000 is not the server's address"},
    };
    // An empty refusal means the peer is accepted. Here a reserved-port peer must come from
    // 512..1023 (512 and 1023 pass, 511 fails) and from the server's own address. Without reserved
    // ports, only the address is checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.port));
        EXPECT_EQ(c.refusal,
                  errorPeerRefusal(c.reservedPort, server, endpoint(c.from, c.port), ours));
    }
    // Any 127.x address counts as our own, not only 127.0.0.1.
    EXPECT_TRUE(isOwnAddress(endpoint("127.0.0.9", 0).sin_addr));
}

TEST_F(CommandStarterTest, RemoteShellCommandQuotesTheCommandAsOneWord) {
    EXPECT_STREQ("sh -c 'echo hi'", remoteShellCommand("echo hi").chars());
    // Each inner quote closes the quoted word, adds an escaped quote, and reopens the word.
    EXPECT_STREQ("sh -c 'echo '\\''it'\\'''", remoteShellCommand("echo 'it'").chars());
}

} // namespace
