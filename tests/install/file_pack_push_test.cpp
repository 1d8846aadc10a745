// Tests of pushing file packages to the local host: the unpack, registration and marker, and
// every way a push fails without being reported, registered or marked as done.
#include "PushFixture.h"
#include "StartedSignals.h"
#include "TestEnvironment.h"

#include "install/CommandExecution.h"
#include "install/FilePackEngine.h"
#include "install/KeptOutput.h"
#include "install/RunningCommands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace pushtest;

namespace {

class FilePackPushTest : public PushTest {};

// Package 1 holds two files and is pushed into a fresh directory on the local host. Because the
// media host is also the target, the engine reads the image directly. A full success returns 1 and
// leaves the files, one marker and one installed-location row.
TEST_F(FilePackPushTest, LocalMediaIntoLocalDirectory) {
    makePackage(1, {{"bin/tool", "tool\n"}, {"README", "read me\n"}});
    std::string target = makeTarget("target");
    InstallHost* host = addHost(str(localName()));
    const std::string local = str(localName());

    // pushFilePack returns 1 only here and in EnvironmentPrefix; every failing or partly failing
    // push below returns 0.
    EXPECT_EQ(1, host->pushFilePack(pushOp(1, target)));

    EXPECT_EQ("tool\n", readAll(target + "/bin/tool"));
    EXPECT_EQ("read me\n", readAll(target + "/README"));
    // The marker holds the host name and the install type, each after a colon.
    EXPECT_EQ("PUSHED:" + local + ":PUSHBIN\n", readAll(markerPath(target)));
    ASSERT_EQ(1, installedLocations.length());
    const InstalledLocation& row = installedLocations[0];
    EXPECT_EQ(local, str(row.host));
    // The location column is compared with one trailing space after the target path.
    EXPECT_EQ(target + " ", str(row.location));
    EXPECT_EQ("PUSHBIN", str(row.type));
    EXPECT_EQ(kArch, str(row.arch));
    EXPECT_EQ(media_ + "/CFG/FILE1.CFG", str(row.description));
    EXPECT_EQ("installed", str(row.how));
    EXPECT_EQ(1, host->engineThere);
    // The media host is the target: the engine reads the image itself.
    EXPECT_TRUE(logged("optimized.  Remote media is same as push target."));
    // The engine gets `-u` and the image path, both quoted by q, and the command goes on after a
    // semicolon.
    EXPECT_TRUE(logged(q(bundleEngine()) + " -u " + q(image(1)) + ";")) << logText();
    EXPECT_TRUE(showed(" completed.\n\n"));
    EXPECT_FALSE(showed("FILEPACK_ENGINE_EXIT")) << "the trailer is taken off the output";
    EXPECT_EQ(0, doNotBlock) << "restored after the unpack";
}

// Each row sets up one way for a push to fail. The test then checks that the push returns 0,
// writes no marker, adds no row, shows the generic error header with the row's reason and detail,
// and never says "completed".
TEST_F(FilePackPushTest, FailedPushesAreNeitherRegisteredNorMarked) {
    struct Case {
        const char* why;
        bool fake;                  // the fake engine: ends the real one never has
        const char* scriptOrAction; // see PushTest::makePackage
        const char* engineMode;     // chmod of the bundle's engine; "" removes it
        bool enterableTarget;
        bool truncated;
        const char* reason;
        const char* detail; // from the engine's or the shell's error output
    } cases[] = {
        {"missing engine", false, "", "", true, false, "is missing or not executable", ""},
        {"engine not executable", false, "", "644", true, false, "is missing or not executable",
         ""},
        {"target directory cannot be entered", false, "", "755", false, false, "cannot be entered",
         "can't cd to"},
        {"package cut short", false, "", "755", true, true, "fatal error (exit status 1)",
         "the package is truncated"},
        {"engine killed", false, kKillTheEngine, "755", true, false,
         "the engine was killed by signal 9", ""},
        {"fatal marker, exit status 0", true, "fatal-exit0", "755", true, false,
         "fatal error (exit status 0)", "fake-fpdrive: bad member"},
        {"non-zero exit without a log", true, "exit3", "755", true, false,
         "the engine exited with status 3", ""},
    };
    // The fixture is not rebuilt between rows, so each row clears the shown text and the installed
    // rows and sets fake_ again before it builds its package.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        shown.clear();
        installedLocations = Array<InstalledLocation>();
        fake_ = c.fake;
        // scriptText turns the row's script or action into the package's script; the package is
        // rebuilt for each row.
        makePackage(1, {{"f", "x\n"}}, scriptText(c.scriptOrAction));
        if (c.truncated)
            truncatePackage(1);
        // A non-empty mode installs the chosen engine with that chmod mode; an empty one unlinks
        // the bundle's engine, and the ASSERT stops the test if that fails.
        if (*c.engineMode)
            installEngine(c.fake ? fakeEngine() : realEngine(), c.engineMode);
        else
            ASSERT_EQ(0, unlink(bundleEngine().c_str()));
        // The row's index names its target: the fifth row, "engine killed", gets t4. Each row
        // therefore pushes into a directory that no earlier row touched.
        std::string name = "t" + std::to_string(&c - cases);
        std::string target = root_ + "/" + name;
        // When the row says the target cannot be entered, the directory is never made, so the
        // command's change into it fails.
        if (c.enterableTarget)
            makeTarget(name);
        // The host is built directly instead of through addHost.
        InstallHost host(localName(), kArch, "", ACCESS_DEFAULT);

        EXPECT_EQ(0, host.pushFilePack(pushOp(1, target)));

        EXPECT_FALSE(exists(markerPath(target)));
        EXPECT_EQ(0, installedLocations.length());
        EXPECT_TRUE(showed("\nError: the push of FILE1.PKT (Push binaries) to " + str(localName()) +
                           " failed: "))
            << shownText();
        EXPECT_TRUE(showed(c.reason)) << shownText();
        EXPECT_TRUE(showed(c.detail)) << shownText();
        EXPECT_FALSE(showed("completed")) << shownText();
        // Only the row that kills the engine also checks that nothing was left behind.
        if (c.scriptOrAction == std::string(kKillTheEngine))
            expectKilledEngineLeftNothing();
    }
}

