// Tests of ending a started command: the shell that runs a command for the remote execution
// service, run by the real /bin/sh with each kind of descriptor 2 a service may give it, and
// the wait for the remote side's confirmation.
#include "HostTestFixture.h"
#include "ProcessTable.h"

#include "install/CommandExecutionPump.h"
#include "install/CommandStarterStop.h"
#include "install/RemoteStop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Counts the passes of waits that let other cooperative threads run.
int passHookCalls = 0;
void pollPassHook() {
    ++passHookCalls;
}

namespace {

class CommandStopTest : public HostTest {};

// What /bin/sh made of the execution service's command line, and how the shell ended.
struct ShellRun {
    std::string out;
    std::string errorAtOutputEnd; // what the socket of standard error held once the output ended
    int status = -1;
};

// The kinds of descriptor 2 a remote shell may be given, and what the test's side does there.
enum ErrorSide {
    ERROR_FILE,         // a regular file, open for writing only
    ERROR_PIPE,         // the write end of a pipe, as a service that relays standard error has it
    ERROR_SOCKET,       // the service's connection, the client silent
    ERROR_SOCKET_CLOSED // the service's connection, closed by the client without a word
};

// Runs remoteExecCommand(command) as the execution service does: by /bin/sh in a process that
// leads a process group of its own, descriptor 2 of the kind given. When stopAfterMs >= 0, the stop
// request goes on the socket that many milliseconds in.
ShellRun runUnderWatcher(const std::string& command, ErrorSide side, int stopAfterMs = -1) {
    ShellRun run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return run;
    int ours = -1, theirs = -1;
    int relay[2] = {-1, -1};
    char file[] = "/tmp/command-stop-err.XXXXXX";
    if (side == ERROR_FILE) {
        theirs = mkostemp(file, O_CLOEXEC);
        unlink(file);
    } else if (side == ERROR_PIPE) {
        if (pipe2(relay, O_CLOEXEC) == 0)
            theirs = relay[1];
    } else {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
            ours = pair[0];
            theirs = pair[1];
        }
    }
    std::string line(remoteExecCommand(command.c_str()).chars());
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        int input = open("/dev/null", O_RDONLY);
        dup2(input, 0);
        dup2(out[1], 1);
        dup2(theirs, 2);
        // The service's shell runs the line in its own process, as the login shell that
        // in.rexecd starts does with a single command.
        execl("/bin/sh", "sh", "-c", ("exec " + line).c_str(), static_cast<char*>(nullptr));
        _exit(126);
    }
    close(out[1]);
    close(theirs);
    if (side == ERROR_SOCKET_CLOSED)
        close(ours);
    if (stopAfterMs >= 0 && ours >= 0) {
        usleep(static_cast<useconds_t>(stopAfterMs) * 1000);
        EXPECT_EQ(0, sendRemoteStop(ours));
    }
    char buffer[256];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        run.out.append(buffer, static_cast<size_t>(n));
    while (side == ERROR_SOCKET && (n = recv(ours, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
        run.errorAtOutputEnd.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    waitpid(child, &run.status, 0);
    if (ours >= 0 && side != ERROR_SOCKET_CLOSED)
        close(ours);
    if (relay[0] >= 0)
        close(relay[0]);
    return run;
}

// Whatever descriptor 2 the service gives the shell, the command runs to its end and leaves
// with its own status: only a stop request that arrives ends it.
TEST_F(CommandStopTest, TheWatcherKillsOnlyOnAStopRequest) {
    struct Case {
        ErrorSide side;
        const char* why;
    } cases[] = {
        {ERROR_FILE, "reading a file open for writing fails at once"},
        {ERROR_PIPE, "reading the write end of a pipe fails at once"},
        {ERROR_SOCKET, "the client is silent"},
        {ERROR_SOCKET_CLOSED, "the client went away without asking for a stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ShellRun run = runUnderWatcher("sleep 0.3; echo ran; exit 3", c.side);
        EXPECT_EQ("ran\n", run.out);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
        EXPECT_EQ(3, WEXITSTATUS(run.status));
    }
}

// The watcher is no job of the command's shell: "$!" tells nothing of it, and "wait" does not
// wait for it (it would wait for ever, since the client here never lets it go).
TEST_F(CommandStopTest, TheWatcherIsNoJobOfTheCommandsShell) {
    Watchdog watchdog(120);
    ShellRun run = runUnderWatcher("echo \"[$!]\"; sleep 0.1 & wait; echo waited", ERROR_SOCKET);
    EXPECT_EQ("[]\nwaited\n", run.out);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    EXPECT_EQ(0, WEXITSTATUS(run.status));
}

// A stop request ends the command's whole process group, a child that would outlive the
// command's own shell included.
TEST_F(CommandStopTest, AStopRequestEndsTheWholeGroup) {
    const std::string flag = "/tmp/command-stop-flag-" + std::to_string(getpid());
    ShellRun run = runUnderWatcher("(sleep 1; echo late > " + flag + ") & sleep 5; echo ran",
                                   ERROR_SOCKET, 300);
    EXPECT_EQ("", run.out);
    ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status;
    EXPECT_EQ(SIGKILL, WTERMSIG(run.status));
    usleep(1500 * 1000);
    EXPECT_NE(0, access(flag.c_str(), F_OK)) << "the command's child ran on";
    unlink(flag.c_str());
}

// A stop request that comes after the command's own shell has ended still reaches the child
// that shell left behind holding the command's connections, and its end closes them (the run
// reads the output to its end, which the child would hold for its two seconds). The shell's own
// status tells nothing here: it left by itself, unless a busy machine started it late.
TEST_F(CommandStopTest, AStopRequestReachesWhatOutlivesTheCommandsShell) {
    const std::string flag = "/tmp/command-stop-held-" + std::to_string(getpid());
    runUnderWatcher("(sh -c 'sleep 2; echo late > " + flag + "' &); exit 0", ERROR_SOCKET, 500);
    EXPECT_TRUE(noProcessMentioningWithin(flag, 10)) << "the command's child runs on";
    EXPECT_NE(0, access(flag.c_str(), F_OK)) << "the command's child ran on";
    unlink(flag.c_str());
}

// A child that keeps only standard error keeps the command's output open too, so that a reader
// that lets the watcher go once the output has ended never lets it go while a stop is still
// needed: what the child writes last has come before the output ends.
TEST_F(CommandStopTest, TheOutputEndsOnlyOnceNothingHoldsStandardError) {
    Watchdog watchdog(120);
    ShellRun run =
        runUnderWatcher("(sh -c 'sleep 1; echo late >&2' >/dev/null &); exit 0", ERROR_SOCKET);
    EXPECT_EQ("", run.out);
    EXPECT_EQ("late\n", run.errorAtOutputEnd);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    EXPECT_EQ(0, WEXITSTATUS(run.status));
}

// The remote side closed the connection that carries the stop before it was asked: nothing
// tells that the command has ended, so the stop is not confirmed.
TEST_F(CommandStopTest, AConnectionClosedBeforeTheStopConfirmsNothing) {
    int pair[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair));
    close(pair[1]);
    std::string why;
    EXPECT_FALSE(stopCommand(TRANSPORT_REMOTE, -1, pair[0], 0, 1, why));
    EXPECT_NE(std::string::npos, why.find("closed")) << why;
    close(pair[0]);
}

// While the remote side has not confirmed the end, the wait hands over to other cooperative
// threads between passes of at most about a tenth of a second, as a polled command does.
TEST_F(CommandStopTest, AnUnconfirmedStopLetsOtherThreadsRun) {
    int pair[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair));
    passHookCalls = 0;
    std::string why;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(stopCommand(TRANSPORT_REMOTE, -1, pair[0], 0, 0.8, why));
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 0.8);
    EXPECT_GE(passHookCalls, 4) << "waited " << waited << " s";
    EXPECT_NE(std::string::npos, why.find("did not confirm")) << why;
    char got = 0;
    EXPECT_EQ(1, recv(pair[1], &got, 1, 0));
    EXPECT_EQ(9, got);
    close(pair[0]);
    close(pair[1]);
}

} // namespace
