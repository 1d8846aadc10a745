// Tests of how long the engine waits for hosts, and of what it says when a host cannot be
// reached: silent services and commands over rsh and rexec (a listener of the test's own on a
// test-host address that takes connections and never answers), unknown names and refused
// connections. Everything runs inside the test hosts' namespace, whose only network is its
// loopback device and whose host names come from its own hosts file alone.
#include "HostTestFixture.h"
#include "ProcessTable.h"
#include "TestHosts.h"

#include "install/CommandExecution.h"
#include "install/CommandStarter.h"
#include "install/CommandStarterLocal.h"
#include "install/CommandStarterStop.h"
#include "install/HostIdentity.h"
#include "install/InstallHost.h"
#include "install/RunningCommands.h"
#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string text(const Str& s) {
    return std::string(s.chars(), s.length());
}

// An address of the namespace's loopback range that no test host uses.
const char* const kSilentHost = "127.0.0.66";
const char* const kNobodyHost = "127.0.0.67";

// Listens on address:port and never accepts or answers: the kernel completes every
// connection, and the client then waits for a service that says nothing.
class SilentListener {
public:
    SilentListener(const char* address, int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<unsigned short>(port));
        inet_pton(AF_INET, address, &at.sin_addr);
        ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
              listen(fd_, 8) == 0;
    }
    ~SilentListener() {
        if (fd_ >= 0)
            close(fd_);
    }
    bool ok() const { return ok_; }

private:
    int fd_ = -1;
    bool ok_ = false;
};

class CommandWaitTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        argInfo.config.addData(
            "generic ConnectTimeout\n1\n%%\ngeneric CommandIdleTimeout\n1\n%%\n");
    }

    const std::string& hostA() { return testhosts::settings().hosts.at(0); }
    const std::string& password() { return testhosts::settings().password; }

    std::string run(const std::string& host, AccessMethod access, const char* command,
                    std::string* error = nullptr, const Str& input = "") {
        Str output, err;
        commandOnHost(host.c_str(), genericRemoteWrapper(command), access, password().c_str(),
                      input, output, err, InstallHost::INPUT_STRING);
        if (error)
            *error = text(err);
        return text(output);
    }
};

const char* accessName(AccessMethod access) {
    return access == ACCESS_TRUSTED_HOST ? "rsh" : "rexec";
}

// Removes a directory of this machine at the end of a test, however the test ends.
class ScratchDirectory {
public:
    explicit ScratchDirectory(std::string path) : path_(std::move(path)) {}
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

private:
    std::string path_;
};

