// Tests of pushing file packages to real remote hosts over rsh (scripts/testhosts): the engine
// copied once per host into a private directory and removed with it at clean-up, the three
// places the media can be, failed pushes on a remote target, and a media host whose files this
// machine does not see (the bundle's engine fetched from there).
#include "EngineKeeper.h"
#include "PushFixture.h"
#include "TestHosts.h"

#include "install/HostFailure.h"
#include "install/RunningCommands.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace pushtest;

namespace {

class RemotePushTest : public PushTest {
protected:
    const std::string& hostA() { return testhosts::settings().names.at(0); }
    const std::string& hostB() { return testhosts::settings().names.at(1); }

    // The scratch media copied into host's private directory, there only; its path there.
    std::string mediaOnlyOn(const std::string& host) {
        const std::string& privateDir = testhosts::settings().privateDir;
        EXPECT_FALSE(privateDir.empty()) << "scripts/testhosts gives no private directory";
        std::string there = privateDir + "/media-" + std::to_string(getpid());
        EXPECT_TRUE(testhosts::copyToHost(host, media_, there));
        EXPECT_FALSE(exists(there)) << "seen from this machine";
        EXPECT_EQ(1, argInfo.media.reset(Str(host.c_str()), Str(there.c_str()), Str(),
                                         pushtest::kArch, PHASE_SERVER));
        return there;
    }

    // The local directory that the log says an engine was fetched into, or "".
    std::string fetchedDirectory() {
        std::string log = logText();
        size_t at = log.find("Fetched the engine ");
        if (at == std::string::npos)
            return "";
        at = log.find(" into ", at);
        size_t end = log.find(" (", at);
        return log.substr(at + 6, end - at - 6);
    }

