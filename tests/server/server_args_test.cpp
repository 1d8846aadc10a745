// server_args_test.cpp: the check step's argument parser (zevGetArgs) and its usage text, run
// in process on the sample media.
#include "install/Args.h"
#include "install/ConfigData.h"
#include "install/HostIdentity.h"
#include "install/InstallType.h"
#include "server/ServerCheck.h"

#include <gtest/gtest.h>

#include "../WorkingDirectory.h"
#include "../install/LogCapture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kSample = std::string(SVRINST_SOURCE_DIR) + "/media/sample";
const std::string kLinuxCfg = std::string(SVRINST_SOURCE_DIR) + "/config/linux.cfg";

// Copies exactly length() characters from chars(), so the result does not depend on a terminating
// NUL, and an empty Str gives "".
std::string str(const Str& s) {
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

// The exact text that serverCliUsage writes to standard error. ParserExits compares the end of
// each captured error against it, so any change to the program's usage text must be copied here
// character for character.
const char kCliUsage[] =
    "Usage: svrinst_cli -c <cdrom-path> [<optional-flags>] [<optional-variables>]\n"
    " <optional-flags>:\n"
    "    -a <server-name>\n"
    "    -I you will be prompted for an installation password.  This password \n"
    "       would then need to be given when installing clients.\n"
    "    -i <install-index-file>\n"
    "    -P  you will be prompted for root's password\n"
    "    -z <variable-file>\n"
    "    -Z <variable-entry>\n"
    " <optional-variables>: take the form: <variable id from index file>=<value>\n"
    "    BIN=<binaries-directory>\n"
    "    LIB=<libraries-directory>\n"
    "    ZEVDB=<server-database-directory>\n"
    "    MAN=<man-page-directory>\n"
    "    APPD=<X11-app-defaults-directory>\n"
    "    CAT=<message-catalog-directory>\n"
    "    RN=<region-name>\n"
    "\n"
    "\n";

// Calls zevGetArgs with a vector built from words (entry 0 the dialog's title).
int getArgs(std::vector<std::string> words) {
    // argv points into the by-value copy `words`, which lives until zevGetArgs returns. The
    // trailing nullptr makes argv[argc] null as in main, and the count leaves it out: {"cli",
    // "-a", "beta"} gives argc 3 and a vector of four entries.
    std::vector<char*> argv;
    // &w[0] gives a writable char* because words is a non-const copy, so the parser never receives
    // a pointer into a string literal.
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    return zevGetArgs(static_cast<int>(words.size()), argv.data());
}

// A run after start-up on the sample media: media and platform index set.
class ServerArgsTest : public ::testing::Test {
protected:
    // argInfo is global and outlives each test, so every test starts from the same state: a fresh
    // configuration with linux.cfg added, an empty host, the sample media at PHASE_NONE and the
    // KRX platform index. An ASSERT here ends the test before its body runs.
    void SetUp() override {
        argInfo.config = Configuration(config_data);
        // addFile reports a successful read as 1.
        ASSERT_EQ(1, argInfo.config.addFile(Str(kLinuxCfg.c_str())));
        argInfo.host = "";
        argInfo.media.reset(Str(kSample.c_str()), PHASE_NONE);
        // Without a valid platform index the parser exits with "no valid index file found" (see
        // ParserExits), so every other test depends on this index being valid.
        argInfo.platformIndex = OperationInfo(Str("KRX"));
        ASSERT_TRUE(argInfo.platformIndex.IsValid());
    }

    // Holds the debug log text written during the test, which the tests search for lines that must
    // or must not appear.
    LogCapture log_;
};

TEST_F(ServerArgsTest, DialogVectorSetsThePhaseTheServerAndTheValues) {
    // Set to 1 beforehand, so the later expectation of 0 shows that the dialog vector itself
    // clears noConfirm.
    argInfo.phase = PHASE_NONE;
    argInfo.noConfirm = 1;
    EXPECT_EQ(1, getArgs({"/usr/bin/Kestal Server Install", "ZEV_NAME=alpha", "BIN=/srv/kestal/bin",
                          "@RN@=north", "@RP@=rootpw", "IP=installpw"}));
    EXPECT_EQ(PHASE_SERVER, argInfo.phase);
    EXPECT_EQ(5, argInfo.extraValue);
    EXPECT_EQ(0, argInfo.noConfirm);
    EXPECT_EQ("Kestal Server Install", str(argInfo.progname));
    EXPECT_EQ("alpha", str(argInfo.host));
    EXPECT_EQ("/srv/kestal/bin", str(InstallType(Str("BIN")).myPath()));
    EXPECT_EQ("north", str(argInfo.config.translate(nullptr, Str("@RN@"))));
    EXPECT_EQ("rootpw", str(argInfo.rootPassword));
    EXPECT_EQ("installpw", str(argInfo.installPassword));
    // Neither password value may appear anywhere in the debug log, even though both were parsed.
    EXPECT_EQ(std::string::npos, log_.text().find("rootpw"));
    EXPECT_EQ(std::string::npos, log_.text().find("installpw"));
}

TEST_F(ServerArgsTest, OptionsBeforeThePairs) {
    // -Z takes configuration text inline: a "generic Extra" heading, the value "value", then the
    // "%%" terminator, which defines @Extra@. -a also defines @ZEV_NAME@, as the next expectations
    // show.
    EXPECT_EQ(1, getArgs({"cli", "-y", "-a", "beta", "-Z", "generic Extra\nvalue\n%%\n",
                          "ZEVDB=/srv/db"}));
    EXPECT_EQ(1, argInfo.noConfirm);
    EXPECT_EQ("beta", str(argInfo.host));
    EXPECT_EQ("beta", str(argInfo.config.translate(nullptr, Str("@ZEV_NAME@"))));
    EXPECT_EQ("value", str(argInfo.config.translate(nullptr, Str("@Extra@"))));
    EXPECT_EQ("/srv/db", str(InstallType(Str("ZEVDB")).myPath()));
}

TEST_F(ServerArgsTest, RelativeMediaIsMadeAbsoluteHereAndRefusedElsewhere) {
    WorkingDirectory source(SVRINST_SOURCE_DIR);
    ASSERT_TRUE(source.entered());
    EXPECT_EQ(1, getArgs({"cli", "-c", str(localName()) + ":media/sample"}));
    EXPECT_EQ(kSample, str(argInfo.media.path()));
    EXPECT_EXIT(getArgs({"cli", "-c", "127.0.0.9:media/sample"}), ::testing::ExitedWithCode(2),
                "Error: the media path `media/sample' on 127.0.0.9 is relative");
}

TEST_F(ServerArgsTest, AnUnreadableConfigurationFileKeepsTheConfiguration) {
    // A definition made before the call. It must survive a -z whose file cannot be read, while
    // getArgs still returns 1.
    argInfo.config.define("generic", "Kept", "yes");
    EXPECT_EQ(1, getArgs({"cli", "-z", "/nonexistent/config"}));
    EXPECT_EQ("yes", str(argInfo.config.translate(nullptr, Str("@Kept@"))));
}

TEST_F(ServerArgsTest, PrefixMovesAbsoluteLocationsOutsideIt) {
    struct Case {
        const char* prefix;
        const char* path;
        const char* want;
    };
    // The expected path for each prefix and path. A trailing "!" on the path marks it as forced
    // and is dropped from the result. A path that only begins with the prefix's characters, or a
    // relative path, is left as it is.
    const Case cases[] = {
        {"/opt/base!", "/usr/lib", "/opt/base/lib"},
        {"/opt/base", "/usr/lib", "/opt/base/usr/lib"},
        {"/opt/base", "/opt/base2/x", "/opt/base2/x"}, // begins with the prefix text
        {"/opt/base", "relative/x", "relative/x"},
        {"/opt/base", "/usr/lib!", "/opt/base/usr/lib"}, // stays forced
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " " + c.path);
        // Each case reuses the name PREFIXED, and setPath gives that location a new path before -p
        // is applied.
        InstallType type(Str("PREFIXED"));
        type.setPath(Str(c.path));
        // Recorded before the call, so the check after it shows that -p never changes whether the
        // location is forced.
        bool forced = type.forceInstall();
        getArgs({"cli", "-p", c.prefix});
        EXPECT_EQ(c.want, str(type.myPath()));
        EXPECT_EQ(forced, type.forceInstall() != 0);
    }
}

