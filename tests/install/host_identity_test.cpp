// Tests of host objects: identification, access and password, scout states and path checks.
#include "HostTestFixture.h"

#include "install/HostIdentity.h"
#include "install/InstallHost.h"
#include "install/InstallType.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string text(const Str& s) {
    return std::string(s.chars(), s.length());
}

class HostIdentityTest : public HostTest {
protected:
    // Passes no password, no type and default access, so the host type has to be found by running
    // the identification probe.
    std::unique_ptr<InstallHost> identify(const char* host) {
        return std::unique_ptr<InstallHost>(
            getInstallHostObject(host, nullptr, ACCESS_DEFAULT, nullptr));
    }
    // Each call adds the entry again with a new value, ending it with "%%"; the tests rely on the
    // latest value being the one used.
    void setEntry(const char* key, const char* value) {
        argInfo.config.addData((std::string("generic ") + key + "\n" + value + "\n%%\n").c_str());
    }
};

TEST_F(HostIdentityTest, GivenTypeRunsNoCommand) {
    // With a type given, the type and password are kept as passed and the log shows no command was
    // executed.
    std::unique_ptr<InstallHost> host(
        getInstallHostObject("somewhere", "pw", ACCESS_ROOT_PASSWORD, "hpux10"));
    ASSERT_TRUE(host);
    EXPECT_EQ("hpux10", text(host->type));
    EXPECT_EQ("pw", text(host->hostPassword));
    EXPECT_FALSE(logged("executing following command"));
    EXPECT_TRUE(logged("Constructing InstallHost host: somewhere type hpux10"));
}

TEST_F(HostIdentityTest, LocalHostIdentifiedFromItsUnameOutput) {
    // On the test machine the default probe and identity table classify the local host as "linux"
    // and record no failure.
    std::unique_ptr<InstallHost> host = identify(localName().chars());
    ASSERT_TRUE(host);
    EXPECT_EQ("linux", text(host->type));
    EXPECT_TRUE(logged("Found host match, " + text(localName()) + "==linux"));
    EXPECT_EQ("", failuresText());
}

TEST_F(HostIdentityTest, FailedProbeGivesNullWithoutAFailure) {
    // The first probe prints "Linux" and then "FAILED", the second prints nothing; both must give
    // a null host and a log line but no recorded failure, unlike an unknown platform.
    const char* probes[] = {"echo Linux; echo FAILED", "true"};
    for (const char* probe : probes) {
        SCOPED_TRACE(probe);
        setEntry("uname", probe);
        EXPECT_FALSE(identify(localName().chars()));
        EXPECT_TRUE(logged("Failure of the host type test, returning 0"));
    }
    EXPECT_EQ("", failuresText());
}

TEST_F(HostIdentityTest, LineWithAnEmptyLeftmostMatchDoesNotWin) {
    // "x*" matches zero characters at the start of any text, and such an empty match must not pick
    // "nothing"; the line without "=" is passed over and "linux=^Linux" wins.
    setEntry("identity", "nothing=x*\nbroken line without equals\nlinux=^Linux");
    std::unique_ptr<InstallHost> host = identify(localName().chars());
    ASSERT_TRUE(host);
    EXPECT_EQ("linux", text(host->type));
}

// A line whose expression does not compile is skipped with a log line naming it; the table
// is compiled once for each identity text, not at every identification.
TEST_F(HostIdentityTest, LineThatDoesNotCompileIsSkippedAndTheTableCompiledOnce) {
    // "^Linux \(" opens a group it never closes, so it does not compile; two identifications with
    // the same text log the skip only once.
    setEntry("identity", "linux-x86_64=^Linux \\(\nlinux=^Linux");
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::unique_ptr<InstallHost> host = identify(localName().chars());
        ASSERT_TRUE(host);
        EXPECT_EQ("linux", text(host->type));
    }
    EXPECT_EQ(1, loggedCount("identity line skipped, its expression does not compile"))
        << logText();
    EXPECT_TRUE(logged("linux-x86_64=^Linux \\(")) << logText();

    // A changed entry is compiled afresh.
    setEntry("identity", "other=^Linux \\(\nlinux2=^Linux");
    // The new text is compiled again, so its own broken line adds the second skip message and
    // "linux2" wins.
    std::unique_ptr<InstallHost> host = identify(localName().chars());
    ASSERT_TRUE(host);
    EXPECT_EQ("linux2", text(host->type));
    EXPECT_EQ(2, loggedCount("identity line skipped, its expression does not compile"));

    // Nothing else matches: message 95, as for any unknown platform.
    setEntry("identity", "broken=\\(Linux");
    // With its only line broken, no line can match, and the result is the same failure as for an
    // unknown platform.
    EXPECT_FALSE(identify(localName().chars()));
    EXPECT_TRUE(failed("could not be classified as a supported architecture."));
}