    // The engine copies queued for removal on host.
    std::vector<std::string> queuedEngineRemovals(const std::string& host) {
        std::vector<std::string> paths;
        for (int i = 0; i < hostGroups.ops.length(); ++i) {
            const InstallOperation& op = hostGroups.ops[i];
            if (op.op != OP_RM_FILE || str(op.host) != host)
                continue;
            for (int j = 0; j < op.files.length(); ++j)
                paths.push_back(str(op.files[j]));
        }
        return paths;
    }
};

TEST_F(RemotePushTest, EngineCopiedOnceAndRemovedWithItsDirectory) {
    TESTHOSTS_REQUIRE();
    makePackage(1, {{"bin/tool", "tool\n"}});
    makePackage(2, {{"lib/data", "data\n"}});
    std::string first = makeTarget("first"), second = makeTarget("second");
    InstallHost* host = addHost(hostA());

    EXPECT_EQ(1, host->pushFilePack(pushOp(1, first)));
    EXPECT_EQ(1, host->pushFilePack(pushOp(2, second)));

    EXPECT_EQ("tool\n", readAll(first + "/bin/tool"));
    EXPECT_EQ("data\n", readAll(second + "/lib/data"));
    EXPECT_EQ("PUSHED:" + hostA() + ":PUSHBIN\n", readAll(markerPath(second)));
    EXPECT_EQ(2, registrations(hostA()));
    EXPECT_EQ(1, loggedCount("[getting ready to distribute...]")) << "copied once";
    EXPECT_TRUE(showed("ready.\n "));
    EXPECT_TRUE(logged("/fpdrive' -u -;")) << "local media streamed in";

    std::vector<std::string> removals = queuedEngineRemovals(hostA());
    ASSERT_EQ(1u, removals.size()) << "removal queued once";
    const std::string& engine = removals[0];
    const std::string suffix = std::string("/bin/") + kArch + "/fpdrive";
    ASSERT_GT(engine.size(), suffix.size());
    ASSERT_EQ(suffix, engine.substr(engine.size() - suffix.size()));
    std::string directory = engine.substr(0, engine.size() - suffix.size());
    EXPECT_EQ(0u, directory.find("/tmp/fpdrive.")) << directory;
    struct stat st;
    ASSERT_EQ(0, stat(directory.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777) << "private directory";
    EXPECT_EQ(0, access(engine.c_str(), X_OK));

    CleanUp();
    EXPECT_FALSE(exists(engine));
    EXPECT_FALSE(exists(directory)) << "the private directory goes with the engine";
    EXPECT_EQ(0, hostGroups.entries.length());
    EXPECT_EQ(0, hostGroups.ops.length());
}

TEST_F(RemotePushTest, MediaOnOneHostPushedToAnother) {
    TESTHOSTS_REQUIRE();
    makePackage(1, {{"relayed", "through the media host\n"}});
    setMedia(hostA());
    std::string target = makeTarget("target");
    InstallHost* host = addHost(hostB());
    EXPECT_EQ(1, host->pushFilePack(pushOp(1, target)));
    EXPECT_EQ("through the media host\n", readAll(target + "/relayed"));
    EXPECT_TRUE(logged("/fpdrive' -u -;")) << logText();
    EXPECT_TRUE(exists(markerPath(target)));
    EXPECT_EQ(1, registrations(hostB()));
}

TEST_F(RemotePushTest, MediaHostIsTheTarget) {
    TESTHOSTS_REQUIRE();
    makePackage(1, {{"direct", "read by the engine\n"}});
    setMedia(hostA());
    std::string target = makeTarget("target");
    InstallHost* host = addHost(hostA());
    EXPECT_EQ(1, host->pushFilePack(pushOp(1, target)));
    EXPECT_EQ("read by the engine\n", readAll(target + "/direct"));
    EXPECT_TRUE(logged("optimized.  Remote media is same as push target."));
    EXPECT_TRUE(logged("/fpdrive' -u " + q(image(1)) + ";")) << logText();
}

TEST_F(RemotePushTest, FailedCopyIsTriedAgainAtTheNextPush) {
    TESTHOSTS_REQUIRE();
    makePackage(1, {{"f", "x\n"}});
    std::string target = makeTarget("target");
    InstallHost* host = addHost(hostA());
    argInfo.config.define("generic", "TmpDir", Str((root_ + "/no-such-dir").c_str()));

    EXPECT_EQ(0, host->pushFilePack(pushOp(1, target)));
    EXPECT_EQ(0, host->engineThere);
    EXPECT_TRUE(showed("failed: the engine could not be copied to " + hostA())) << shownText();
    EXPECT_FALSE(exists(target + "/f"));
    EXPECT_FALSE(exists(markerPath(target)));
    EXPECT_EQ(0, registrations(hostA()));

    argInfo.config.define("generic", "TmpDir", "/tmp");
    EXPECT_EQ(1, host->pushFilePack(pushOp(1, target)));
    EXPECT_EQ(1, host->engineThere);
    EXPECT_EQ(2, loggedCount("[getting ready to distribute...]"));
}

TEST_F(RemotePushTest, FailedRemotePushes) {
    TESTHOSTS_REQUIRE();
    struct Case {
        const char* why;
        const char* script;
        bool truncated;
        bool enterableTarget;
        const char* reason;
    } cases[] = {
        {"package cut short", "", true, true, "fatal error (exit status 1)"},
        {"engine killed", kKillTheEngine, false, true, "the engine was killed by signal 9"},
        {"target directory cannot be entered", "", false, false, "cannot be entered"},
    };
    InstallHost* host = addHost(hostA());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        shown.clear();
        makePackage(1, {{"f", "x\n"}}, scriptText(c.script));
        if (c.truncated)
            truncatePackage(1);
        std::string name = "t" + std::to_string(&c - cases);
        std::string target = root_ + "/" + name;
        if (c.enterableTarget)
            makeTarget(name);
        EXPECT_EQ(0, host->pushFilePack(pushOp(1, target)));
        EXPECT_FALSE(exists(markerPath(target)));
        EXPECT_EQ(0, registrations(hostA()));
        EXPECT_TRUE(showed("failed: ")) << shownText();
        EXPECT_TRUE(showed(c.reason)) << shownText();
        EXPECT_FALSE(showed("completed")) << shownText();
        if (c.script == std::string(kKillTheEngine))
            expectKilledEngineLeftNothing();
    }
}

// The ways to reach a target: this machine, and a test host over rsh and another over rexec,
// the target in the host's private directory so that only what travels through the service
// arrives there.
struct Transport {
    const char* name;
    AccessMethod access;
    int testHost; // which of the test hosts; -1 for this machine
};
const Transport kTransports[] = {
    {"local", ACCESS_DEFAULT, -1},
    {"rsh", ACCESS_TRUSTED_HOST, 0},
    {"rexec", ACCESS_ROOT_PASSWORD, 1},
};

class TransportPushTest : public RemotePushTest {
protected:
    // The target host of transport, added to the run's host group.
    InstallHost* hostFor(const Transport& transport) {
        if (transport.testHost < 0)
            return addHost(str(localName()));
        const std::string& name = testhosts::settings().names.at(transport.testHost);
        InstallHost* host =
            new InstallHost(Str(name.c_str()), pushtest::kArch,
                            testhosts::settings().password.c_str(), transport.access);
        hostGroups.addHost(host);
        return host;
    }
    // A fresh target directory on host; removed with the test's scratch directory or, on a
    // test host, at the end of the test.
    std::string targetOn(const InstallHost& host, const std::string& name) {
        if (isLocal(host.name))
            return makeTarget(name);
        std::string target =
            testhosts::settings().privateDir + "/push-" + std::to_string(getpid()) + "-" + name;
        EXPECT_TRUE(testhosts::onHost(str(host.name), "mkdir -p " + q(target)).ok);
        remoteTargets_.push_back({str(host.name), target});
        return target;
    }
    testhosts::HostRun readOn(const InstallHost& host, const std::string& path) {
        if (!isLocal(host.name))
            return testhosts::readOnHost(str(host.name), path);
        testhosts::HostRun run;
        run.ok = exists(path);
        run.out = readAll(path);
        return run;
    }
    void TearDown() override {
        for (const auto& target : remoteTargets_)
            testhosts::onHost(target.first, "rm -rf " + q(target.second));
        RemotePushTest::TearDown();
    }

