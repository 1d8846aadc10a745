// Tests of commands, identification and file operations on real remote hosts over rsh and
// rexec (scripts/testhosts).
#include "HostTestFixture.h"
#include "ProcessTable.h"
#include "TestHosts.h"

#include "install/CommandExecution.h"
#include "install/CommandStarter.h"
#include "install/HostIdentity.h"
#include "install/InstallHost.h"
#include "install/KeptOutput.h"

#include <gtest/gtest.h>

#include "../MemoryScan.h"

#include <libgen.h>
#include <memory>
#include <pwd.h>
#include <string>

namespace {

std::string text(const Str& s) {
    return std::string(s.chars(), s.length());
}

class RemoteCommandTest : public HostTest {
protected:
    const std::string& hostA() { return testhosts::settings().hosts.at(0); }
    const std::string& hostB() { return testhosts::settings().hosts.at(1); }
    const std::string& password() { return testhosts::settings().password; }

    std::string run(const std::string& host, AccessMethod access, const std::string& pw,
                    const char* command, const Str& input = "", std::string* error = nullptr) {
        Str output, err;
        commandOnHost(host.c_str(), genericRemoteWrapper(command), access, pw.c_str(), input,
                      output, err, InstallHost::INPUT_STRING);
        if (error)
            *error = text(err);
        return text(output);
    }
};

// The processes above the command's shell, up to the inetd of the test host. rshd starts root's
// login shell, which runs the command's shell as its child (holding its standard error to its
// end) and whose parent rshd stays; rexecd execs the shell that starts the command's watcher
// beside it and then runs the command itself, whose parent is inetd: no shell between.
const char* const kWhichService =
    "p=$PPID; while [ \"$p\" -gt 1 ]; do c=$(cat /proc/$p/comm); echo \"$c\";"
    " [ \"$c\" = inetd ] && break; p=$(sed 's/.*) . //; s/ .*//' /proc/$p/stat); done";
const std::string kUnderRshd =
    std::string(basename(getpwnam("root")->pw_shell)) + "\nin.rshd\ninetd\n";
const char* const kUnderRexecd = "inetd\n";

TEST_F(RemoteCommandTest, RshAndRexecRunTheCommand) {
    TESTHOSTS_REQUIRE();
    EXPECT_EQ(kUnderRshd, run(hostA(), ACCESS_TRUSTED_HOST, "", kWhichService));
    EXPECT_EQ(kUnderRexecd, run(hostA(), ACCESS_ROOT_PASSWORD, password(), kWhichService));
    EXPECT_EQ("", failuresText());
}

TEST_F(RemoteCommandTest, DefaultAccessFollowsTheRootPassword) {
    TESTHOSTS_REQUIRE();
    EXPECT_EQ(kUnderRshd, run(hostA(), ACCESS_DEFAULT, "ignored", kWhichService));
    argInfo.rootPassword = password().c_str();
    EXPECT_EQ(kUnderRexecd, run(hostA(), ACCESS_DEFAULT, "wrong password passed in", kWhichService))
        << "the run's root password replaces the one passed in";
}

TEST_F(RemoteCommandTest, WrongRexecPasswordIsMessage100) {
    TESTHOSTS_REQUIRE();
    Str output = "untouched", error;
    commandOnHost(hostA().c_str(), genericRemoteWrapper("echo hi"), ACCESS_ROOT_PASSWORD,
                  "not-the-password", "", output, error, InstallHost::INPUT_STRING);
    EXPECT_EQ("untouched", text(output));
    EXPECT_TRUE(logged("startCommand failure"));
    EXPECT_TRUE(failed("Root access from KZN server denied"));
    EXPECT_TRUE(failed(" Host " + hostA() + ":"));
    EXPECT_TRUE(failed("Root access from KZN server denied: check host name, password, etc.\n"
                       "  Reason: the remote execution service on " +
                       hostA()))
        << "what the service said follows the message: " << failuresText();
}

// The password goes to the execution service in one request with the user and the command;
// no copy of it is left in memory afterwards, freed blocks included.
TEST_F(RemoteCommandTest, NoCopyOfARexecPasswordIsLeftInMemory) {
    TESTHOSTS_REQUIRE();
    memscan::SecretPage page;
    ASSERT_NE(nullptr, page.data());
    // Long enough that its tail is past what an allocator writes over in a freed block.
    memscan::makeSecret(page.data(), 24, static_cast<unsigned>(getpid()));
    Str output, error;
    commandOnHost(hostA().c_str(), genericRemoteWrapper("echo hi"), ACCESS_ROOT_PASSWORD,
                  page.data(), "", output, error, InstallHost::INPUT_STRING);
    EXPECT_TRUE(failed("Root access from KZN server denied")) << "a wrong password is refused";
    EXPECT_EQ(0u, memscan::copiesOfTail(page, page.data(), 12).size());
}

TEST_F(RemoteCommandTest, SingleQuotesArriveUnchanged) {
    TESTHOSTS_REQUIRE();
    const char* command = "printf '%s\\n' \"it's\" 'a \"b\"' '$HOME'";
    EXPECT_EQ("it's\na \"b\"\n$HOME\n", run(hostA(), ACCESS_TRUSTED_HOST, "", command));
    EXPECT_EQ("it's\na \"b\"\n$HOME\n", run(hostB(), ACCESS_ROOT_PASSWORD, password(), command));
}

TEST_F(RemoteCommandTest, LargeInputOutputAndErrorOverBothServices) {
    TESTHOSTS_REQUIRE();
    std::string input(200 * 1024, 'r');
    const char* command = "cat; head -c 204800 /dev/zero | tr '\\0' e >&2";
    for (AccessMethod access : {ACCESS_TRUSTED_HOST, ACCESS_ROOT_PASSWORD}) {
        SCOPED_TRACE(access);
        std::string error;
        EXPECT_EQ(input, run(hostA(), access, password(), command, input.c_str(), &error));
        EXPECT_EQ(std::string(204800, 'e'), error);
    }
}

// A host that floods its answer, several times what is kept of it, on either service: the
// command fails with the reason, and only that command.
TEST_F(RemoteCommandTest, AFloodedAnswerFailsTheCommandOverBothServices) {
    TESTHOSTS_REQUIRE();
    const std::string flood =
        "head -c " + std::to_string(5 * KeptOutput::kStreamLimit) + " /dev/zero | tr '\\0' x";
    for (AccessMethod access : {ACCESS_TRUSTED_HOST, ACCESS_ROOT_PASSWORD}) {
        SCOPED_TRACE(access);
        hostFailures.failures = Array<HostFailure>();
        std::string error;
        EXPECT_EQ("", run(hostA(), access, password(), flood.c_str(), "", &error));
        EXPECT_NE(std::string::npos, error.find("its answer was not used.\n")) << error.size();
        EXPECT_TRUE(failed("its answer was not used.")) << failuresText();
        EXPECT_EQ("next\n", run(hostA(), access, password(), "echo next"));
    }
}

// A host that never stops answering, on either service: the command is stopped on the host
// once more arrived than is kept, and only that command fails.
TEST_F(RemoteCommandTest, AnEndlessAnswerIsStoppedOnTheHostOverBothServices) {
    TESTHOSTS_REQUIRE();
    const std::string mark = "endless-remote-answer-" + std::to_string(getpid());
    const std::string command = "yes " + mark;
    for (AccessMethod access : {ACCESS_TRUSTED_HOST, ACCESS_ROOT_PASSWORD}) {
        SCOPED_TRACE(access);
        hostFailures.failures = Array<HostFailure>();
        std::string error;
        EXPECT_EQ("", run(hostA(), access, password(), command.c_str(), "", &error));
        EXPECT_TRUE(failed("and was stopped there; its answer was not used.")) << failuresText();
        EXPECT_TRUE(noProcessMentioningWithin(mark, 10)) << "the writer runs on on the host";
        EXPECT_EQ("next\n", run(hostA(), access, password(), "echo next"));
    }
}

TEST_F(RemoteCommandTest, IdentifiesTheTestHostsOverBothServices) {
    TESTHOSTS_REQUIRE();
    std::unique_ptr<InstallHost> viaRsh(
        getInstallHostObject(hostA().c_str(), nullptr, ACCESS_TRUSTED_HOST, nullptr));
    ASSERT_TRUE(viaRsh);
    EXPECT_EQ("linux", text(viaRsh->type));
    std::unique_ptr<InstallHost> viaRexec(
        getInstallHostObject(hostB().c_str(), password().c_str(), ACCESS_ROOT_PASSWORD, nullptr));
    ASSERT_TRUE(viaRexec);
    EXPECT_EQ("linux", text(viaRexec->type));
    EXPECT_EQ(ACCESS_ROOT_PASSWORD, viaRexec->access());
    EXPECT_EQ(password(), text(viaRexec->password()));
}

TEST_F(RemoteCommandTest, PipeInputStreamsIntoARemoteCommand) {
    TESTHOSTS_REQUIRE();
    Str output, error;
    commandOnHost(hostA().c_str(), genericRemoteWrapper("wc -c | tr -d ' '"), ACCESS_TRUSTED_HOST,
                  "", "head -c 1048576 /dev/zero", output, error, InstallHost::INPUT_PIPE);
    EXPECT_EQ("1048576\n", text(output));
    EXPECT_EQ("", text(error));
    EXPECT_EQ(2, std::count(shown.begin(), shown.end(), ">")) << "64 chunks: marks at 31 and 62";
}

TEST_F(RemoteCommandTest, AnAliasOfTheLocalNameIsLocal) {
    TESTHOSTS_REQUIRE();
    // The namespace's hosts file lists this machine's name with the alias testhosts-local.
    EXPECT_EQ(1, isLocal("testhosts-local"));
    EXPECT_TRUE(logged("Adding local host alias: testhosts-local"));
    EXPECT_TRUE(logged("testhosts-local is local."));
    EXPECT_EQ("in pipes\n", run("testhosts-local", ACCESS_ROOT_PASSWORD, "pw", "echo in pipes"));
    EXPECT_EQ("", failuresText());
    EXPECT_EQ(0, isLocal("hosta"));
}

class RemoteFilesTest : public RemoteCommandTest {
protected:
    void SetUp() override {
        RemoteCommandTest::SetUp();
        if (!testhosts::settings().available)
            return;
        host_.reset(new InstallHost(hostA().c_str(), "linux", "", ACCESS_TRUSTED_HOST));
        dir_ = "/tmp/remote-files-" + std::to_string(getpid());
        run(hostA(), ACCESS_TRUSTED_HOST, "", ("mkdir -p " + dir_).c_str());
    }
    void TearDown() override {
        if (host_)
            run(hostA(), ACCESS_TRUSTED_HOST, "", ("rm -rf " + dir_).c_str());
        host_.reset();
        RemoteCommandTest::TearDown();
    }
    void put(const char* name, const char* printfText) {
        run(hostA(), ACCESS_TRUSTED_HOST, "",
            ("printf '" + std::string(printfText) + "' > " + dir_ + "/" + name).c_str());
    }