TEST_F(ServerArgsTest, DefaultsFillEmptyServerLocations) {
    // init reads the fields by position: name, label, role, then the options at index 4; the empty
    // entries are left blank.
    auto declare = [](const char* name, const char* role, const char* options) {
        InstallType type{Str(name)};
        const Str fields[] = {name, "label", role, "", options, "", ""};
        type.init(fields);
        return type;
    };
    InstallType clientOnly = declare("CLIENTONLY", "client", "default=/client/default");
    InstallType serverOnly = declare("SERVERONLY", "server", "default=/server/default");
    InstallType both = declare("BOTHROLES", "both", "default=/both/default");
    InstallType alreadySet = declare("ALREADYSET", "server", "default=/set/default");
    alreadySet.setPath(Str("/chosen"));
    // -d is expected to give the default only to server or both-role locations whose path is
    // empty: the client-only location stays empty, and /chosen is kept.
    getArgs({"cli", "-d"});
    EXPECT_EQ("", str(clientOnly.myPath()));
    EXPECT_EQ("/server/default", str(serverOnly.myPath()));
    EXPECT_EQ("/both/default", str(both.myPath()));
    EXPECT_EQ("/chosen", str(alreadySet.myPath()));
    EXPECT_NE(std::string::npos, log_.text().find("server set default for InstallType(SERVERONLY"));
}