    std::vector<std::pair<std::string, std::string>> remoteTargets_; // host, directory
};

// A package followed by far more zero padding than the engine looks at: the engine ends with
// input left unread, and the push is complete all the same on every transport. Whether an
// answer is lost when a remote shell ends with its input unread depends on timing, so every
// transport gets several attempts.
TEST_F(TransportPushTest, PaddingTheEngineLeavesUnreadPushesAlikeOnEveryTransport) {
    TESTHOSTS_REQUIRE();
    ASSERT_FALSE(testhosts::settings().privateDir.empty());
    const int kAttempts = 5;
    makePackage(1, {{"padded", "after the archive come 20 MB of zeros\n"}});
    ASSERT_EQ(0, sh("head -c 20000000 /dev/zero >> " + q(image(1))));
    for (const Transport& transport : kTransports) {
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            SCOPED_TRACE(std::string(transport.name) + " attempt " + std::to_string(attempt));
            shown.clear();
            installedLocations = Array<InstalledLocation>();
            InstallHost* host = hostFor(transport);
            std::string target = targetOn(*host, transport.name + std::to_string(attempt));

            EXPECT_EQ(1, host->pushFilePack(pushOp(1, target))) << shownText();

            EXPECT_TRUE(showed(" completed.\n\n")) << shownText();
            EXPECT_FALSE(showed("failed")) << shownText();
            EXPECT_EQ("after the archive come 20 MB of zeros\n",
                      readOn(*host, target + "/padded").out);
            testhosts::HostRun marker = readOn(*host, markerPath(target));
            EXPECT_TRUE(marker.ok);
            EXPECT_EQ("PUSHED:" + str(host->name) + ":PUSHBIN\n", marker.out);
            EXPECT_EQ(1, registrations(str(host->name)));
            CleanUp();
        }
    }
}