TEST_F(CommandWaitTest, ASilentServiceEndsInAFailureThatSaysSo) {
    TESTHOSTS_REQUIRE();
    SilentListener shell(kSilentHost, 514), exec(kSilentHost, 512);
    ASSERT_TRUE(shell.ok() && exec.ok());
    Watchdog watchdog(60);
    struct Case {
        AccessMethod access;
        const char *message, *service;
    } cases[] = {
        {ACCESS_TRUSTED_HOST, "Trusted host access from KZN server denied", "remote shell"},
        {ACCESS_ROOT_PASSWORD, "Root access from KZN server denied", "remote execution"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(accessName(c.access));
        hostFailures.failures = Array<HostFailure>();
        Str output = "untouched", error;
        commandOnHost(kSilentHost, genericRemoteWrapper("echo hi"), c.access, password().c_str(),
                      "", output, error, InstallHost::INPUT_STRING);
        EXPECT_EQ("untouched", text(output));
        EXPECT_TRUE(logged("startCommand failure"));
        std::string reason = std::string("Reason: the ") + c.service + " service on " +
                             kSilentHost +
                             " did not answer within 1 second when asked to connect back";
        EXPECT_TRUE(failed(c.message)) << failuresText();
        EXPECT_TRUE(failed(reason)) << failuresText();
        EXPECT_TRUE(failed("(setting ConnectTimeout)")) << failuresText();
        EXPECT_LT(failuresText().find(c.message), failuresText().find(reason))
            << "the reason follows the message";
        EXPECT_TRUE(logged(std::string(" to ") + kSilentHost + " failed: the " + c.service));
    }
}

TEST_F(CommandWaitTest, IdentifyingASilentHostReturns) {
    TESTHOSTS_REQUIRE();
    SilentListener shell(kSilentHost, 514);
    ASSERT_TRUE(shell.ok());
    Watchdog watchdog(60);
    // What the check step does first with the server host: it comes back with the reasons.
    std::unique_ptr<InstallHost> host(
        getInstallHostObject(kSilentHost, nullptr, ACCESS_TRUSTED_HOST, nullptr));
    EXPECT_EQ(nullptr, host.get()) << "no answer, no type";
    EXPECT_TRUE(failed("did not answer within 1 second when")) << failuresText();
}

TEST_F(CommandWaitTest, TheReasonFollowsTheMessageOfAnUnreachableHost) {
    TESTHOSTS_REQUIRE();
    Watchdog watchdog(60);
    struct Case {
        const char* host;
        AccessMethod access;
        const char *message, *reason, *why;
    } cases[] = {
        {"nosuchhost", ACCESS_TRUSTED_HOST, "Trusted host access from KZN server denied",
         "Reason: the host name `nosuchhost' cannot be looked up: ", "a mistyped name"},
        {"nosuchhost", ACCESS_ROOT_PASSWORD, "Root access from KZN server denied",
         "Reason: the host name `nosuchhost' cannot be looked up: ", "the same over rexec"},
        {kNobodyHost, ACCESS_TRUSTED_HOST, "Trusted host access from KZN server denied",
         "Reason: connection to 127.0.0.67 port 514 failed: Connection refused",
         "no service there"},
        {kNobodyHost, ACCESS_ROOT_PASSWORD, "Root access from KZN server denied",
         "Reason: connection to 127.0.0.67 port 512 failed: Connection refused",
         "no service there either"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + accessName(c.access) + ": " + c.why);
        hostFailures.failures = Array<HostFailure>();
        std::string output = run(c.host, c.access, "echo hi");
        EXPECT_EQ("", output);
        std::string all = failuresText();
        size_t message = all.find(c.message), reason = all.find(c.reason);
        ASSERT_NE(std::string::npos, message) << all;
        ASSERT_NE(std::string::npos, reason) << all;
        EXPECT_LT(message, reason);
        if (std::string(c.reason).back() == ' ') {
            EXPECT_NE('\n', all[reason + strlen(c.reason)]) << "the lookup's own text follows";
        }
        EXPECT_TRUE(logged(std::string(c.reason).substr(8))) << "the reason is in the debug log";
    }
}

TEST_F(CommandWaitTest, ASilentCommandIsStoppedAndOneThatTalksIsNot) {
    TESTHOSTS_REQUIRE();
    Watchdog watchdog(60);
    for (AccessMethod access : {ACCESS_TRUSTED_HOST, ACCESS_ROOT_PASSWORD}) {
        SCOPED_TRACE(accessName(access));
        hostFailures.failures = Array<HostFailure>();
        std::string error;
        EXPECT_EQ("", run(hostA(), access, "sleep 30; echo late", &error));
        const char* stopped = "A command took no input and gave no output for 1 second and was "
                              "stopped (setting CommandIdleTimeout).";
        EXPECT_TRUE(failed(stopped)) << failuresText();
        EXPECT_NE(std::string::npos, error.find(stopped)) << error;
        EXPECT_TRUE(logged("the command is abandoned"));
    }

    // Output every fifth of a second for three seconds: longer than the idle timeout in all,
    // but never silent for as long.
    argInfo.config.addData("generic CommandIdleTimeout\n2\n%%\n");
    hostFailures.failures = Array<HostFailure>();
    std::string error;
    std::string output =
        run(hostA(), ACCESS_TRUSTED_HOST,
            "i=0; while [ $i -lt 15 ]; do echo $i; sleep 0.2; i=$((i+1)); done", &error);
    EXPECT_EQ("0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n", output);
    EXPECT_EQ("", error);
    EXPECT_EQ("", failuresText());
}

TEST_F(CommandWaitTest, AStoppedCommandLeavesNothingRunningHereOrOnTheHost) {
    TESTHOSTS_REQUIRE();
    Watchdog watchdog(60);
    struct Case {
        const char* where;
        std::string host;
        AccessMethod access;
    } cases[] = {
        {"local", text(localName()), ACCESS_DEFAULT},
        {"rsh", hostA(), ACCESS_TRUSTED_HOST},
        {"rexec", hostA(), ACCESS_ROOT_PASSWORD},
    };
    const std::string flag = "/tmp/command-wait-stopped-" + std::to_string(getpid());
    const std::string script = "sleep 4; echo done > " + flag;
    // The command itself, a script that the command starts, as it starts an engine, and a
    // command that closes its own standard error (which the remote shell service relays only
    // while someone holds it).
    const std::string forms[] = {script, "sh -c '" + script + "'", "exec 2>/dev/null; " + script};
    for (const Case& c : cases) {
        for (const std::string& command : forms) {
            SCOPED_TRACE(std::string(c.where) + ": " + command);
            hostFailures.failures = Array<HostFailure>();
            run(c.host, c.access, command.c_str());
            EXPECT_TRUE(failed("A command took no input and gave no output for 1 second and was "
                               "stopped (setting CommandIdleTimeout)."))
                << failuresText();
            EXPECT_FALSE(failed("not confirmed")) << failuresText();
            // A shell that was left running would write the flag once its sleep is over.
            awaitNoProcessMentioning(flag);
            EXPECT_NE(0, access(flag.c_str(), F_OK)) << "the stopped command went on";
            unlink(flag.c_str());
        }
    }
}

// Commands stopped once more arrived than is kept, whose own shell would end at once if the
// connections were closed under it: a child that outlives it, and writers on both streams.
// Every stop is confirmed and leaves nothing running; twenty of each, since a stop that races
// the command's own end loses only now and then. The child writes its flag only once the test
// has taken the stop's answer: however long the flood takes on a loaded machine, a flag means
// that the child outlived a stop that was told as done.
TEST_F(CommandWaitTest, AStopEndsWhatOutlivesTheCommandsOwnShellEveryTime) {
    TESTHOSTS_REQUIRE();
    Watchdog watchdog(1400);
    argInfo.config.addData("generic ConnectTimeout\n30\n%%\n");
    const std::string mark = "command-wait-flood-" + std::to_string(getpid());
    const std::string flag = "/tmp/" + mark, go = flag + ".go";
    const std::string commands[] = {
        "(until [ -e " + go + " ]; do sleep 0.1; done; echo late > " + flag + ") & yes " + mark,
        "yes " + mark + " & yes " + mark + " >&2",
    };
    for (AccessMethod method : {ACCESS_TRUSTED_HOST, ACCESS_ROOT_PASSWORD}) {
        for (const std::string& command : commands) {
            for (int attempt = 0; attempt < 20; ++attempt) {
                SCOPED_TRACE(std::string(accessName(method)) + " " + command + " #" +
                             std::to_string(attempt));
                unlink(go.c_str());
                hostFailures.failures = Array<HostFailure>();
                run(hostA(), method, command.c_str());
                ASSERT_TRUE(failed("was stopped there; its answer was not used."))
                    << failuresText();
                ASSERT_FALSE(failed("not confirmed")) << failuresText();
                ASSERT_EQ(0, close(open(go.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644)));
                ASSERT_TRUE(noProcessMentioningWithin(mark, 10)) << "a writer runs on";
                ASSERT_NE(0, access(flag.c_str(), F_OK)) << "the command's child ran on";
            }
        }
    }
    unlink(go.c_str());
    unlink(flag.c_str());
}

// A command whose own shell has ended at once, leaving a child that holds its connections and
// says nothing: the idle stop reaches that child, locally and on a host, and is told as done only
// once it has ended. The child would write its flag once the test has taken the stop's answer.
TEST_F(CommandWaitTest, AStopReachesWhatHoldsTheConnectionsAfterTheCommandsShellHasEnded) {
    TESTHOSTS_REQUIRE();
    Watchdog watchdog(600);
    argInfo.config.addData("generic ConnectTimeout\n30\n%%\n");
    struct Case {
        const char* where;
        std::string host;
        AccessMethod access;
    } cases[] = {
        {"local", text(localName()), ACCESS_DEFAULT},
        {"rsh", hostA(), ACCESS_TRUSTED_HOST},
        {"rexec", hostA(), ACCESS_ROOT_PASSWORD},
    };
    const std::string base = "/tmp/command-wait-held-" + std::to_string(getpid());
    const std::string go = base + ".go", flag = base + ".late";
    const std::string command =
        "(sh -c 'until [ -e " + go + " ]; do sleep 0.1; done; echo late > " + flag + "' &); exit";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        unlink(go.c_str());
        hostFailures.failures = Array<HostFailure>();
        run(c.host, c.access, command.c_str());
        EXPECT_TRUE(failed("A command took no input and gave no output for 1 second and was "
                           "stopped (setting CommandIdleTimeout)."))
            << failuresText();
        EXPECT_FALSE(failed("not confirmed")) << failuresText();
        ASSERT_EQ(0, close(open(go.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644)));
        EXPECT_TRUE(noProcessMentioningWithin(go, 30)) << "the command's child runs on";
        EXPECT_NE(0, access(flag.c_str(), F_OK)) << "the command's child ran on";
        unlink(flag.c_str());
    }
    unlink(go.c_str());
}