struct Exit {
    // -1 stays when mkstemp fails or when the child does not exit normally.
    int status = -1;
    std::string err;
};

// Runs body in a child process whose standard error is captured; body is expected to exit.
template <typename Body> Exit runExiting(Body body) {
    char path[] = "/tmp/svrinst-args-err.XXXXXX";
    int fd = mkstemp(path);
    Exit result;
    if (fd < 0)
        return result;
    // Flushes every stdio stream before forking, so output still buffered in the parent is not
    // written a second time by the child.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        // The child's standard error now goes to the temporary file, which the parent reads by its
        // path once the child has ended.
        dup2(fd, 2);
        body();
        // Reached only when body returns instead of exiting. Status 99 then fails the expectation
        // of 2, and _exit skips the child's atexit handlers and stdio flushing.
        _exit(99);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // WEXITSTATUS is meaningful only after a normal exit; a killed child is reported as -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    result.err = text.str();
    close(fd);
    unlink(path);
    return result;
}

TEST(ServerCliUsageTest, PrintsTheTextAndExitsWithStatus2) {
    Exit e = runExiting([] { serverCliUsage(); });
    EXPECT_EQ(2, e.status);
    EXPECT_EQ(std::string(kCliUsage), e.err);
}

// Each case runs in a forked child, so both the exit and the changes the lambda makes to argInfo
// stay out of this process.
TEST_F(ServerArgsTest, ParserExits) {
    struct Case {
        const char* why;
        std::vector<std::string> args;
        bool noMedia;
        bool noIndex;
        std::string err; // getopt's own complaint comes first for an unknown option
    };
    const std::string usage = std::string(kCliUsage);
    const Case cases[] = {
        {"unknown option", {"cli", "-x"}, false, false, usage},
        {"index not valid, text after the colon",
         {"cli", "-i", "NOSUCH:extra"},
         false,
         false,
         "Error processing index file `NOSUCH' (extra).\n"},
        {"index not valid",
         {"cli", "-i", "NOSUCH"},
         false,
         false,
         "Error processing index file `NOSUCH' ().\n"},
        {"no media", {"cli", "BIN=/x"}, true, false, "Error: no cdrom path specified.\n" + usage},
        {"no valid platform index",
         {"cli"},
         false,
         true,
         "Error: no valid index file found in cdrom directory.\n" + usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Exit e = runExiting([&] {
            // A default-constructed Cdrom leaves no media path, which produces "no cdrom path
            // specified".
            if (c.noMedia)
                argInfo.media = Cdrom();
            if (c.noIndex) {
                // An invalid index together with a media directory that does not exist leaves
                // nothing for the parser to read an index from.
                argInfo.platformIndex = OperationInfo();
                argInfo.media.reset(Str("/nonexistent/media"), PHASE_NONE);
            }
            getArgs(c.args);
        });
        EXPECT_EQ(2, e.status);
        // Keeps substr from throwing out_of_range when the captured error is shorter than the
        // expected text.
        ASSERT_GE(e.err.size(), c.err.size()) << e.err;
        EXPECT_EQ(c.err, e.err.substr(e.err.size() - c.err.size()));
        // For an unknown option getopt writes its own complaint first, so only the end of the
        // error can be compared. Every other case must match the error exactly.
        if (std::string(c.why) != "unknown option") {
            EXPECT_EQ(c.err, e.err);
        }
    }
}

TEST_F(ServerArgsTest, UnknownOptionLineNamesTheLetter) {
    struct Case {
        const char* why;
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {"a letter it does not know", {"cli", "-x"}, "Unknown option was passed: x\n"},
        {"a known letter at the end without its value",
         {"cli", "-a"},
         "Unknown option was passed: a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Exit e = runExiting([&] {
            // Standard error already points at the capture file here, so the debug log's lines
            // land in e.err as well.
            dbFile.attachFd(dup(2)); // the debug log's lines join standard error
            getArgs(c.args);
        });
        EXPECT_EQ(2, e.status);
        EXPECT_NE(e.err.find(c.line), std::string::npos) << e.err;
        // The line must name the letter itself ("x" or "a"), never the "?" that getopt returns for
        // a bad option.
        EXPECT_EQ(e.err.find("passed: ?"), std::string::npos) << e.err;
    }
}

} // namespace