// Counts matches, overlapping ones included, because each search starts one past the last match:
// "aa" occurs twice in "aaa".
int occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// A fatal error from the engine must appear exactly once, together with the engine's account of
// removed files or the installer's note that it gave none. The generic "last few lines" tail must
// not be added, and the word "removed" must appear exactly once.
TEST_F(FilePackPushTest, AFatalErrorIsShownOnceWithWhatTheEngineRemoved) {
    struct Case {
        const char* why;
        bool fake;
        const char* action;
        std::vector<std::string> once; // each shown exactly once
    } cases[] = {
        {"the engine says what it removed and left",
         true,
         "fatal-cleanup",
         {"fake-fpdrive: f: No space left on device\n", "removed: f\n",
          "left: old (it was there before)\n"}},
        {"the engine does not say",
         true,
         "fatal",
         {"fake-fpdrive: bad member\n", "(the engine did not say which files it removed)\n"}},
        {"the project's engine", false, "", {"the package is truncated"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        shown.clear();
        fake_ = c.fake;
        // The engine is installed with installEngine's default mode, because this test needs it to
        // run.
        installEngine(c.fake ? fakeEngine() : realEngine());
        makePackage(1, {{"f", "x\n"}}, c.action);
        // The project's engine has no scripted fatal action, so a truncated package is what makes
        // it fail fatally.
        if (!c.fake)
            truncatePackage(1);
        InstallHost host(localName(), kArch, "", ACCESS_DEFAULT);
        EXPECT_EQ(0, host.pushFilePack(pushOp(1, makeTarget("t" + std::to_string(&c - cases)))));
        for (const std::string& line : c.once)
            EXPECT_EQ(1, occurrences(shownText(), line)) << line << " in:\n" << shownText();
        EXPECT_EQ(0, occurrences(shownText(), "Failure: the last few lines")) << shownText();
        // What was removed is said once: by the engine, or by the note that it did not say.
        EXPECT_EQ(1, occurrences(shownText(), "removed")) << shownText();
    }
}

// The engine runs after a change into the target: a bundle that is no full path (one that a
// reference gives after start-up made the configured ones absolute) would be looked for below
// the target, where whoever can write there can put a program.
TEST_F(FilePackPushTest, ABundleThatIsNoFullPathRunsNothing) {
    makePackage(1, {{"f", "x\n"}});
    std::string target = makeTarget("target");
    // The planted program sits where the engine would be looked for if the relative bundle
    // "bundle" were resolved below the target. That path matches engineInBundle's
    // bin/<arch>/fpdrive.
    std::string planted = target + "/bundle/bin/" + kArch + "/fpdrive";
    std::string ran = root_ + "/planted-engine-ran";
    ASSERT_EQ(0, sh("mkdir -p " + q(target + "/bundle/bin/" + kArch)));
    // If the planted program ever runs, it creates the `ran` file; the test checks that this file
    // is absent.
    writeAll(planted, "#!/bin/sh\ntouch " + q(ran) + "\n");
    ASSERT_EQ(0, chmod(planted.c_str(), 0755));
    // InstallBundle is given as a reference whose value is the relative "bundle", which is the
    // case the comment above describes.
    argInfo.config.define("generic", "PlantedBundle", "bundle");
    argInfo.config.define("generic", "InstallBundle", "@PlantedBundle@");
    InstallHost* host = addHost(str(localName()));

    EXPECT_EQ(0, host->pushFilePack(pushOp(1, target)));

    EXPECT_FALSE(exists(ran));
    EXPECT_TRUE(showed("failed: the install bundle `bundle' is not a full path")) << shownText();
    EXPECT_FALSE(showed("completed")) << shownText();
    EXPECT_FALSE(exists(markerPath(target)));
    EXPECT_EQ(0, installedLocations.length());
    // No command was logged, so the refusal happens before any command is started.
    EXPECT_EQ(0, loggedCount("executing following command #")) << "nothing was run";
}

// With the bundle's engine unlinked, the push fails before any command runs. The shown message
// comes from the message catalog and names the engine's full path.
TEST_F(FilePackPushTest, MissingEngineShowsTheCatalogMessage) {
    makePackage(1, {{"f", "x\n"}});
    ASSERT_EQ(0, unlink(bundleEngine().c_str()));
    InstallHost host(localName(), kArch, "", ACCESS_DEFAULT);
    EXPECT_EQ(0, host.pushFilePack(pushOp(1, makeTarget("target"))));
    EXPECT_TRUE(
        showed("something went wrong copying the distrubution binary\n (" + bundleEngine() + ")\n"))
        << shownText();
    EXPECT_EQ(0, loggedCount("executing following command #")) << "nothing was run";
}

// The post-unpack script writes to stderr and exits 1. Its error is shown and the push returns 0,
// yet the unpack still completes, the marker is written and the location is registered once.
TEST_F(FilePackPushTest, ScriptErrorsAreShownButThePushCounts) {
    makePackage(1, {{"f", "x\n"}}, "echo 'post: something odd' >&2\nexit 1\n");
    std::string target = makeTarget("target");
    InstallHost* host = addHost(str(localName()));
    EXPECT_EQ(0, host->pushFilePack(pushOp(1, target))) << "not a full success";
    EXPECT_TRUE(showed("\npost: something odd\n")) << shownText();
    EXPECT_TRUE(showed(" completed.\n\n"));
    EXPECT_TRUE(exists(markerPath(target)));
    EXPECT_EQ(1, registrations(str(localName())));
}

TEST_F(FilePackPushTest, AScriptWritingMegabytesShapedLikeTheLogDoesNotStopThePush) {
    // About 5 MB of blocks shaped like the engine's on the first script's error output, and a
    // second script after it.
    std::string tree = root_ + "/noisy";
    // `noisy` floods stderr, and `quiet`, packed after it, checks that later output still gets
    // through.
    std::string noisy = root_ + "/noisy.sh", quiet = root_ + "/quiet.sh";
    ASSERT_EQ(0, sh("mkdir -p " + q(tree) + " && echo x > " + q(tree + "/f")));
    // Each block is 40 bytes: "script stderr: [", a newline, "xx", a newline, "]", a newline,
    // "script complete: " and a newline. 120000 blocks make 4.8 MB.
    writeAll(noisy, "awk 'BEGIN { for (i = 0; i < 120000; i++) printf \"script stderr: [\\nxx\\n]"
                    "\\nscript complete: \\n\" }' >&2\n");
    writeAll(quiet, "echo 'last words' >&2\n");
    // The packer takes both scripts with -s, in this order, and packs the tree into image 1.
    ASSERT_EQ(0, sh(q(packer()) + " -o " + q(image(1)) + " -s " + q(noisy) + " -s " + q(quiet) +
                    " " + q(tree)));
    // The package's config file is written by hand here, because this package is built without
    // makePackage.
    writeAll(media_ + "/CFG/FILE1.CFG", "package: FILE1\n");
    std::string target = makeTarget("target");
    InstallHost* host = addHost(str(localName()));

    EXPECT_EQ(0, host->pushFilePack(pushOp(1, target))) << "the scripts wrote errors";

    EXPECT_TRUE(showed(" completed.\n\n"));
    EXPECT_TRUE(showed("last words\n"));
    EXPECT_TRUE(showed(" bytes left out here ...]\n"));
    // The shown text stays within kShownTextLimit, plus 4096 bytes of slack for the messages
    // around it.
    EXPECT_LT(shownText().size(), size_t(kShownTextLimit) + 4096);
    EXPECT_TRUE(exists(markerPath(target)));
    EXPECT_EQ(1, registrations(str(localName())));
}

// A post-unpack script that writes several times what is kept of a command's output, on either
// stream: the engine's verdict comes at the end, which is kept, so the push goes through and
// shows both ends of the output.
TEST_F(FilePackPushTest, AScriptFloodingEitherStreamDoesNotStopThePush) {
    // Five times the kept-output limit for one stream, so most of the flood cannot be kept.
    const std::string flood =
        "head -c " + std::to_string(5 * KeptOutput::kStreamLimit) + " /dev/zero | tr '\\0' x";
    InstallHost* host = addHost(str(localName()));
    // The empty suffix sends every command of the script to stdout, and " >&2" sends them all to
    // stderr.
    for (const char* stream : {"", " >&2"}) {
        SCOPED_TRACE(*stream ? "error" : "output");
        shown.clear();
        installedLocations = Array<InstalledLocation>();
        // The script writes "first", the flood, a bare echo that ends the run of x's, and "last".
        // Both ends therefore show up as "first\nxxx" and "xxx\nlast\n".
        makePackage(1, {{"f", "x\n"}},
                    "echo first" + std::string(stream) + "\n" + flood + stream + "\necho" + stream +
                        "\necho last" + stream + "\n");
        std::string target = makeTarget(*stream ? "error" : "output");

        // The result is not checked here; the assertions below test what was shown and installed.
        host->pushFilePack(pushOp(1, target));

        EXPECT_TRUE(showed(" completed.\n\n")) << shownText().substr(0, 200);
        EXPECT_TRUE(showed("first\nxxx"));
        EXPECT_TRUE(showed("xxx\nlast\n"));
        EXPECT_TRUE(showed(" bytes left out here ...]\n"));
        EXPECT_LT(shownText().size(), size_t(kShownTextLimit) + 4096);
        EXPECT_EQ("x\n", readAll(target + "/f"));
        EXPECT_TRUE(exists(markerPath(target)));
        EXPECT_EQ(1, registrations(str(localName())));
        // failuresText must be empty, so a flood on either stream records no failure.
        EXPECT_EQ("", failuresText());
    }
}

// The note in the middle of a flood's shown text counts every byte of it left out, also those
// that were never kept: the x's shown and the count together make the whole flood.
TEST_F(FilePackPushTest, TheNoteOfAFloodCountsEveryByteLeftOut) {
    // The same flood as above, kept in a number so that it can be compared with the note's count.
    const unsigned long long floodBytes = 5ull * KeptOutput::kStreamLimit;
    const std::string flood = "head -c " + std::to_string(floodBytes) + " /dev/zero | tr '\\0' x";
    InstallHost* host = addHost(str(localName()));
    for (const char* stream : {"", " >&2"}) {
        SCOPED_TRACE(*stream ? "error" : "output");
        shown.clear();
        makePackage(1, {{"f", "x\n"}},
                    "echo first" + std::string(stream) + "\n" + flood + stream + "\necho" + stream +
                        "\necho last" + stream + "\n");
        host->pushFilePack(pushOp(1, makeTarget(*stream ? "error" : "output")));

        const std::string text = shownText();
        size_t from = text.find("first\n");
        size_t to = text.find("\nlast\n");
        ASSERT_NE(std::string::npos, from) << text.substr(0, 200);
        ASSERT_NE(std::string::npos, to);
        // The part between "first\n" (6 bytes, hence the +6) and "\nlast\n" should hold only x's
        // and one note.
        std::string middle = text.substr(from + 6, to - from - 6);
        const std::string open = "\n[... ", close = " bytes left out here ...]\n";
        size_t note = middle.find(open);
        ASSERT_NE(std::string::npos, note);
        size_t end = middle.find(close, note);
        ASSERT_NE(std::string::npos, end);
        // stoull reads the leading digits after "[... " and stops at the space before "bytes".
        unsigned long long leftOut = std::stoull(middle.substr(note + open.size()));
        // Erasing the note with both of its delimiters should leave only x's.
        middle.erase(note, end + close.size() - note);
        EXPECT_EQ(std::string::npos, middle.find(open)) << "one note";
        EXPECT_EQ(std::string::npos, middle.find_first_not_of('x'));
        // The x's that were shown plus the note's count must add up to the whole flood, so no byte
        // is lost or counted twice.
        EXPECT_EQ(floodBytes, middle.size() + leftOut);
    }
}

TEST_F(FilePackPushTest, BootstrapAnnouncement) {
    // The fake engine's "bootstrap" action produces the announcement that the push turns into the
    // "Client connected" line.
    useFakeEngine();
    makePackage(1, {{"f", "x\n"}}, "bootstrap");
    std::string target = makeTarget("target");
    InstallHost* host = addHost(str(localName()));
    EXPECT_EQ(0, host->pushFilePack(pushOp(1, target)));
    EXPECT_TRUE(showed("\nClient connected, configuring..."));
    EXPECT_TRUE(logged("Bootstrap!client7\n"));
    EXPECT_TRUE(exists(markerPath(target)));
    EXPECT_EQ(1, registrations(str(localName())));
}

// A type's environment prefix goes into the logged command just before the change into the target.
// The post-unpack script records what KX was, or "unset", in kx-seen inside the target.
TEST_F(FilePackPushTest, EnvironmentPrefix) {
    struct Case {
        const char* env;
        const char* command; // how the logged command begins after the wrapper's "BEG_OF_STREAM;"
        const char* seen;    // KX as the engine's post-unpack script saw it
    } cases[] = {
        {"", "if cd ", "unset"},
        {"KX=one;export KX", "KX=one;export KX;if cd ", "one"},
        {"export KX;KX=two;", "export KX;KX=two;if cd ", "two"},
        {"KX=@TmpDir@;export KX", "KX=/tmp;export KX;if cd ", "/tmp"},
    };
    // The package is built once and pushed by every row; kx-seen lands in each row's own target.
    makePackage(1, {{"f", "x\n"}}, "printf '%s' \"${KX-unset}\" > kx-seen\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        // setTypeEnv sets the prefix for this row. In the last row, @TmpDir@ is expanded to /tmp
        // both in the command and in the value the script sees.
        setTypeEnv(c.env);
        InstallHost host(localName(), kArch, "", ACCESS_DEFAULT);
        std::string target = makeTarget("t" + std::to_string(&c - cases));
        EXPECT_EQ(1, host.pushFilePack(pushOp(1, target)));
        EXPECT_TRUE(logged(std::string("BEG_OF_STREAM;") + c.command));
        EXPECT_EQ(c.seen, readAll(target + "/kx-seen"));
    }
}

// A post-unpack script, run by the engine in a command of ours, starts its programs with the
// signal mask and the ignored signals that the installer had outside the hold around a command's
// start, and SIGXFSZ at its default (the engine ignores it for itself), with bash as /bin/sh,
// which hands on the mask it is given.
TEST_F(FilePackPushTest, AScriptStartsItsProgramsWithTheSignalsTheInstallerHad) {
    // REQUIRE_PREREQUISITE is given whether bash is missing as /bin/sh; the test needs bash as
    // /bin/sh.
    REQUIRE_PREREQUISITE(startedsignals::bashAsShMissing());
    makePackage(1, {{"f", "x\n"}}, std::string(startedsignals::kReport) + " > signals-seen\n");
    std::string target = makeTarget("target");
    // The body runs in the child of EXPECT_EXIT, so its changes to signal handling and to how
    // commands are started stay out of the test process. The child reports through its exit
    // status.
    auto body = [&] {
        using namespace startedsignals;
        startedWithBashAsSh();
        endCommandsOnSignals();
        InstallHost host(localName(), kArch, "", ACCESS_DEFAULT);
        host.pushFilePack(pushOp(1, target));
        // ownReport is compared with the report that the script's program wrote into the target.
        std::string own = ownReport();
        std::string seen = reportLines(readAll(target + "/signals-seen"));
        if (seen != own) {
            fprintf(stderr, "the script's program began with\n%sand not with\n%s", seen.c_str(),
                    own.c_str());
            // _exit ends the child at once; the mismatch went to stderr first.
            _exit(1);
        }
        _exit(0);
    };
    // The empty pattern accepts any stderr, so only an exit status of 0 passes.
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}

// Sets the phase and the ClientBundle setting, then checks which bundle installBundle picks and
// what it logs. In the server phase the setting is ignored and the bundle under media_ is used. In
// the client phase a set value wins, and an empty one falls back to /client_bundle.
TEST_F(FilePackPushTest, BundleOfThePhase) {
    struct Case {
        Phase phase;
        const char* clientBundle;
        const char* bundle;
        const char* logged;
    } cases[] = {
        {PHASE_SERVER, "/ignored", "", ""},
        {PHASE_CLIENT, "/cb", "/cb", "using client bundle override of /cb\n"},
        {PHASE_CLIENT, "", "/client_bundle",
         "no client bundle override, using dflt: /client_bundle\n"},
    };
    InstallHost host(localName(), kArch, "", ACCESS_DEFAULT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle);
        argInfo.phase = c.phase;
        argInfo.config.define("generic", "ClientBundle", c.clientBundle);
        // An empty expected bundle stands for the bundle under the media directory.
        std::string want = *c.bundle ? c.bundle : media_ + "/install_bundle";
        EXPECT_EQ(want, str(installBundle(host)));
        EXPECT_TRUE(logged(c.logged));
    }
    // The engine's path inside the bundle is relative and includes the architecture.
    EXPECT_EQ(std::string("bin/") + kArch + "/fpdrive", str(engineInBundle(host)));
}

// An operation with only its op code set is refused as a bad media entry, and no command is run.
TEST_F(FilePackPushTest, InvalidFilePackRunsNothing) {
    InstallHost host(localName(), kArch, "", ACCESS_DEFAULT);
    InstallOperation op;
    op.op = OP_DO_FILE_PACK;
    EXPECT_EQ(0, host.pushFilePack(op));
    EXPECT_TRUE(logged("bogus media packet push!"));
    EXPECT_TRUE(showed("Error: the definition of this entry on the media image is bad.\n"
                       "Command aborted."));
    EXPECT_EQ(0, loggedCount("executing following command #"));
}

TEST_F(FilePackPushTest, MediaWithoutHostObject) {
    makePackage(1, {{"f", "x\n"}});
    // Resets the media with a null host object, so the push cannot reach the media.
    argInfo.media.reset(Str(), Str(media_.c_str()), Str(), nullptr, PHASE_SERVER);
    InstallHost host(localName(), kArch, "", ACCESS_DEFAULT);
    std::string target = makeTarget("target");
    EXPECT_EQ(0, host.pushFilePack(pushOp(1, target)));
    EXPECT_TRUE(showed("failed: the media is not reachable")) << shownText();
    // The unpack never ran, so the package's file is absent from the target.
    EXPECT_FALSE(exists(target + "/f"));
    EXPECT_EQ(0, installedLocations.length());
}

TEST_F(FilePackPushTest, MarkerThatCannotBeWrittenIsReported) {
    makePackage(1, {{"f", "x\n"}});
    std::string target = makeTarget("target");
    // A regular file named .installed takes the place where the marker directory belongs.
    writeAll(target + "/.installed", "a file where the marker directory belongs\n");
    InstallHost* host = addHost(str(localName()));
    // The unpack and the registration still happen, but the failed marker makes the push return 0.
    EXPECT_EQ(0, host->pushFilePack(pushOp(1, target)));
    EXPECT_EQ("x\n", readAll(target + "/f"));
    EXPECT_EQ(1, registrations(str(localName()))) << "the package is there";
    // The same report is both shown and logged.
    std::string report = "Error: the marker file " + markerPath(target) +
                         " could not be written on " + str(localName());
    EXPECT_TRUE(showed(report)) << shownText();
    EXPECT_TRUE(logged(report));
}

// Two install types whose index lines name the same package in one directory, multiplexed into
// one push: after the unpack each has its own marker and row, and a second scout of the host
// finds both installed.
class MultiplexedPushTest : public FilePackPushTest {
protected:
    // Turns on Multiplex through the generic config and installs a platform index in which the two
    // types PUSHMAN and PUSHDOC both have fp lines. resetMultiplexSetting follows the config
    // change here, and again in TearDown.
    void SetUp() override {
        FilePackPushTest::SetUp();
        argInfo.host = localName();
        argInfo.config.addData("generic Multiplex\nyes\n%%\n");
        argInfo.platformIndex = OperationInfo("KRX:description:Multiplexed\n"
                                              "KRX:id:PUSHMAN:Manual pages:both::::\n"
                                              "KRX:id:PUSHDOC:Documents:both::::\n"
                                              "KRX:fp:PUSHMAN:generic::16:5\n"
                                              "KRX:fp:PUSHDOC:generic::16:5\n",
                                              Str("KRX"));
        resetMultiplexSetting();
    }
    // Undoes SetUp's index and host before the base fixture tears down.
    void TearDown() override {
        argInfo.platformIndex = OperationInfo();
        argInfo.host = "";
        resetMultiplexSetting();
        FilePackPushTest::TearDown();
    }

    // Builds an InstallType from the id that InstallType::id gives for the name.
    static InstallType type(const char* name) { return InstallType(InstallType::id(Str(name))); }

    // Plans a push of each type into target on host, as the scout's disk record gives it.
    void planPushes(InstallHost& host, const std::string& target) {
        // The record gives the host and target as both server and client, mounted on "/", with
        // 1000000 kbytes free.
        FileSystemInfo fsi;
        fsi.server = fsi.client = host.getName();
        fsi.serverPath = fsi.clientPath = Str(target.c_str());
        fsi.serverMountedOn = fsi.mountedOn = "/";
        fsi.kbytesFree = 1000000;
        for (const char* name : {"PUSHMAN", "PUSHDOC"}) {
            // Each type is given the target as its path before its push is planned.
            type(name).setPath(Str(target.c_str()));
            InstallOperation push;
            push.opDoFilePack(type(name), fsi, host.getType(), Str());
            // A fatal assertion in this void helper returns only from the helper, and the test
            // goes on to its own checks.
            ASSERT_EQ(OP_DO_FILE_PACK, push.op);
            // The second putOp is merged into the first push, as the logged "piggybacked" line and
            // the single op show.
            hostGroups.putOp(push);
        }
    }
};

TEST_F(MultiplexedPushTest, EveryTypeTheUnpackServesIsMarkedAndRegistered) {
    makePackage(5, {{"man1/x.1", "manual\n"}});
    std::string target = makeTarget("shared");
    InstallHost* host = addHost(str(localName()));
    const std::string local = str(localName());
    planPushes(*host, target);
    ASSERT_EQ(1, hostGroups.ops.length()) << "one push serves both types";
    EXPECT_TRUE(logged("piggybacked push to " + local + " onto push to " + local));

    // doToDo returns 1 when the one multiplexed push succeeds for both types.
    EXPECT_EQ(1, hostGroups.doToDo());

    EXPECT_EQ("manual\n", readAll(target + "/man1/x.1"));
    EXPECT_EQ(1, loggedCount("executing following command #")) << "one command unpacks and marks";
    EXPECT_EQ("PUSHED:" + local + ":PUSHMAN\n", readAll(target + "/.installed/KRX_PUSHMAN"));
    EXPECT_EQ("PUSHED:" + local + ":PUSHDOC\n", readAll(target + "/.installed/KRX_PUSHDOC"));
    ASSERT_EQ(2, installedLocations.length());
    // The rows come in the order in which the types were planned.
    EXPECT_EQ("PUSHMAN", str(installedLocations[0].type));
    EXPECT_EQ("PUSHDOC", str(installedLocations[1].type));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(local, str(installedLocations[i].host));
        EXPECT_EQ(target + " ", str(installedLocations[i].location));
        EXPECT_EQ(media_ + "/CFG/FILE5.CFG", str(installedLocations[i].description));
        EXPECT_EQ("installed", str(installedLocations[i].how));
    }

    // The second attempt: the scout finds both pushed, and nothing is planned for either.
    hostGroups.ops = Array<InstallOperation>();
    for (int e = 0; e < hostGroups.entries.length(); ++e)
        hostGroups.entries[e].opIndices = Array<int>();
    for (const char* name : {"PUSHMAN", "PUSHDOC"})
        InstallType::data[type(name).myId()].enable();
    // The first entry is given the result of a new scout of the host.
    hostGroups.entries[0].processScoutInfo(*host, host->scoutForInstall());
    std::ostringstream plan;
    // tellToDo writes the plan; both types are listed as already installed, and nothing is to be
    // pushed.
    hostGroups.tellToDo(plan);
    EXPECT_EQ("\nUnless you cancel, the following operations will be executed:\n"
              "   " +
                  local + " already has the Manual pages installed (from " + local +
                  ").\n"
                  "   " +
                  local + " already has the Documents installed (from " + local + ").\n",
              plan.str());
}