    std::unique_ptr<InstallHost> host_;
    std::string dir_;
};

TEST_F(RemoteFilesTest, ReadFileKeepsLeadingBlankLinesAndDropsCarriageReturns) {
    TESTHOSTS_REQUIRE();
    put("f", "\\n\\nfirst\\r\\nsecond\\r\\n");
    Str got = "old";
    EXPECT_EQ(1, host_->readFile(dir_.c_str(), "f", got));
    EXPECT_EQ("\n\nfirst\nsecond\n", text(got));
    EXPECT_EQ(1, host_->readFile((dir_ + "/f").c_str(), "", got));
    EXPECT_EQ("\n\nfirst\nsecond\n", text(got)) << "empty file name: the directory is the path";

    Str missing = "old";
    EXPECT_EQ(0, host_->readFile(dir_.c_str(), "missing", missing));
    EXPECT_TRUE(logged("Buffered read file does not exist."));
    EXPECT_EQ(0, host_->bufferedReadFd);
}

TEST_F(RemoteFilesTest, CreateFileWithAndWithoutItsDirectory) {
    TESTHOSTS_REQUIRE();
    std::string deep = dir_ + "/new/dir";
    EXPECT_EQ(0, host_->createFile(deep.c_str(), "m", "PUSHED\n", 0));
    EXPECT_EQ(1, host_->createFile(deep.c_str(), "m", "PUSHED\n", 1));
    Str got;
    EXPECT_EQ(1, host_->readFile(deep.c_str(), "m", got));
    EXPECT_EQ("PUSHED\n", text(got));
    Array<Str> paths;
    paths.put((deep + "/m").c_str());
    host_->rmFiles(paths);
    EXPECT_EQ(0, host_->readFile(deep.c_str(), "m", got));
}

TEST_F(RemoteFilesTest, RemoteInputStreamsAMediaFileIntoACommandElsewhere) {
    TESTHOSTS_REQUIRE();
    run(hostA(), ACCESS_TRUSTED_HOST, "",
        ("head -c 600000 /dev/zero | tr '\\0' m > " + dir_ + "/pkt").c_str());
    ASSERT_EQ(1, host_->setupBufferedReadFile(dir_.c_str(), "pkt"));
    Str handle = remoteInputHandle(host_.get());
    Str output, error;
    commandOnHost(hostB().c_str(), genericRemoteWrapper("wc -c | tr -d ' '"), ACCESS_ROOT_PASSWORD,
                  password().c_str(), handle, output, error, InstallHost::INPUT_REMOTE);
    EXPECT_EQ("600000\n", text(output));
    EXPECT_EQ(1, std::count(shown.begin(), shown.end(), ">"));
    EXPECT_EQ(0, host_->bufferedReadFd);
}

} // namespace

TESTHOSTS_MAIN()