TEST_F(HostIdentityTest, UnknownPlatformIsMessage95) {
    // A table whose only line matches a different system leaves the local host unclassified; the
    // failure text names the host.
    setEntry("identity", "solaris2=^SunOS");
    EXPECT_FALSE(identify(localName().chars()));
    EXPECT_TRUE(logged("Can't id host " + text(localName()) + "!!!"));
    EXPECT_TRUE(failed("could not be classified as a supported architecture."));
    EXPECT_TRUE(failed(" Host " + text(localName()) + ":"));
}

TEST_F(HostIdentityTest, DefaultAccessFollowsTheRootPasswordAtEachUse) {
    // access() and password() are worked out at each call from argInfo.rootPassword: with none set
    // the default host is trusted with an empty password, even though "own" was passed; once
    // "rootpw" is set it uses root password access with that password, while the host built as
    // trusted stays unchanged.
    InstallHost byDefault("h", "linux", "own", ACCESS_DEFAULT);
    InstallHost trusted("h", "linux", "", ACCESS_TRUSTED_HOST);
    EXPECT_EQ(ACCESS_TRUSTED_HOST, byDefault.access());
    EXPECT_EQ("", text(byDefault.password()));
    argInfo.rootPassword = "rootpw";
    EXPECT_EQ(ACCESS_ROOT_PASSWORD, byDefault.access());
    EXPECT_EQ("rootpw", text(byDefault.password()));
    EXPECT_EQ(ACCESS_TRUSTED_HOST, trusted.access());
    EXPECT_EQ("", text(trusted.password()));
}

TEST_F(HostIdentityTest, StatesBeyondTheListAreUnknown) {
    // Reading past the end gives FS_UNKNOWN; setState on index 5 grows the list to 6, filling
    // indexes 0 to 4 with FS_UNKNOWN, and a later set within the list keeps its length.
    InstallHost host("h", "linux", "", ACCESS_DEFAULT);
    EXPECT_EQ(FS_UNKNOWN, host.getState(InstallType(3)));
    host.setState(InstallType(5), FS_PUSH);
    ASSERT_EQ(6, host.states.length());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(FS_UNKNOWN, host.states[i]);
    EXPECT_EQ(FS_PUSH, host.getState(InstallType(5)));
    host.setState(InstallType(2), FS_INSTALLED);
    EXPECT_EQ(6, host.states.length());
    EXPECT_EQ(FS_INSTALLED, host.getState(InstallType(2)));
}

TEST_F(HostIdentityTest, CheckPath) {
    // An empty path fails quietly; a relative path, or a drive path on a linux host, fails with a
    // message quoting the path in `...'; a drive path is accepted for "w32-ix86", and a drive-less
    // one is refused there.
    InstallType bin(Str("BIN"));
    struct Case {
        const char *hostType, *path;
        int want;
        bool message96;
    } cases[] = {
        {"linux", "/usr/bin", 1, false},  {"linux", "", 0, false},
        {"linux", "usr/bin", 0, true},    {"w32-ix86", "C:\\kestal", 1, false},
        {"linux", "C:\\kestal", 0, true}, {"w32-ix86", "kestal", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hostType) + " " + c.path);
        // Failures are cleared before each case so failed() sees only this case's message.
        hostFailures.failures = Array<HostFailure>();
        InstallHost host("h", c.hostType, "", ACCESS_DEFAULT);
        EXPECT_EQ(c.want, host.checkPath(c.path, bin));
        EXPECT_EQ(c.message96, failed("does not start with an '/'"));
        if (c.message96) {
            EXPECT_TRUE(failed(std::string("`") + c.path + "'"));
        }
    }
    InstallHost pc("h", "linux", "", ACCESS_DEFAULT);
    // With pcComponent set, a relative path is accepted on a linux host.
    pc.pcComponent = 1;
    EXPECT_EQ(1, pc.checkPath("relative", bin));
}

TEST_F(HostIdentityTest, LocalNameMatchesExactlyAndCaseCounts) {
    std::string local = text(localName());
    EXPECT_EQ(1, isLocal(local.c_str()));
    // isLocal compares exactly, so the upper-cased name must not match; the check is skipped when
    // upper-casing changes nothing, as for a name without letters.
    std::string upper = local;
    for (char& ch : upper)
        ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    if (upper != local) {
        EXPECT_EQ(0, isLocal(upper.c_str()));
    }
    EXPECT_EQ(0, isLocal("127.0.0.2"));
    EXPECT_EQ(0, isLocal(""));
}

} // namespace