// An unpack whose post-unpack script goes silent, stopped locally and on a host: the engine's
// private copy of the script and its directory do not stay behind on the target.
TEST_F(CommandWaitTest, AStoppedUnpackLeavesNoScriptOnTheTarget) {
    TESTHOSTS_REQUIRE();
    Watchdog watchdog(300);
    // The engine says nothing until its script runs, which on a busy machine can take seconds:
    // the silence that stops the unpack must be the script's.
    argInfo.config.addData("generic CommandIdleTimeout\n15\n%%\n");
    const std::string root = "/tmp/command-wait-unpack-" + std::to_string(getpid());
    ScratchDirectory cleanup(root);
    ASSERT_EQ(0, system(("mkdir -p " + root + "/source " + root + "/target").c_str()));
    const std::string recorded = root + "/recorded";
    {
        FILE* script = fopen((root + "/script").c_str(), "w");
        ASSERT_TRUE(script);
        fprintf(script, "echo \"$0\" > %s\nsleep 120\n", recorded.c_str());
        fclose(script);
    }
    const std::string packer = SVRINST_BINARY_DIR "/tools/fppack";
    ASSERT_EQ(
        0, system((packer + " -o " + root + "/FILE1.PKT -s " + root + "/script " + root + "/source")
                      .c_str()));
    const std::string unpack =
        "cd " + root + "/target && " SVRINST_BINARY_DIR "/tools/fpdrive -u " + root + "/FILE1.PKT";
    struct Case {
        const char* where;
        std::string host;
        AccessMethod access;
    } cases[] = {
        {"local", text(localName()), ACCESS_DEFAULT},
        {"rsh", hostA(), ACCESS_TRUSTED_HOST},
        {"rexec", hostA(), ACCESS_ROOT_PASSWORD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        unlink(recorded.c_str());
        hostFailures.failures = Array<HostFailure>();
        run(c.host, c.access, unpack.c_str());
        EXPECT_TRUE(failed("for 15 seconds and was stopped (setting CommandIdleTimeout)."))
            << failuresText();
        EXPECT_FALSE(failed("not confirmed")) << failuresText();
        std::ifstream in(recorded);
        std::string script;
        ASSERT_TRUE(std::getline(in, script)) << "the script did not run";
        std::string directory = script.substr(0, script.rfind('/'));
        EXPECT_EQ(0u, directory.find("/tmp/fpdrive.")) << script;
        // The engine's guardian removes them as soon as the engine has been killed.
        for (int waited = 0; waited < 250 && access(directory.c_str(), F_OK) == 0; ++waited)
            usleep(20000);
        EXPECT_NE(0, access(script.c_str(), F_OK)) << script << " stayed behind";
        EXPECT_NE(0, access(directory.c_str(), F_OK)) << directory << " stayed behind";
    }
}

// A signal that ends the installer while it runs a command, locally or on a host: the command
// is ended first, with all it started, and the installer ends of that signal.
TEST_F(CommandWaitTest, ASignalThatEndsTheInstallerEndsItsCommandFirst) {
    TESTHOSTS_REQUIRE();
    Watchdog watchdog(120);
    argInfo.config.addData("generic CommandIdleTimeout\n60\n%%\ngeneric ConnectTimeout\n10\n%%\n");
    struct Case {
        const char* where;
        std::string host;
        AccessMethod access;
    } cases[] = {
        {"local", text(localName()), ACCESS_DEFAULT},
        {"rsh", hostA(), ACCESS_TRUSTED_HOST},
        {"rexec", hostA(), ACCESS_ROOT_PASSWORD},
    };
    const std::string base = "/tmp/command-wait-signal-" + std::to_string(getpid());
    const std::string started = base + ".started", flag = base + ".done";
    const std::string command = "echo > " + started + "; sh -c 'sleep 3; echo done > " + flag + "'";
    for (const Case& c : cases) {
        for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
            SCOPED_TRACE(std::string(c.where) + " " + strsignal(sig));
            unlink(started.c_str());
            pid_t installer = fork();
            if (installer == 0) {
                endCommandsOnSignals();
                run(c.host, c.access, command.c_str());
                _exit(0);
            }
            ASSERT_GT(installer, 0);
            while (access(started.c_str(), F_OK) != 0)
                usleep(20000);
            usleep(300000);
            kill(installer, sig);
            int status = 0;
            ASSERT_EQ(installer, waitpid(installer, &status, 0));
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
            awaitNoProcessMentioning(flag);
            EXPECT_NE(0, access(flag.c_str(), F_OK)) << "the command went on";
            unlink(flag.c_str());
        }
    }
    unlink(started.c_str());
}

