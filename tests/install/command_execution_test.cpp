// Tests of running commands on the local host: the marker wrapper, the four input kinds,
// progress marks, logging and the clean-up of every path.
#include "HostTestFixture.h"
#include "ProcessTable.h"
#include "StartedSignals.h"
#include "TestEnvironment.h"

#include "install/Args.h"
#include "install/CommandExecution.h"
#include "install/CommandStarter.h"
#include "install/CommandTimeouts.h"
#include "install/HostIdentity.h"
#include "install/InstallHost.h"
#include "install/KeptOutput.h"
#include "install/RunningCommands.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Copies exactly s.length() characters, so NUL bytes in a command's output survive the comparison.
std::string text(const Str& s) {
    return std::string(s.chars(), s.length());
}

// Runs commands on the local host through the fixture's host set-up. It also keeps scratch files
// that are removed when the test ends.
class CommandOnHostTest : public HostTest {
protected:
    // Runs command on the local host; returns the output.
    std::string run(const char* command, const Str& input = "",
                    InstallHost::InputType type = InstallHost::INPUT_STRING,
                    std::string* error = nullptr) {
        // The command is wrapped with genericRemoteWrapper and run with default access and no
        // password. The error text is copied out only when the caller asks for it.
        Str output, err;
        commandOnHost(localName(), genericRemoteWrapper(command), ACCESS_DEFAULT, nullptr, input,
                      output, err, type);
        if (error)
            *error = text(err);
        return text(output);
    }

    // A scratch file of the given size, removed at the end of the test.
    std::string scratchFile(size_t size) {
        // mkstemp replaces the XXXXXX with a unique name. The file is filled with 'f' bytes and
        // its name recorded so that TearDown can unlink it.
        char name[] = "/tmp/command-test.XXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        std::string block(size, 'f');
        EXPECT_EQ(static_cast<ssize_t>(size), write(fd, block.data(), size));
        close(fd);
        scratch_.push_back(name);
        return name;
    }
    void TearDown() override {
        for (const std::string& name : scratch_)
            unlink(name.c_str());
        // Scratch files go before the base class tears down, so the host set-up is still in place
        // while they are removed.
        HostTest::TearDown();
    }

    std::vector<std::string> scratch_;
};