// An unpack whose answer never comes back (here its output goes nowhere after the engine ran)
// is a failed push: the marker files it wrote go again, and nothing is registered.
TEST_F(TransportPushTest, APushWhoseAnswerIsLostLeavesNoMarker) {
    TESTHOSTS_REQUIRE();
    ASSERT_FALSE(testhosts::settings().privateDir.empty());
    makePackage(1, {{"f", "x\n"}});
    setTypeEnv("exec >/dev/null");
    for (const Transport& transport : kTransports) {
        SCOPED_TRACE(transport.name);
        shown.clear();
        InstallHost* host = hostFor(transport);
        std::string target = targetOn(*host, transport.name);

        EXPECT_EQ(0, host->pushFilePack(pushOp(1, target)));

        EXPECT_TRUE(showed("failed: the unpack did not run to its end (no exit status came back)"))
            << shownText();
        EXPECT_EQ("x\n", readOn(*host, target + "/f").out) << "the engine ran";
        EXPECT_FALSE(readOn(*host, markerPath(target)).ok);
        EXPECT_EQ(0, registrations(str(host->name)));
    }
}

// A package on this machine that cannot be opened: a target elsewhere is never fed it, and
// this machine's own engine fails to open it. Either way nothing is unpacked, and the push
// fails without touching what an earlier push of that location left: its files and its marker
// stay.
TEST_F(TransportPushTest, APackageThatCannotBeOpenedKeepsTheEarlierMarker) {
    TESTHOSTS_REQUIRE();
    ASSERT_FALSE(testhosts::settings().privateDir.empty());
    const char* const spoilers[] = {"rm -f \"$0\"", "rm -f \"$0\" && mkdir \"$0\""};
    for (const Transport& transport : kTransports) {
        for (const char* const& spoil : spoilers) {
            SCOPED_TRACE(std::string(transport.name) + ": " + spoil);
            InstallHost* host = hostFor(transport);
            std::string target =
                targetOn(*host, transport.name + std::to_string(&spoil - spoilers));
            makePackage(1, {{"f", "earlier\n"}});
            ASSERT_EQ(1, host->pushFilePack(pushOp(1, target))) << shownText();
            const std::string earlier = readOn(*host, markerPath(target)).out;
            ASSERT_EQ("PUSHED:" + str(host->name) + ":PUSHBIN\n", earlier);
            ASSERT_EQ(0, sh("sh -c " + q(spoil) + " " + q(image(1))));
            shown.clear();
            installedLocations = Array<InstalledLocation>();

            EXPECT_EQ(0, host->pushFilePack(pushOp(1, target)));

            EXPECT_TRUE(showed(transport.testHost < 0
                                   ? "failed: the engine reported a fatal error"
                                   : "failed: the unpack could not be started with the package"))
                << shownText();
            testhosts::HostRun marker = readOn(*host, markerPath(target));
            EXPECT_TRUE(marker.ok) << "the earlier installation's marker was removed";
            EXPECT_EQ(earlier, marker.out);
            EXPECT_EQ("earlier\n", readOn(*host, target + "/f").out);
            EXPECT_EQ(0, registrations(str(host->name)));
            ASSERT_EQ(0, sh("rm -rf " + q(image(1))));
            CleanUp();
        }
    }
}

// The directory of the engine copy that a push's post-unpack script recorded (the script's
// parent is the engine), or "".
std::string recordedCopy(const std::string& recorded) {
    std::string engine = readAll(recorded);
    const std::string tail = std::string("/bin/") + kArch + "/fpdrive\n";
    if (engine.size() <= tail.size() ||
        engine.compare(engine.size() - tail.size(), tail.size(), tail))
        return "";
    return engine.substr(0, engine.size() - tail.size());
}