// Where a command runs: on this machine, or on a test host over rsh or rexec.
enum Transport { LOCAL, RSH, REXEC };

class CommandWaitTransportTest : public CommandWaitTest,
                                 public ::testing::WithParamInterface<Transport> {
protected:
    std::string host() { return GetParam() == LOCAL ? text(localName()) : hostA(); }
    AccessMethod accessMethod() {
        return GetParam() == LOCAL ? ACCESS_DEFAULT
               : GetParam() == RSH ? ACCESS_TRUSTED_HOST
                                   : ACCESS_ROOT_PASSWORD;
    }
};

std::string transportName(const ::testing::TestParamInfo<Transport>& info) {
    return info.param == LOCAL ? "local" : info.param == RSH ? "rsh" : "rexec";
}

// Signals at random moments of an installer that starts and stops commands one after another,
// so that many land while a command is being started: whatever moment a signal ends the
// installer, no command of its outlives it. Each command, unless ended, appends to a flag after
// two seconds; the idle timeout stops each one after a twentieth of a second.
TEST_P(CommandWaitTransportTest, NoCommandOutlivesAnInstallerEndedBySignalsAtRandomMoments) {
    TESTHOSTS_REQUIRE();
    Watchdog watchdog(1400);
    argInfo.config.addData(
        "generic CommandIdleTimeout\n0.05\n%%\ngeneric ConnectTimeout\n30\n%%\n");
    const int kAttempts = 100;
    const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
    const std::string flag = "/tmp/command-wait-race-" + std::to_string(getpid());
    const std::string command = "sleep 2; echo late >> " + flag;
    const std::string where = host();
    std::mt19937 random(static_cast<unsigned>(getpid()));
    std::uniform_int_distribution<int> delayUs(0, 600000);
    int outlived = 0, notBySignal = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int sig = kSignals[attempt % 3];
        pid_t installer = fork();
        if (installer == 0) {
            endCommandsOnSignals();
            for (int i = 0; i < 1000; ++i)
                run(where, accessMethod(), command.c_str());
            _exit(0);
        }
        ASSERT_GT(installer, 0);
        usleep(static_cast<useconds_t>(delayUs(random)));
        kill(installer, sig);
        int status = 0;
        ASSERT_EQ(installer, waitpid(installer, &status, 0));
        notBySignal += !(WIFSIGNALED(status) && WTERMSIG(status) == sig);
        // A command left running writes the flag within its two seconds and then ends.
        bool ended = noProcessMentioningWithin(flag, 60);
        if (!ended || access(flag.c_str(), F_OK) == 0)
            ++outlived;
        unlink(flag.c_str());
    }
    EXPECT_EQ(0, outlived) << "installers whose command outlived them, of " << kAttempts;
    EXPECT_EQ(0, notBySignal) << "installers that did not end of the signal";
}