// Only what lies between the wrapper's markers is returned. A command that prints END_OF_STREAM
// itself still gets its whole line back, and a single quote made with the '"'"' idiom passes
// through the wrapper intact.
TEST_F(CommandOnHostTest, OutputBetweenTheMarkers) {
    struct Case {
        const char *command, *want;
    } cases[] = {
        {"true", ""},
        {"printf abc", "abc"},
        {"echo abc", "abc\n"},
        {"echo x END_OF_STREAM y", "x END_OF_STREAM y\n"},
        {"printf 'it'\"'\"'s'", "it's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(c.want, run(c.command));
    }
}

// Access kind and password are not used on the local host, so no failure is recorded and no rexec
// port is logged.
TEST_F(CommandOnHostTest, LocalHostIgnoresAccessAndPassword) {
    Str output, error;
    commandOnHost(localName(), genericRemoteWrapper("echo local"), ACCESS_ROOT_PASSWORD, "pw", "",
                  output, error, InstallHost::INPUT_STRING);
    EXPECT_EQ("local\n", text(output));
    EXPECT_EQ("", failuresText());
    EXPECT_FALSE(logged("rexec port is"));
}

TEST_F(CommandOnHostTest, EmptyDefaultPathBreaksTheCommandAndIsLogged) {
    // The configuration is replaced with one that holds only a Cat entry. The wrapped command then
    // gives no output, and the log says the other side did not run it.
    argInfo.config = Configuration("generic Cat\n/bin/cat\n%%\n");
    EXPECT_EQ("", run("echo abc"));
    EXPECT_TRUE(logged("Remote side did not properly run our command."));
}

// The input string reaches cat's standard input while standard error is kept apart. The log
// records the input and its length, which is 5 bytes for "hello".
TEST_F(CommandOnHostTest, ErrorTextAndInputString) {
    std::string error;
    EXPECT_EQ("hello", run("cat; echo oops >&2", "hello", InstallHost::INPUT_STRING, &error));
    EXPECT_EQ("oops\n", error);
    EXPECT_TRUE(logged("\ninput:\nhello"));
    EXPECT_TRUE(logged("sent 5 bytes to command"));
}

// 200 KiB go in while 200 KiB come back on each of the output and the error, and all three are
// checked whole.
TEST_F(CommandOnHostTest, LargeInputOutputAndErrorTogether) {
    std::string input(200 * 1024, 'i');
    std::string error;
    std::string out = run("cat; head -c 204800 /dev/zero | tr '\\0' e >&2", Str(input.c_str()),
                          InstallHost::INPUT_STRING, &error);
    EXPECT_EQ(input, out);
    EXPECT_EQ(std::string(204800, 'e'), error);
}

// The install password is replaced by XxX in the logged command and input alike. Commands are
// numbered one after another: the number in the first logged line, plus one, must be the number of
// the next run.
TEST_F(CommandOnHostTest, CommandsAreNumberedAndThePasswordMasked) {
    argInfo.installPassword = "s3cret";
    run("IP=s3cret; echo s3cret >/dev/null", "pw is s3cret");
    EXPECT_FALSE(logged("s3cret"));
    EXPECT_TRUE(logged("IP=XxX; echo XxX >/dev/null"));
    EXPECT_TRUE(logged("pw is XxX"));
    std::string all = logText();
    size_t first = all.find("executing following command #");
    ASSERT_NE(std::string::npos, first);
    int number = atoi(all.c_str() + first + strlen("executing following command #"));
    run("true");
    EXPECT_TRUE(logged("executing following command #" + std::to_string(number + 1) + " on " +
                       text(localName()) + ":\n"));
}

TEST_F(CommandOnHostTest, ReapsItsOwnChildOnly) {
    // A child of the test's own that waits in pause. The three commands below, one plain, one that
    // closes its input early and one abandoned for its empty file name, must each reap only their
    // own children.
    pid_t mine = fork();
    ASSERT_GE(mine, 0);
    if (mine == 0) {
        pause();
        _exit(0);
    }
    run("echo hi");
    EXPECT_EQ("", run("exec 0<&-", "x", InstallHost::INPUT_PIPE)); // closes its input early
    run("true", "", InstallHost::INPUT_FILE);                      // abandoned
    EXPECT_EQ(0, waitpid(mine, nullptr, WNOHANG)) << "someone reaped our own child";
    kill(mine, SIGKILL);
    EXPECT_EQ(mine, waitpid(mine, nullptr, 0));
    // Once the test's child is killed and reaped, no child may remain, so waitpid(-1) fails with
    // ECHILD.
    EXPECT_EQ(-1, waitpid(-1, nullptr, WNOHANG)) << "a command's child was left behind";
    EXPECT_EQ(ECHILD, errno);
}

TEST_F(CommandOnHostTest, FileInputStreamsWithOneMarkPer31Chunks) {
    // 31 chunks of 16384 bytes, 507904 in all. Streaming them shows exactly one ">" mark, and the
    // last thing shown is a ".".
    std::string file = scratchFile(31 * 16384);
    EXPECT_EQ(std::to_string(31 * 16384) + "\n",
              run("wc -c | tr -d ' '", Str(file.c_str()), InstallHost::INPUT_FILE));
    EXPECT_EQ(1, std::count(shown.begin(), shown.end(), ">"));
    EXPECT_EQ(".", shown.back());
    EXPECT_TRUE(logged("...sent 507904 bytes to remote command"));
}

TEST_F(CommandOnHostTest, MissingInputFileIsMessage104AndLeavesOutputAlone) {
    // Output keeps its old value while error is cleared. The failure, the last shown message and
    // the logged errno 2 all name the missing file.
    Str output = "untouched", error = "stale";
    commandOnHost(localName(), genericRemoteWrapper("cat"), ACCESS_DEFAULT, nullptr,
                  "/nonexistent/file", output, error, InstallHost::INPUT_FILE);
    EXPECT_EQ("untouched", text(output));
    EXPECT_EQ("", text(error));
    EXPECT_TRUE(failed("Can not open file `/nonexistent/file' for transfer"));
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(std::string::npos, shown.back().find("/nonexistent/file"));
    EXPECT_TRUE(logged("local file input command failed. errno = 2 "));
}

TEST_F(CommandOnHostTest, AnInputFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
    // Bounds the test at 60 seconds, so a refusal that blocks on the FIFO fails the test instead
    // of hanging it.
    Watchdog watchdog(60);
    char dir[] = "/tmp/command-test-fifo.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    std::string fifo = std::string(dir) + "/pkt";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::string link = std::string(dir) + "/link";
    ASSERT_EQ(0, symlink("pkt", link.c_str()));
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {fifo, "a FIFO that nobody writes: opening it would wait for a writer"},
        {link, "a link to the FIFO"},
        {dir, "a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Failures are cleared for each case, so failed() matches only this path's refusal.
        hostFailures.failures = Array<HostFailure>();
        Str output = "untouched", error;
        commandOnHost(localName(), genericRemoteWrapper("cat"), ACCESS_DEFAULT, nullptr,
                      c.path.c_str(), output, error, InstallHost::INPUT_FILE);
        EXPECT_EQ("untouched", text(output));
        EXPECT_TRUE(failed("Can not open file `" + c.path + "' for transfer: `not a regular file'"))
            << failuresText();
        EXPECT_TRUE(
            logged("local file input command failed: " + c.path + " is not a regular file"));
    }
    unlink(link.c_str());
    unlink(fifo.c_str());
    rmdir(dir);
}

TEST_F(CommandOnHostTest, ASilentLocalCommandIsStoppedAndItsChildEnded) {
    Watchdog watchdog(60);
    // A 0.5 second idle limit: sleep 30 writes nothing, so the command is stopped long before it
    // would print "late".
    argInfo.config.addData("generic CommandIdleTimeout\n0.5\n%%\n");
    std::string error;
    EXPECT_EQ("", run("sleep 30; echo late", "", InstallHost::INPUT_STRING, &error));
    const char* stopped = "A command took no input and gave no output for 0.5 seconds and was "
                          "stopped (setting CommandIdleTimeout).";
    EXPECT_NE(std::string::npos, error.find(stopped)) << error;
    EXPECT_TRUE(failed(stopped)) << failuresText();
    EXPECT_TRUE(logged("...finished waiting.")) << "the child was ended and waited for";
    EXPECT_TRUE(logged("Remote side did not properly run our command."));

    // Polled as an unpack is: the same.
    hostFailures.failures = Array<HostFailure>();
    // doNotBlock set to 1 makes the same wait polled, which must stop the command in the same way.
    // It is reset so that later tests block again.
    doNotBlock = 1;
    EXPECT_EQ("", run("sleep 30; echo late"));
    doNotBlock = 0;
    EXPECT_TRUE(failed(stopped)) << failuresText();
}

TEST_F(CommandOnHostTest, SettingsOfTheWaitsAndTheirDefaults) {
    struct Case {
        const char* value;
        double connect, idle;
        const char* why;
    } cases[] = {
        {nullptr, 60, 600, "not set: the defaults"},
        {"5", 5, 5, "whole seconds"},
        {"0.25", 0.25, 0.25, "fractions"},
        {" 7\n", 7, 7, "blanks around the number"},
        {"0", 60, 600, "not above 0"},
        {"-3", 60, 600, "negative"},
        {"10s", 60, 600, "not a number"},
        {"nan", 60, 600, "not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts from the fixture's configuration. Both settings are given the same
        // value, so one case checks both parsers: a value that is unset, not above 0, not a number
        // or not finite falls back to 60 and 600.
        argInfo.config = Configuration(hostTestConfig());
        if (c.value) {
            std::string entries = std::string("generic ConnectTimeout\n") + c.value +
                                  "\n%%\ngeneric CommandIdleTimeout\n" + c.value + "\n%%\n";
            argInfo.config.addData(entries.c_str());
        }
        EXPECT_EQ(c.connect, connectTimeoutSeconds());
        EXPECT_EQ(c.idle, commandIdleTimeoutSeconds());
    }
}

// Empty names are refused for file and pipe input. For remote input, the empty string, "0", a
// number with trailing letters and a number that is no known handle are all refused. Output stays
// untouched each time.
TEST_F(CommandOnHostTest, EmptyInputNamesAbandonTheCommand) {
    struct Case {
        InstallHost::InputType type;
        const char* input;
        const char* logLine;
    } cases[] = {
        {InstallHost::INPUT_FILE, "", "Empty input file!"},
        {InstallHost::INPUT_PIPE, "", "Empty pipe command!"},
        {InstallHost::INPUT_REMOTE, "", "Bad remote file send!"},
        {InstallHost::INPUT_REMOTE, "0", "Bad remote file send!"},
        {InstallHost::INPUT_REMOTE, "12abc", "Bad remote file send!"},
        {InstallHost::INPUT_REMOTE, "987654", "Bad remote file send!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Str output = "untouched", error;
        commandOnHost(localName(), genericRemoteWrapper("cat"), ACCESS_DEFAULT, nullptr, c.input,
                      output, error, c.type);
        EXPECT_EQ("untouched", text(output));
        EXPECT_TRUE(logged(c.logLine));
    }
    EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(),
                                     "Input file name not specified for command.\n"));
}

// The pipe's standard output becomes cat's input. Its standard error is framed with "===" lines,
// unless it is empty or exactly "no messages.\n", and the temporary file it passes through is
// never named in the log.
TEST_F(CommandOnHostTest, PipeInputAndItsErrorText) {
    struct Case {
        const char *pipe, *wantOut, *wantError;
    } cases[] = {
        {"echo piped", "piped\n", ""},
        {"echo piped; printf 'no messages.\\n' >&2", "piped\n", ""},
        {"echo piped; echo trouble >&2", "piped\n",
         "standard error from input pipe:\n===\ntrouble\n===\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pipe);
        std::string error;
        EXPECT_EQ(c.wantOut, run("cat", c.pipe, InstallHost::INPUT_PIPE, &error));
        EXPECT_EQ(c.wantError, error);
    }
    EXPECT_FALSE(logged("/tmp/install-pipe-stderr"));
}

// The ending signals are held while a command starts. What the command runs begins with the
// signal mask and the ignored signals that the installer had outside that hold, as does what an
// input pipe runs; bash as /bin/sh hands on the mask it is given, so a held signal would show.
TEST_F(CommandOnHostTest, ProgramsStartWithTheSignalsTheInstallerHadOutsideTheHold) {
    // Skips the test where bash is not /bin/sh. The body runs in the EXPECT_EXIT child so that its
    // signal changes do not reach other tests, and its exit code counts the starts whose report
    // differs from the installer's own.
    REQUIRE_PREREQUISITE(startedsignals::bashAsShMissing());
    auto body = [this] {
        using namespace startedsignals;
        startedWithBashAsSh();
        endCommandsOnSignals();
        std::string own = ownReport();
        struct Case {
            const char* start;
            std::string seen;
        } cases[] = {
            {"the command", reportLines(run(kReport))},
            {"an input pipe", reportLines(run("cat", kReport, InstallHost::INPUT_PIPE))},
        };
        int wrong = 0;
        for (const Case& c : cases) {
            if (c.seen != own) {
                fprintf(stderr, "%s began with\n%sand not with\n%s", c.start, c.seen.c_str(),
                        own.c_str());
                ++wrong;
            }
        }
        _exit(wrong);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}

TEST_F(CommandOnHostTest, RemoteInputFromALocalBufferedRead) {
    // A local file of 40000 bytes is set up for buffered reading. Its handle is then given as the
    // remote input, and bufferedReadFd goes back to 0 once the stream has been sent.
    std::string file = scratchFile(40000);
    InstallHost media(localName(), "linux", "", ACCESS_TRUSTED_HOST);
    ASSERT_EQ(1, media.setupBufferedReadFile(Str(file.c_str()), ""));
    Str handle = remoteInputHandle(&media);
    EXPECT_EQ("40000\n", run("wc -c | tr -d ' '", handle, InstallHost::INPUT_REMOTE));
    EXPECT_EQ(0, media.bufferedReadFd) << "the stream loop cleans the read up";
    EXPECT_TRUE(logged("...remote sent 40000 bytes to remote command"));
}

// A handle maps to its host only while that host lives; after the destructor it maps to nullptr.
TEST_F(CommandOnHostTest, HandleOfADeletedHostIsRefused) {
    Str handle;
    {
        InstallHost media(localName(), "linux", "", ACCESS_TRUSTED_HOST);
        handle = remoteInputHandle(&media);
        EXPECT_EQ(&media, hostForRemoteInput(handle));
    }
    EXPECT_EQ(nullptr, hostForRemoteInput(handle));
}

// The run's media lives in argInfo, which is destroyed at exit after everything made during
// the run; its host still forgets its handle then (the sanitizers see any use after free).
TEST(RemoteInputHandleTest, MediaHostForgetsItsHandleAtExit) {
    // The threadsafe style re-runs the test binary for the child. The child exits with 3 if the
    // media host has no handle and with 0 otherwise, and at exit argInfo, with its media host, is
    // destroyed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            argInfo.media.reset(localName(), Str("/cd"), Str(), "linux", PHASE_SERVER);
            if (remoteInputHandle(argInfo.media.hostObject()).empty())
                std::exit(3);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// A command whose output or error is several times what is kept of it: its answer is not whole,
// so it is stopped once more arrived than is kept and fails (output emptied, the reason in its
// error and in the host's failures) unless its output is only shown; then both ends come back
// with the count of what was left out between.
TEST_F(CommandOnHostTest, OutputLongerThanWhatIsKeptFailsUnlessOnlyShown) {
    // The flood is 5 times the kept limit. The first run must fail with empty output and an error
    // under limit plus 1 KiB. With OutputOnlyShown in place, the 9 bytes at each end ("first\nxxx"
    // and "xxx\nlast\n") must survive around the note of what was left out.
    const size_t limit = KeptOutput::kStreamLimit;
    const std::string flood = "head -c " + std::to_string(5 * limit) + " /dev/zero | tr '\\0' x";
    struct Case {
        const char* why;
        std::string command;
        bool onOutput;
    } cases[] = {
        {"on the output", "echo first; " + flood + "; echo; echo last", true},
        {"on the error", "echo first >&2; " + flood + " >&2; echo >&2; echo last >&2; echo answer",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        hostFailures.failures = Array<HostFailure>();
        std::string error;
        EXPECT_EQ("", run(c.command.c_str(), "", InstallHost::INPUT_STRING, &error));
        EXPECT_NE(std::string::npos, error.find("its answer was not used.\n")) << error.size();
        EXPECT_LT(error.size(), limit + 1024);
        EXPECT_TRUE(failed("A command wrote more than the " + std::to_string(limit) +
                           " bytes kept of its standard " + (c.onOutput ? "output" : "error") +
                           " and was stopped there; its answer was not used."))
            << failuresText();

        std::string out;
        {
            OutputOnlyShown shown;
            out = run(c.command.c_str(), "", InstallHost::INPUT_STRING, &error);
        }
        const std::string& kept = c.onOutput ? out : error;
        EXPECT_EQ("first\nxxx", kept.substr(0, 9));
        EXPECT_EQ("xxx\nlast\n", kept.substr(kept.size() - 9));
        EXPECT_NE(std::string::npos, kept.find(" bytes left out here ...]\n"));
        EXPECT_LT(kept.size(), limit + 1024);
        if (!c.onOutput) {
            EXPECT_EQ("answer\n", out);
        }
    }
}

// A command that never stops writing, where its answer is needed: it is stopped with all it
// started once more arrived than is kept, instead of being read for ever.
TEST_F(CommandOnHostTest, AnEndlessAnswerIsStoppedOnceMoreArrivedThanIsKept) {
    // The pid in the mark keeps the process search to this test's own yes. After the stop, no
    // process mentioning it may remain within 10 seconds.
    const std::string mark = "endless-answer-" + std::to_string(getpid());
    for (const std::string& command : {"yes " + mark, "yes " + mark + " >&2"}) {
        SCOPED_TRACE(command);
        hostFailures.failures = Array<HostFailure>();
        std::string error;
        EXPECT_EQ("", run(command.c_str(), "", InstallHost::INPUT_STRING, &error));
        EXPECT_TRUE(failed("and was stopped there; its answer was not used.")) << failuresText();
        EXPECT_TRUE(noProcessMentioningWithin(mark, 10)) << "the writer runs on";
    }
}

// A shown command that writes a great deal in many reads, polled as an unpack is: the debug log
// keeps the beginning and the end of its trace, a bounded share however much it writes, and says
// how much it left out.
TEST_F(CommandOnHostTest, TheLogKeepsABoundedShareOfALongCommandAtBothEnds) {
    // 200,000,000 bytes go to each stream. The log is cut at the note on the kept output, and the
    // left-out note must follow the first read and come before the two zero-byte reads. The whole
    // trace must stay under 48 KiB.
    const std::string flood = "head -c 200000000 /dev/zero";
    std::string error;
    size_t before = logText().size();
    {
        OutputOnlyShown shown;
        doNotBlock = 1;
        run((flood + "; " + flood + " >&2").c_str(), "", InstallHost::INPUT_STRING, &error);
        doNotBlock = 0;
    }
    // The trace, up to the note on what was kept of the output itself (which is bounded apart).
    std::string log = logText().substr(before);
    log = log.substr(0, log.find("Kept both ends of the command's output"));
    size_t first = log.find("stdout read ");
    size_t note = log.find(" bytes left out here ...]\n", log.find("stdout read "));
    ASSERT_NE(std::string::npos, first) << log.substr(0, 2000);
    ASSERT_NE(std::string::npos, note) << log.substr(0, 2000);
    EXPECT_LT(first, note);
    EXPECT_NE(std::string::npos, log.find("0 byte read of stdout", note));
    EXPECT_NE(std::string::npos, log.find("0 byte read of stderr", note));
    EXPECT_LT(log.size(), 48u * 1024) << "the trace grows with the command's output";
}

// The error text of an input pipe's own command is kept in the same way; the command itself
// answered in full.
TEST_F(CommandOnHostTest, LongErrorOfAnInputPipeIsKeptAtBothEnds) {
    // The pipe's error stream carries 5 times the limit in 'p' bytes. It is framed, cut down to
    // both ends with a note and kept under limit plus 1 KiB, and the command answers "piped" with
    // no failure recorded.
    const size_t limit = KeptOutput::kStreamLimit;
    std::string pipe =
        "echo piped; head -c " + std::to_string(5 * limit) + " /dev/zero | tr '\\0' p >&2";
    std::string error;
    EXPECT_EQ("piped\n", run("cat", pipe.c_str(), InstallHost::INPUT_PIPE, &error));
    const std::string framed = "standard error from input pipe:\n===\nppp";
    EXPECT_EQ(framed, error.substr(0, framed.size()));
    EXPECT_NE(std::string::npos, error.find(" bytes left out here ...]\n"));
    EXPECT_LT(error.size(), limit + 1024);
    EXPECT_EQ("", failuresText());
}

// The two waits are read for every command; when they are not set, that is no news.
TEST_F(CommandOnHostTest, ACommandLogsNoMissingSettings) {
    // The first run makes the lookups that happen once per run. The counts are taken after it, so
    // any growth comes from the second run.
    run("true"); // the run's lookups made once (the local host's name)
    int unfound = loggedCount("configuration item unfound");
    int empty = loggedCount("Warning: empty substitution");
    EXPECT_EQ("hi\n", run("echo hi"));
    EXPECT_EQ(unfound, loggedCount("configuration item unfound")) << logText();
    EXPECT_EQ(empty, loggedCount("Warning: empty substitution")) << logText();
}

TEST_F(CommandOnHostTest, PolledModeGivesTheSameOutput) {
    // In polled mode the 0.3 second delay makes the output arrive after several polls, and it must
    // still match what blocking mode gives.
    doNotBlock = 1;
    std::string error;
    std::string out =
        run("sleep 0.3; echo late; echo err >&2", "", InstallHost::INPUT_STRING, &error);
    doNotBlock = 0;
    EXPECT_EQ("late\n", out);
    EXPECT_EQ("err\n", error);
}

} // namespace