// A signal that ends the installer while a push runs on a host: the unpack is stopped there,
// and the engine's copy on that host goes with it.
TEST_F(TransportPushTest, ASignalDuringAnUnpackLeavesNoEngineCopyOnTheTarget) {
    TESTHOSTS_REQUIRE();
    Watchdog watchdog(600);
    argInfo.config.addData("generic CommandIdleTimeout\n600\n%%\ngeneric ConnectTimeout\n60\n%%\n");
    const std::string recorded = root_ + "/engine-copy";
    makePackage(1, {{"f", "x\n"}},
                "readlink /proc/$PPID/exe > " + q(recorded + ".new") + " && mv " +
                    q(recorded + ".new") + " " + q(recorded) + "\nsleep 120\n");
    for (const Transport& transport : {kTransports[1], kTransports[2]}) {
        for (int sig : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(transport.name) + " " + strsignal(sig));
            unlink(recorded.c_str());
            InstallHost* host = hostFor(transport);
            std::string target = targetOn(*host, transport.name + std::to_string(sig));
            pid_t installer = fork();
            if (installer == 0) {
                endCommandsOnSignals();
                host->pushFilePack(pushOp(1, target));
                _exit(0);
            }
            ASSERT_GT(installer, 0);
            for (int waited = 0; !exists(recorded) && waited < 6000; ++waited)
                usleep(50000);
            std::string copy = recordedCopy(recorded);
            // Before its keeper has left the unpack's group, a stop takes the keeper too.
            EXPECT_TRUE(enginekeeper::awaitRunningOnItsOwn(copy, 60));
            kill(installer, sig);
            int status = 0;
            ASSERT_EQ(installer, waitpid(installer, &status, 0));
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
            ASSERT_EQ(0u, copy.find("/tmp/fpdrive.")) << "the script did not record the engine";
            // The connections may close while the keeper is still removing the copy: give it a
            // moment.
            for (int waited = 0; exists(copy) && waited < 200; ++waited)
                usleep(50000);
            EXPECT_FALSE(exists(copy)) << copy << " stayed on " << str(host->name);
        }
    }
}

// An unpack stopped on a host (CommandIdleTimeout) may have taken the engine copy with it: the
// next push to that host makes a fresh copy and succeeds, and the clean-up removes both.
TEST_F(TransportPushTest, AStoppedUnpackIsFollowedByAFreshEngineCopy) {
    TESTHOSTS_REQUIRE();
    Watchdog watchdog(600);
    makePackage(1, {{"first", "x\n"}}, "sleep 120\n");
    makePackage(2, {{"second", "y\n"}});
    for (const Transport& transport : {kTransports[1], kTransports[2]}) {
        SCOPED_TRACE(transport.name);
        shown.clear();
        InstallHost* host = hostFor(transport);
        std::string target = targetOn(*host, transport.name);
        argInfo.config.addData("generic CommandIdleTimeout\n2\n%%\n");
        EXPECT_EQ(0, host->pushFilePack(pushOp(1, target)));
        EXPECT_TRUE(showed("and was stopped (setting CommandIdleTimeout)")) << shownText();
        EXPECT_EQ(0, host->engineThere);
        argInfo.config.addData("generic CommandIdleTimeout\n600\n%%\n");

        EXPECT_EQ(1, host->pushFilePack(pushOp(2, target))) << shownText();

        EXPECT_EQ("y\n", readOn(*host, target + "/second").out);
        std::vector<std::string> copies = queuedEngineRemovals(str(host->name));
        ASSERT_EQ(2u, copies.size()) << "a fresh copy for the second push";
        CleanUp();
        for (const std::string& copy : copies)
            EXPECT_FALSE(exists(copy.substr(0, copy.find("/bin/")))) << copy;
    }
}