TEST_F(MultiplexedPushTest, AMarkerDirectoryThatIsALinkIsNeverWrittenThrough) {
    // The hostile package carries .installed as a link to a directory outside the target.
    std::string outside = makeTarget("outside");
    std::string source = root_ + "/hostile";
    ASSERT_EQ(0, sh("mkdir -p " + q(source) + " && echo x > " + q(source + "/f") + " && ln -s " +
                    q(outside) + " " + q(source + "/.installed")));
    ASSERT_EQ(0, sh(q(packer()) + " -o " + q(image(5)) + " " + q(source)));
    writeAll(media_ + "/CFG/FILE5.CFG", "package: FILE5\n");
    std::string target = makeTarget("target");
    InstallHost* host = addHost(str(localName()));
    planPushes(*host, target);

    int result = hostGroups.doToDo();

    struct stat st;
    // After the unpack, lstat tells whether target/.installed is a link. If it is not, a link is
    // planted by hand, so the check on writing through it runs either way.
    if (lstat((target + "/.installed").c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        // The engine refused the link: plant one as a package would have, and push again.
        ASSERT_EQ(0, sh("rm -rf " + q(target + "/.installed") + " && ln -s " + q(outside) + " " +
                        q(target + "/.installed")));
        // The first push's rows and shown text are cleared, so only the second push is checked.
        installedLocations = Array<InstalledLocation>();
        shown.clear();
        result = hostGroups.doToDo();
    }
    // A push that cannot write one of its markers counts as a failure.
    EXPECT_EQ(0, result) << "a portion without its marker is not a success";
    EXPECT_EQ("", readAll(outside + "/KRX_PUSHMAN"));
    EXPECT_FALSE(exists(outside + "/KRX_PUSHMAN"));
    EXPECT_FALSE(exists(outside + "/KRX_PUSHDOC"));
    // The PUSHMAN marker is refused because .installed is a link; nothing appears outside the
    // target.
    EXPECT_TRUE(showed("Error: the marker file " + target +
                       "/.installed/KRX_PUSHMAN could not be "
                       "written on " +
                       str(localName()) +
                       " (.installed is a symbolic link; nothing is written through it)"))
        << shownText();
}

// One marker name is held by a link to a file outside the target, and the other by a directory.
// The link is replaced by a real marker and the file it pointed to is left unchanged. The
// directory makes the PUSHDOC marker fail, so doToDo returns 0.
TEST_F(MultiplexedPushTest, AMarkerNameHeldByALinkOrADirectory) {
    std::string outside = makeTarget("outside");
    writeAll(outside + "/victim", "untouched\n");
    makePackage(5, {{"f", "x\n"}});
    std::string target = makeTarget("target");
    // Both obstacles are made inside .installed before the push.
    ASSERT_EQ(0, sh("mkdir -p " + q(target + "/.installed/KRX_PUSHDOC") + " && ln -s " +
                    q(outside + "/victim") + " " + q(target + "/.installed/KRX_PUSHMAN")));
    InstallHost* host = addHost(str(localName()));
    planPushes(*host, target);

    EXPECT_EQ(0, hostGroups.doToDo());

    // The victim keeps its content, so the marker was not written through the link.
    EXPECT_EQ("untouched\n", readAll(outside + "/victim")) << "the link is replaced, not followed";
    EXPECT_EQ("PUSHED:" + str(localName()) + ":PUSHMAN\n",
              readAll(target + "/.installed/KRX_PUSHMAN"));
    EXPECT_TRUE(showed("Error: the marker file " + target +
                       "/.installed/KRX_PUSHDOC could not be "
                       "written"))
        << shownText();
}

} // namespace