// What a stop after the idle timeout makes of each shape of command, on each transport. A child
// that outlives the stop writes its flag six seconds after the stop, and then ends, so that a
// stop that waited for the command's connections to close by themselves would take their end
// for its own. "Stopped" is told only where the stop ended everything, and there it is told; a
// grandchild in a session of its own is out of the stop's reach, and so, over rsh, is a child
// that keeps only standard output (in.rshd takes a signal only while something holds standard
// error): their end is not confirmed.
TEST_P(CommandWaitTransportTest, AStopIsToldDoneOnlyWhereItEndedEverything) {
    TESTHOSTS_REQUIRE();
    Watchdog watchdog(600);
    argInfo.config.addData("generic CommandIdleTimeout\n2\n%%\ngeneric ConnectTimeout\n30\n%%\n");
    enum Outcome { ENDS_BY_ITSELF, STOPPED, OUT_OF_REACH };
    struct Shape {
        const char* what;
        const char* command; // FLAG stands for the flag's path
        Outcome outcome;
        Outcome overRsh;
    } shapes[] = {
        {"ends at once", "echo at once", ENDS_BY_ITSELF, ENDS_BY_ITSELF},
        {"runs past the idle timeout", "sleep 8; echo late > FLAG", STOPPED, STOPPED},
        {"its shell ended, a child keeps both outputs",
         "(sh -c 'sleep 8; echo late > FLAG' &); exit", STOPPED, STOPPED},
        {"a child keeps only standard output",
         "(sh -c 'sleep 8; echo late > FLAG' 2>/dev/null &); exit", STOPPED, OUT_OF_REACH},
        {"a child keeps only standard error",
         "(sh -c 'sleep 8; echo late > FLAG' >/dev/null &); exit", STOPPED, STOPPED},
        {"a child traps TERM", "(sh -c 'trap : TERM; sleep 8; echo late > FLAG' &); exit", STOPPED,
         STOPPED},
        {"a grandchild in a session of its own",
         "(setsid sh -c 'sleep 8; echo late > FLAG' &); exit", OUT_OF_REACH, OUT_OF_REACH},
        {"a grandchild in a session of its own keeps only standard error",
         "(setsid sh -c 'sleep 8; echo late > FLAG' >/dev/null &); exit", OUT_OF_REACH,
         OUT_OF_REACH},
    };
    const std::string stopped = "A command took no input and gave no output for 2 seconds and was "
                                "stopped (setting CommandIdleTimeout).";
    const std::string base = "/tmp/command-wait-shape-" + std::to_string(getpid()) + "-";
    int row = 0;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const std::string flag = base + std::to_string(row++);
        std::string command = shape.command;
        for (size_t at; (at = command.find("FLAG")) != std::string::npos;)
            command.replace(at, 4, flag);
        unlink(flag.c_str());
        hostFailures.failures = Array<HostFailure>();
        run(host(), accessMethod(), command.c_str());
        bool told = failed(stopped) && !failed("not confirmed");
        // A child left running writes its flag and ends within its eight seconds.
        EXPECT_TRUE(noProcessMentioningWithin(flag, 120));
        bool ranOn = access(flag.c_str(), F_OK) == 0;
        unlink(flag.c_str());
        EXPECT_FALSE(told && ranOn) << "told stopped, and the command's child ran on\n"
                                    << failuresText();
        switch (GetParam() == RSH ? shape.overRsh : shape.outcome) {
        case ENDS_BY_ITSELF:
            EXPECT_EQ("", failuresText());
            break;
        case STOPPED:
            EXPECT_TRUE(told) << failuresText();
            EXPECT_FALSE(ranOn) << "the command's child ran on";
            break;
        case OUT_OF_REACH:
            EXPECT_TRUE(failed(stopped)) << failuresText();
            EXPECT_TRUE(failed("Its end on the host is not confirmed: ")) << failuresText();
            EXPECT_TRUE(ranOn) << "the child was reached after all";
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, CommandWaitTransportTest, ::testing::Values(LOCAL, RSH, REXEC),
                         transportName);

// A stop sent the moment a command has started, when the host may not have given the command a
// process group of its own yet: the stop ends it all the same, and is told as done only then.
TEST_F(CommandWaitTest, AStopSentAsSoonAsACommandHasStartedEndsIt) {
    TESTHOSTS_REQUIRE();
    Watchdog watchdog(600);
    struct Case {
        const char* where;
        std::string host;
        AccessMethod access;
    } cases[] = {
        {"local", text(localName()), ACCESS_DEFAULT},
        {"rsh", hostA(), ACCESS_TRUSTED_HOST},
        {"rexec", hostA(), ACCESS_ROOT_PASSWORD},
    };
    const std::string flag = "/tmp/command-wait-early-" + std::to_string(getpid());
    const std::string command = "sleep 2; echo late >> " + flag;
    for (const Case& c : cases) {
        int late = 0;
        for (int attempt = 0; attempt < 20; ++attempt) {
            SCOPED_TRACE(std::string(c.where) + " #" + std::to_string(attempt));
            int in = -1, out = -1, err = -1;
            pid_t child = 0;
            int kind = startCommand(c.host.c_str(), command.c_str(), c.access, password().c_str(),
                                    &in, &out, &err, &child);
            ASSERT_NE(TRANSPORT_NONE, kind) << failuresText();
            std::string why;
            EXPECT_TRUE(stopCommand(kind, out, err, child, 30, why)) << why;
            if (in != out)
                close(in);
            close(out);
            close(err);
            if (child > 0)
                reapChild(child);
            // A command left running writes the flag after its two seconds and then ends.
            EXPECT_TRUE(noProcessMentioningWithin(flag, 60));
            late += access(flag.c_str(), F_OK) == 0;
            unlink(flag.c_str());
        }
        EXPECT_EQ(0, late) << c.where << ": stopped commands that ran on, of 20";
    }
}

TEST_F(CommandWaitTest, AFileReadThatStallsFailsInsteadOfReadingPartOfTheFile) {
    TESTHOSTS_REQUIRE();
    Watchdog watchdog(60);
    std::string dir = "/tmp/command-wait-" + std::to_string(getpid());
    ScratchDirectory scratch(dir); // the hosts share this machine's /tmp
    run(hostA(), ACCESS_TRUSTED_HOST,
        ("mkdir -p " + dir + " && echo index > " + dir + "/f").c_str());
    InstallHost host(hostA().c_str(), "linux", "", ACCESS_TRUSTED_HOST);
    // The file exists, so the answer "Yes" comes; its bytes never do.
    argInfo.config.addData("generic Cat\nsleep 30; /bin/cat\n%%\n");
    Str got = "old";
    EXPECT_EQ(0, host.readFile(dir.c_str(), "f", got));
    EXPECT_EQ("", text(got));
    EXPECT_EQ(0, host.bufferedReadFd);
    EXPECT_TRUE(failed("A file read gave no data for 1 second and was stopped (setting "
                       "CommandIdleTimeout)."))
        << failuresText();
    EXPECT_FALSE(failed("not confirmed")) << failuresText();
    // The stalled read's shell is ended with its sleep on the host.
    awaitNoProcessMentioning(dir + "/f");

    // The same stall under a relay into a command elsewhere ends the relay.
    hostFailures.failures = Array<HostFailure>();
    ASSERT_EQ(1, host.setupBufferedReadFile(dir.c_str(), "f"));
    Str output, error;
    commandOnHost(hostA().c_str(), genericRemoteWrapper("wc -c | tr -d ' '"), ACCESS_ROOT_PASSWORD,
                  password().c_str(), remoteInputHandle(&host), output, error,
                  InstallHost::INPUT_REMOTE);
    EXPECT_EQ("0\n", text(output));
    EXPECT_TRUE(failed("A file read gave no data")) << failuresText();
    EXPECT_EQ(0, host.bufferedReadFd);
    awaitNoProcessMentioning(dir + "/f");
    forgetRemoteInputHandle(&host);
    argInfo.config.addData("generic Cat\n/bin/cat\n%%\n");
    run(hostA(), ACCESS_TRUSTED_HOST, ("rm -rf " + dir).c_str());
}

TEST_F(CommandWaitTest, ARemoteReadRefusesAFifo) {
    TESTHOSTS_REQUIRE();
    Watchdog watchdog(60);
    std::string dir = "/tmp/command-wait-fifo-" + std::to_string(getpid());
    run(hostA(), ACCESS_TRUSTED_HOST, ("mkdir -p " + dir + " && mkfifo " + dir + "/pkt").c_str());
    InstallHost host(hostA().c_str(), "linux", "", ACCESS_TRUSTED_HOST);
    EXPECT_EQ(0, host.setupBufferedReadFile(dir.c_str(), "pkt"));
    EXPECT_TRUE(logged("Buffered read file does not exist."));
    Str got;
    EXPECT_EQ(0, host.readFile(dir.c_str(), "pkt", got));
    run(hostA(), ACCESS_TRUSTED_HOST, ("rm -rf " + dir).c_str());
}

} // namespace

TESTHOSTS_MAIN()