TEST_F(RemotePushTest, UnreadableImageOnTheMediaHost) {
    TESTHOSTS_REQUIRE();
    setMedia(hostA());
    std::string target = makeTarget("target");
    InstallHost* host = addHost(hostB());
    EXPECT_EQ(0, host->pushFilePack(pushOp(9, target)));
    EXPECT_TRUE(showed("something went wrong reading the remote file " + image(9) +
                       ". trying to continue...\n"))
        << shownText();
    EXPECT_TRUE(showed("failed: the package " + image(9) + " cannot be read on " + hostA()));
    EXPECT_FALSE(exists(markerPath(target)));
    EXPECT_EQ(0, registrations(hostB()));
}

TEST_F(RemotePushTest, EngineFetchedFromAMediaHostWithItsOwnFiles) {
    TESTHOSTS_REQUIRE();
    makePackage(1, {{"fetched", "engine and package from the media host\n"}});
    std::string there = mediaOnlyOn(hostB());
    std::string local = makeTarget("local"), remote = makeTarget("remote");
    InstallHost* here = addHost(str(localName()));
    InstallHost* target = addHost(hostA());

    EXPECT_EQ(1, here->pushFilePack(pushOp(1, local))) << shownText();
    EXPECT_EQ(1, target->pushFilePack(pushOp(1, remote))) << shownText();

    EXPECT_EQ("engine and package from the media host\n", readAll(local + "/fetched"));
    EXPECT_EQ("engine and package from the media host\n", readAll(remote + "/fetched"));
    EXPECT_EQ(1, loggedCount("Fetched the engine " + there + "/install_bundle/bin/" + kArch +
                             "/fpdrive from " + hostB()))
        << "fetched once for both targets\n"
        << logText();
    std::string directory = fetchedDirectory();
    ASSERT_EQ(0u, directory.find("/tmp/fpdrive.")) << directory;
    struct stat st;
    ASSERT_EQ(0, stat(directory.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777) << "private directory";
    EXPECT_TRUE(logged(q(directory + "/bin/" + kArch + "/fpdrive") + " -u -;")) << logText();

    CleanUp();
    EXPECT_FALSE(exists(directory)) << "the fetched engine goes at clean-up";
}

TEST_F(RemotePushTest, EngineMissingOnTheMediaHost) {
    TESTHOSTS_REQUIRE();
    makePackage(1, {{"f", "x\n"}});
    std::string there = mediaOnlyOn(hostB());
    std::string engine = there + "/install_bundle/bin/" + kArch + "/fpdrive";
    ASSERT_TRUE(testhosts::onHost(hostB(), "chmod 644 " + q(engine)).ok);
    std::string target = makeTarget("target");
    InstallHost* here = addHost(str(localName()));

    EXPECT_EQ(0, here->pushFilePack(pushOp(1, target)));
    EXPECT_TRUE(showed("(" + hostB() + ":" + engine + ")")) << "message 136\n" << shownText();
    EXPECT_TRUE(showed("the engine " + hostB() + ":" + engine + " is missing or not executable"))
        << shownText();
    EXPECT_FALSE(exists(target + "/f"));
    EXPECT_EQ(0, registrations(str(localName())));
    EXPECT_EQ("", fetchedDirectory());
}

TEST_F(RemotePushTest, BundleOutsideTheMediaStaysOnThisMachine) {
    TESTHOSTS_REQUIRE();
    makePackage(1, {{"f", "local engine, remote package\n"}});
    std::string bundle = media_ + "/install_bundle";
    mediaOnlyOn(hostB());
    argInfo.config.define("generic", "InstallBundle", Str(bundle.c_str()));
    std::string target = makeTarget("target");
    InstallHost* here = addHost(str(localName()));

    EXPECT_EQ(1, here->pushFilePack(pushOp(1, target))) << shownText();
    EXPECT_EQ("local engine, remote package\n", readAll(target + "/f"));
    EXPECT_FALSE(logged("Fetched the engine")) << logText();
    EXPECT_TRUE(logged(q(bundleEngine()) + " -u -;")) << logText();
}

} // namespace

TESTHOSTS_MAIN()
