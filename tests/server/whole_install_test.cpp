// whole_install_test.cpp: whole installations without the dialog, in one process: start-up on
// the build's sample media, then check, do and goodbye through the dialog's entry points to a
// local target twice (the second attempt finds everything installed), then to a test host with
// the media local, then with the media on another test host, to that host and to this machine.
// The real engine unpacks the sample packages; registration runs the stand-in tools that the
// binaries package carries.
//
// A test host's locations and a media put on a test host lie in that host's private directory,
// which this machine does not see: what is installed there is read back through the host, and
// a media there reaches the installer only through rsh.
#include "ArgVector.h"
#include "FreshStartUp.h"
#include "install/Args.h"
#include "install/HostFailure.h"
#include "install/HostGroup.h"
#include "install/HostIdentity.h"
#include "install/InstallType.h"
#include "install/InstalledLocations.h"
#include "install/Status.h"
#include "server/ServerInstall.h"
#include "server/ServerStartup.h"

#include <gtest/gtest.h>

#include "../WorkingDirectory.h"
#include "../install/ConfigTestSupport.h"
#include "../install/HostileEnvironment.h"
#include "../install/ProcessTable.h"
#include "../install/RenameRace.h"
#include "../install/TestHosts.h"
#include "../install/UntrustedLocations.h"
#include "RegistryReader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

TESTHOSTS_MAIN()

namespace {

const std::string kSource = SVRINST_SOURCE_DIR;
// The build's copy of the sample media, whose install bundle holds the engine.
const std::string kSample = std::string(SVRINST_BINARY_DIR) + "/media/sample";
const char kInstallPassword[] = "install-key-4711";

std::string str(const Str& s) {
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The files of this machine, or, with a host, those of that test host, read through it.
struct Files {
    std::string host;

    bool isFile(const std::string& path) const {
        if (host.empty())
            return ::isFile(path);
        return testhosts::onHost(host, "test -f " + str(shellQuote(path.c_str()))).ok;
    }
    std::string read(const std::string& path) const {
        return host.empty() ? slurp(path) : testhosts::readOnHost(host, path).out;
    }
};

// What each location type of the sample media installs (below its location), with its label.
struct Portion {
    const char* type;
    const char* label;
    const char* dir; // the location below the target root
    const char* file;
};
const Portion kPortions[] = {
    {"BIN", "Binaries", "bin", "bin/kestal-info"},
    {"LIB", "Libraries", "lib", "lib/libkestal.txt"},
    {"ZEVDB", "Server database", "db", "db/region.tmpl"},
    {"MAN", "Manual pages", "man", "man1/kestal-info.1"},
    {"APPD", "X11 app-defaults", "app-defaults", "Install"},
    {"CAT", "Message catalogs", "msg_cat", "C/kestal.cat"},
};

std::vector<std::string>& transcript() {
    static std::vector<std::string> lines;
    return lines;
}
int record(const char* text) {
    transcript().push_back(text);
    return 0;
}

struct Attempt {
    std::string plan;    // the check's text, as the dialog shows and saves it
    std::string closing; // the do step's closing text
    std::string transcript;
    std::string catalog;   // the platform index's catalog form during the do step
    std::string variables; // the configuration's text during the do step
};

// How many times needle stands in text.
int occurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// A memory file system (2 MB unless told otherwise) mounted on a new directory below the test's
// tree, in a mount namespace of this process's own (the mount goes with the process; the
// commands the installer starts see it), and unmounted again.
class SmallFilesystem {
public:
    explicit SmallFilesystem(const std::string& dir, unsigned long flags = 0,
                             const char* options = "size=2m,mode=0755")
        : dir_(dir) {
        if (mkdir(dir.c_str(), 0755) != 0)
            why_ = "cannot make " + dir;
        else if (unshare(CLONE_NEWNS) != 0)
            why_ = "cannot enter a mount namespace of its own (needs root)";
        else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            why_ = "cannot make the mounts private";
        else if (mount("svrinst-small", dir.c_str(), "tmpfs", flags, options) != 0)
            why_ = "cannot mount a tmpfs on " + dir;
        else
            mounted_ = true;
    }
    ~SmallFilesystem() {
        if (mounted_)
            umount2(dir_.c_str(), MNT_DETACH);
    }
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    std::string dir_;
    std::string why_;
    bool mounted_ = false;
};

class WholeInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousStatus_ = set_status_callback(&record);
        startUp(kSample);
        ASSERT_TRUE(isFile(kSample + "/install_bundle/bin/linux-x86_64/fpdrive"))
            << "build the project first: the build puts the engine into the install bundle";
    }

    // The program's start-up on a media, with more arguments after the usual ones, as a fresh
    // process makes it: no install types named by an earlier test (one that start-up refuses
    // among them), no locations that earlier tests installed.
    void startUp(const std::string& media, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {
            "svrinst_gui", "-Z", kSource + "/config/linux.cfg", "-Z", media + "/KRX.cfg",
            "-c",          media};
        args.insert(args.end(), more.begin(), more.end());
        freshStartUp(args);
    }

    // A copy of the build's sample media below the test's tree, its index with each line
    // that begins with the first text of an edit replaced by the second, and the lines of
    // added appended.
    std::string editedSample(const std::vector<std::pair<std::string, std::string>>& edits,
                             const std::vector<std::string>& added = {}) {
        const std::string media = tree_ / "media";
        EXPECT_EQ(0, std::system(("cp -a " + str(shellQuote(kSample.c_str())) + " " +
                                  str(shellQuote(media.c_str())))
                                     .c_str()));
        std::istringstream lines(slurp(media + "/KRX.IND"));
        std::string index;
        std::string line;
        while (std::getline(lines, line)) {
            for (const auto& edit : edits)
                if (line.rfind(edit.first, 0) == 0)
                    line = edit.second;
            index += line + "\n";
        }
        for (const std::string& extra : added)
            index += extra + "\n";
        std::ofstream(media + "/KRX.IND", std::ios::binary | std::ios::trunc) << index;
        return media;
    }
    void TearDown() override { set_status_callback(previousStatus_); }

    // The dialog's pairs for a server and a target root; extra goes in front (options).
    std::vector<std::string> pairs(const std::string& server, const std::string& root,
                                   std::vector<std::string> extra = {}) {
        std::vector<std::string> p = std::move(extra);
        for (const std::string& pair :
             {"ZEV_NAME=" + server, std::string("RN=kestal-region"), std::string("Port=94"),
              std::string("IP=") + kInstallPassword, std::string("CreatePaths=1")})
            p.push_back(pair);
        for (const Portion& portion : kPortions)
            p.push_back(std::string(portion.type) + "=" + root + "/" + portion.dir);
        return p;
    }

    // pairs() below /usr/local/kestal, with the Binaries at binaries instead.
    std::vector<std::string> pairsWithBinaries(const std::string& binaries) {
        std::vector<std::string> p = pairs(str(localName()), "/usr/local/kestal");
        for (std::string& pair : p) {
            if (pair.rfind("BIN=", 0) == 0)
                pair = "BIN=" + binaries;
        }
        return p;
    }

    // One attempt as the dialog makes it: check, do, goodbye.
    Attempt attempt(std::vector<std::string> vector) {
        Attempt a;
        transcript().clear();
        vector.insert(vector.begin(), "Kestal Server Install");
        ArgVector argv(vector);
        char* plan = nullptr;
        EXPECT_EQ(1, gui_zev_install_check(argv.count(), argv.argv(), &plan));
        a.plan = plan ? plan : "";
        std::free(plan);
        const char* closing = nullptr;
        EXPECT_EQ(1, gui_zev_install_doit(&closing));
        a.closing = closing ? closing : "";
        a.catalog = str(argInfo.platformIndex.catalog());
        a.variables = str(argInfo.config.dump());
        gui_zev_goodbye();
        EXPECT_EQ(0, hostGroups.entries.length());
        EXPECT_EQ(0, hostGroups.ops.length());
        EXPECT_EQ(0, hostFailures.failures.length());
        for (const std::string& line : transcript())
            a.transcript += line;
        return a;
    }

    // Files and markers of every portion below root.
    void expectInstalled(const std::string& root, const Files& files = Files()) {
        for (const Portion& p : kPortions) {
            SCOPED_TRACE(p.type);
            std::string location = root + "/" + p.dir;
            EXPECT_TRUE(files.isFile(location + "/" + p.file));
            EXPECT_TRUE(files.isFile(location + "/.installed/KRX_" + p.type));
        }
        for (const char* tool : {"nsfind", "objinvoke"})
            EXPECT_EQ(slurp(kSource + "/tools/" + tool), files.read(root + "/bin/bin/" + tool));
    }

    // What registration stored in the server database below root, against the attempt.
    void expectRegistered(const std::string& root, const Attempt& a, const std::string& server,
                          const std::string& media, int locations, const Files& files = Files()) {
        std::string registry = root + "/db/registry";
        if (!files.host.empty()) {
            registry = tree_ / "registry-of-host";
            std::ofstream(registry, std::ios::binary) << files.read(root + "/db/registry");
        }
        std::vector<RegistryCall> calls = readRegistry(registry);
        bool ok = false;
        EXPECT_EQ(std::vector<std::string>{"3.2.1"},
                  toolStrings(lastArgument(calls, "1.1.7", "_set_revision"), &ok));
        EXPECT_EQ("{0}", lastArgument(calls, "1.1.7", "_set_patches"));
        EXPECT_EQ((std::vector<std::string>{"linux-x86_64", server, media}),
                  toolStrings(lastArgument(calls, "1.1.7", "_set_media"), &ok));
        EXPECT_EQ(std::vector<std::string>{a.catalog},
                  toolStrings(lastArgument(calls, "1.1.7", "_set_catalog"), &ok));
        EXPECT_TRUE(ok);
        EXPECT_EQ(std::vector<std::string>{"\n" + a.variables + "\n"},
                  toolStrings(lastArgument(calls, "1.1.7", "_set_data"), &ok));
        EXPECT_TRUE(ok);
        std::vector<ToolToken> list =
            toolTokens(lastArgument(calls, "1.1.7", "_set_locations"), &ok);
        ASSERT_GE(list.size(), 2u);
        EXPECT_EQ((ToolToken{false, std::to_string(locations)}), list[1]);
        EXPECT_EQ(static_cast<size_t>(3 + locations * 8), list.size());
        std::vector<ToolToken> names = toolTokens(lastArgument(calls, "1.1.2", "set_values"), &ok);
        EXPECT_TRUE(ok);
        ASSERT_GE(names.size(), 6u);
        EXPECT_EQ((ToolToken{false, "1.1.7"}), names[4]);
        EXPECT_EQ((ToolToken{true, "Installation"}), names[5]);
    }

    // No password in the debug log, the plan (the status file's text) or the transcript.
    void expectNoPassword(const Attempt& a, const std::vector<std::string>& passwords) {
        std::string log = log_.text();
        for (const std::string& password : passwords) {
            SCOPED_TRACE(password);
            EXPECT_EQ(std::string::npos, log.find(password));
            EXPECT_EQ(std::string::npos, a.plan.find(password));
            EXPECT_EQ(std::string::npos, a.transcript.find(password));
        }
    }

    TempTree tree_;
    LogCapture log_;
    StatusCallback previousStatus_ = nullptr;
};

TEST_F(WholeInstallTest, LocalTargetTwiceThenTestHosts) {
    const std::string local = str(localName());
    const std::string localRoot = tree_ / "local";

    // A confirmation cancelled: goodbye right after the check. The next attempt identifies
    // and scouts the server afresh.
    transcript().clear();
    {
        std::vector<std::string> vector = pairs(local, localRoot);
        vector.insert(vector.begin(), "Kestal Server Install");
        ArgVector argv(vector);
        char* plan = nullptr;
        gui_zev_install_check(argv.count(), argv.argv(), &plan);
        std::free(plan);
        EXPECT_EQ(1, hostGroups.entries.length() > 0 ? 1 : 0);
        gui_zev_goodbye();
        EXPECT_EQ(0, hostGroups.entries.length());
    }

    Attempt first = attempt(pairs(local, localRoot));
    {
        SCOPED_TRACE("first local attempt");
        EXPECT_EQ(0u, first.plan.find("\n\nUnless you cancel, the following operations will be "
                                      "executed:\n"))
            << first.plan;
        for (const Portion& p : kPortions)
            EXPECT_NE(std::string::npos, first.plan.find(std::string(p.label) + " to:\n"))
                << p.label << "\n"
                << first.plan;
        EXPECT_EQ("\nCompleted.", first.closing) << first.transcript;
        EXPECT_NE(std::string::npos,
                  first.transcript.find("Registering installation information...finished.\n"))
            << first.transcript;
        expectInstalled(localRoot);
        expectRegistered(localRoot, first, local, kSample, 6);
        expectNoPassword(first, {kInstallPassword});
    }

    Attempt second = attempt(pairs(local, localRoot));
    {
        SCOPED_TRACE("second local attempt");
        for (const Portion& p : kPortions)
            EXPECT_NE(std::string::npos, second.plan.find("   " + local + " already has the " +
                                                          p.label + " installed"))
                << p.label << "\n"
                << second.plan;
        EXPECT_EQ(std::string::npos, second.plan.find("need to copy")) << second.plan;
        EXPECT_EQ("\nCompleted.", second.closing) << second.transcript;
        // The table of installed locations grows over the run.
        expectRegistered(localRoot, second, local, kSample, 12);
    }

    TESTHOSTS_REQUIRE();
    const testhosts::Settings& hosts = testhosts::settings();
    ASSERT_GE(hosts.names.size(), 2u);
    const std::string rootPassword = "@RP@=" + hosts.password;

    // A test host's locations in its private directory: only the host itself sees them.
    ASSERT_FALSE(hosts.privateDir.empty()) << "scripts/testhosts gives no private directory";
    const Files onHostA{hosts.names[0]};
    const std::string remoteRoot = hosts.privateDir + "/local-media";
    Attempt remote = attempt(pairs(hosts.names[0], remoteRoot, {}));
    {
        SCOPED_TRACE("test host, media local");
        EXPECT_EQ("\nCompleted.", remote.closing) << remote.plan << remote.transcript;
        expectInstalled(remoteRoot, onHostA);
        expectRegistered(remoteRoot, remote, hosts.names[0], kSample, 18, onHostA);
        EXPECT_FALSE(isFile(remoteRoot + "/bin/bin/kestal-info")) << "not on this machine";
    }

    // The media copied into the second host's private directory: neither this machine nor the
    // target sees it, so packages and engine can only come through that host.
    const std::string farMedia = hosts.privateDir + "/media";
    ASSERT_TRUE(testhosts::copyToHost(hosts.names[1], kSample, farMedia));
    ASSERT_TRUE(testhosts::readOnHost(hosts.names[1], farMedia + "/KRX.IND").ok);
    ASSERT_FALSE(isFile(farMedia + "/KRX.IND"));
    ASSERT_FALSE(onHostA.isFile(farMedia + "/KRX.IND"));
    const std::string mediaArgument = hosts.names[1] + ":" + farMedia;

    const std::string farRoot = hosts.privateDir + "/far-media";
    std::vector<std::string> far = pairs(hosts.names[0], farRoot, {"-c", mediaArgument});
    far.push_back(rootPassword);
    Attempt farToHost = attempt(far);
    {
        SCOPED_TRACE("test host, media on another test host");
        EXPECT_EQ(hosts.names[1], str(argInfo.media.host()));
        EXPECT_EQ("\nCompleted.", farToHost.closing) << farToHost.plan << farToHost.transcript;
        expectInstalled(farRoot, onHostA);
        expectRegistered(farRoot, farToHost, hosts.names[0], farMedia, 24, onHostA);
        expectNoPassword(farToHost, {kInstallPassword, hosts.password});
    }

    const std::string localFarRoot = tree_ / "local-far-media";
    std::vector<std::string> farToLocal = pairs(local, localFarRoot, {"-c", mediaArgument});
    farToLocal.push_back(rootPassword);
    Attempt farLocal = attempt(farToLocal);
    {
        SCOPED_TRACE("this machine, media on a test host");
        EXPECT_EQ("\nCompleted.", farLocal.closing) << farLocal.plan << farLocal.transcript;
        expectInstalled(localFarRoot);
        expectRegistered(localFarRoot, farLocal, local, farMedia, 30);
        expectNoPassword(farLocal, {kInstallPassword, hosts.password});
    }
}

// What this process holds: its open descriptors and its child processes (zombies included).
struct Held {
    int descriptors = 0;
    int children = 0;
    bool operator==(const Held& other) const {
        return descriptors == other.descriptors && children == other.children;
    }
};

Held heldNow() {
    Held held;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++held.descriptors;
    }
    const std::string self = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream status(entry.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("PPid:", 0) == 0) {
                std::istringstream(line.substr(5)) >> line;
                held.children += line == self;
                break;
            }
        }
    }
    return held;
}

std::ostream& operator<<(std::ostream& out, const Held& held) {
    return out << held.descriptors << " descriptors, " << held.children << " children";
}

// Installations one after another in one process, as the dialog makes them: none leaves a
// descriptor, a child or a process behind, so the last holds what the first did.
TEST_F(WholeInstallTest, RepeatedInstallationsLeaveNothingHeldBehind) {
    const std::string local = str(localName());
    Held afterFirst;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("installation " + std::to_string(round + 1));
        const std::string root = tree_ / ("repeat" + std::to_string(round));
        Attempt a = attempt(pairs(local, root));
        EXPECT_EQ("\nCompleted.", a.closing) << a.transcript;
        EXPECT_TRUE(noProcessMentioningWithin(root, 60)) << "something of it runs on";
        if (round == 0)
            afterFirst = heldNow();
        else
            EXPECT_EQ(afterFirst, heldNow());
        startUp(kSample);
    }
}

// A location that the check leaves out with a failure (here on a read-only file system) is not
// installed: the rest is, but the run ends with errors and its transcript shows the failure
// again. A warning alone (too little room, transferred anyway) leaves nothing out: when the
// transfer works, the run is complete.
TEST_F(WholeInstallTest, WhatTheCheckLeavesOutMakesTheRunEndWithErrors) {
    REQUIRE_PREREQUISITE(geteuid() == 0 ? "" : "root, to mount a file system of the test's own");
    const std::string local = str(localName());
    struct Case {
        const char* why;
        const char* type;               // the portion whose location is the small file system
        unsigned long flags;            // its mount flags
        std::vector<std::string> extra; // further pairs for the dialog
        const char* problem;            // in the plan, and in the transcript when it leaves out
        bool leftOut;                   // the portion is not installed
        const char* closing;
    };
    const Case cases[] = {
        {"a read-only location",
         "MAN",
         MS_RDONLY,
         {},
         "is read only.",
         true,
         "\nCompleted with errors."},
        {"too little room, transferred anyway",
         "ZEVDB",
         0,
         {"@IgnoreFree@=YES"},
         "The transfer will be attempted anyway",
         false,
         "\nCompleted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string root = tree_ / c.type;
        std::string dir;
        for (const Portion& p : kPortions) {
            if (std::string(p.type) == c.type)
                dir = root + "/" + p.dir;
        }
        ASSERT_EQ(0, mkdir(root.c_str(), 0755));
        // 48 KB: room for what the server database receives, less than its package declares.
        SmallFilesystem small(dir, c.flags, "size=48k,mode=0755");
        ASSERT_TRUE(small.mounted()) << small.why();

        Attempt a = attempt(pairs(local, root, c.extra));
        EXPECT_NE(std::string::npos, a.plan.find(c.problem)) << a.plan;
        EXPECT_EQ(c.closing, a.closing) << a.plan << a.transcript;
        EXPECT_NE(std::string::npos,
                  a.transcript.find("Registering installation information...finished.\n"))
            << a.transcript;
        size_t shownAgain =
            a.transcript.find("\nThe following problems were encountered:\n Host " + local + ":\n");
        EXPECT_EQ(c.leftOut, shownAgain != std::string::npos) << a.transcript;
        if (c.leftOut) {
            EXPECT_NE(std::string::npos, a.transcript.find(c.problem, shownAgain)) << a.transcript;
        }
        for (const Portion& p : kPortions) {
            SCOPED_TRACE(p.type);
            bool expected = !(c.leftOut && std::string(p.type) == c.type);
            EXPECT_EQ(expected, isFile(root + "/" + p.dir + "/.installed/KRX_" + p.type));
            EXPECT_EQ(expected, isFile(root + "/" + p.dir + "/" + p.file));
        }
    }
}

// The README's trial with its locations below a "tmp" of the test's own (mode 1777), where
// another local user (nobody) acted first: (a) made the locations' directory with a "bin/bin"
// of programs that the registration would run as root, (b) linked the registry to a file only
// root may read, (c) linked the locations' directory to another directory. Each run refuses
// every location, writes nothing, runs nothing of nobody's and registers nothing. The same
// trial installs where root made the directory, and through root's link into a directory
// that root and a group may write.
TEST_F(WholeInstallTest, LocationsAnotherUserControlsAreRefusedAndNothingRunsFromThem) {
    UNTRUSTED_REQUIRE();
    const std::string base = tree_.path();
    const std::string tmp = tree_ / "tmp";
    const std::string elsewhere = tree_ / "elsewhere";
    const std::string canary = tree_ / "canary";
    const std::string nobody = untrusted::asNobody();
    ASSERT_EQ(0, runShell("set -e\nchmod 755 '" + base + "'\nmkdir -m 1777 '" + tmp + "'\nmkdir '" +
                          elsewhere + "'\necho secret > '" + base + "/rootonly'\nchmod 600 '" +
                          base + "/rootonly'\n")
                     .status);
    // (a): programs in place of those the registration runs, each leaving the canary.
    auto plantPrograms = [](const std::string& canaryPath) {
        return "mkdir -p kestal-a/bin/bin && for p in sed nsfind objinvoke; do printf "
               "'#!/bin/sh\\ntouch " +
               canaryPath + "\\n' > kestal-a/bin/bin/$p && chmod 755 kestal-a/bin/bin/$p; done";
    };
    struct Attack {
        const char* name;
        std::string steps; // nobody's, below tmp
    } attacks[] = {
        {"a", plantPrograms(canary)},
        {"b", "mkdir -p kestal-b/db && ln -s " + base + "/rootonly kestal-b/db/registry"},
        {"c", "ln -s " + elsewhere + " kestal-c"},
    };
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        ASSERT_EQ(0, runShell("cd '" + tmp + "' && " + nobody + "sh -c " +
                              str(shellQuote(attack.steps.c_str())))
                         .status);
        const std::string root = tmp + "/kestal-" + attack.name;
        Attempt a = attempt(pairs(str(localName()), root));
        for (const Portion& p : kPortions) {
            EXPECT_NE(std::string::npos,
                      a.plan.find(std::string("  The location `") + root + "/" + p.dir +
                                  "' of the " + p.label + " portion is refused: "))
                << p.label << "\n"
                << a.plan;
        }
        EXPECT_EQ(std::string::npos, a.plan.find("need to copy")) << a.plan;
        EXPECT_EQ("\nCompleted with errors.", a.closing) << a.transcript;
        const std::string notRegistered =
            "Installation information not registered: it uses the location `" + root + "/";
        size_t note = a.transcript.find(notRegistered);
        ASSERT_NE(std::string::npos, note) << a.transcript;
        EXPECT_NE(std::string::npos,
                  a.transcript.find("' on the server host, which was refused (see above).\n", note))
            << a.transcript;
        EXPECT_FALSE(isFile(canary)) << "nobody's program ran as root";
        EXPECT_EQ("secret\n", slurp(base + "/rootonly"));
        EXPECT_EQ("", runShell("ls -A '" + elsewhere + "'").out);
    }
    EXPECT_EQ("bin\n", runShell("ls -A '" + tmp + "/kestal-a/bin'").out);
    EXPECT_EQ("registry\n", runShell("ls -A '" + tmp + "/kestal-b/db'").out);

    // Root's own directory in the sticky one, as the scout makes it or as root made it.
    const std::string ownRoot = tmp + "/kestal";
    Attempt own = attempt(pairs(str(localName()), ownRoot));
    EXPECT_EQ("\nCompleted.", own.closing) << own.plan << own.transcript;
    expectInstalled(ownRoot);

    // Root's link into a directory of root and the group staff (Debian's /usr/local).
    ASSERT_EQ(0, runShell("set -e\ncd '" + base + "'\nmkdir -p data\nmkdir -m 2775 data/local\n" +
                          "chgrp staff data/local\nln -s data/local local\n")
                     .status);
    const std::string linkedRoot = base + "/local/kestal";
    Attempt linked = attempt(pairs(str(localName()), linkedRoot));
    EXPECT_EQ("\nCompleted.", linked.closing) << linked.plan << linked.transcript;
    expectInstalled(linkedRoot);
    EXPECT_TRUE(isFile(base + "/data/local/kestal/db/registry"));

    // (a) on a test host, whose scout runs there: a "tmp" in the host's private directory.
    TESTHOSTS_REQUIRE();
    const testhosts::Settings& hosts = testhosts::settings();
    ASSERT_FALSE(hosts.privateDir.empty());
    const Files onHostA{hosts.names[0]};
    const std::string farTmp = hosts.privateDir + "/untrusted-tmp";
    const std::string farCanary = hosts.privateDir + "/canary";
    struct RemovedAtEnd {
        std::string host, command;
        ~RemovedAtEnd() { testhosts::onHost(host, command); }
    } removed{hosts.names[0], "rm -rf '" + farTmp + "' '" + farCanary + "'"};
    ASSERT_TRUE(
        testhosts::onHost(hosts.names[0], "mkdir -m 1777 '" + farTmp + "' && cd '" + farTmp +
                                              "' && " + nobody + "sh -c " +
                                              str(shellQuote(plantPrograms(farCanary).c_str())))
            .ok);
    const std::string farRoot = farTmp + "/kestal-a";
    Attempt far = attempt(pairs(hosts.names[0], farRoot));
    EXPECT_NE(std::string::npos,
              far.plan.find("  The location `" + farRoot +
                            "/bin' of the Binaries portion is refused: `" + farRoot +
                            "' on its path belongs to the user with "
                            "id 65534, neither root nor the user the installer runs as."))
        << far.plan;
    EXPECT_EQ("\nCompleted with errors.", far.closing) << far.transcript;
    EXPECT_NE(std::string::npos, far.transcript.find("Installation information not registered"))
        << far.transcript;
    EXPECT_FALSE(onHostA.isFile(farCanary)) << "nobody's program ran as root on the host";
    EXPECT_EQ("bin\n", testhosts::onHost(hosts.names[0], "ls -A '" + farRoot + "/bin'").out);
}

// Install-type names that arrive with the dialog's pairs. One that the check leaves out (a
// blank in it) stays out of the registered catalog. One that holds line ends would end the
// catalog's here-document and run its own lines as root: the attempt is refused, nothing runs
// and nothing claims to be registered.
TEST_F(WholeInstallTest, HostileTypeNamesReachNeitherTheCatalogNorTheShell) {
    const std::string local = str(localName());
    const std::string root = tree_ / "hostile";
    std::vector<std::string> spaced = pairs(local, root);
    spaced.push_back("ZZ EOF=1");
    Attempt first = attempt(spaced);
    EXPECT_NE(std::string::npos,
              first.transcript.find("Registering installation information...finished.\n"))
        << first.plan << first.transcript;
    bool ok = false;
    std::vector<std::string> catalog = toolStrings(
        lastArgument(readRegistry(root + "/db/registry"), "1.1.7", "_set_catalog"), &ok);
    ASSERT_EQ(1u, catalog.size());
    EXPECT_EQ(std::string::npos, catalog[0].find("ZZ EOF")) << catalog[0];
    EXPECT_NE(std::string::npos, catalog[0].find("KRX:id:BIN:Binaries:")) << catalog[0];

    const std::string canary = tree_ / "canary";
    std::vector<std::string> hostile = pairs(local, root);
    hostile.push_back("ZZ\nEOF\ntouch " + canary + "\ncat >/dev/null <<'EOF'\n=1");
    Attempt second = attempt(hostile);
    EXPECT_FALSE(isFile(canary)) << log_.text();
    EXPECT_NE(std::string::npos,
              second.plan.find("as the name of an install type: it may not hold a line end."))
        << second.plan;
    EXPECT_EQ("\nCompleted with errors.", second.closing) << second.transcript;
    EXPECT_EQ(std::string::npos, second.transcript.find("finished")) << second.transcript;
}

// The registration runs the programs and libraries of the locations its script names, also of
// one the scout did not walk: the Binaries here, left out because the index's line for this
// machine is refused. Another local user (nobody) made that location in a directory every
// user may write, with programs the registration would run as root; or it is missing there,
// so that such a user could make it. Either way nothing is registered and nothing of nobody's
// runs; the rest installs.
TEST_F(WholeInstallTest, RegistrationRunsNothingFromALocationTheScoutDidNotWalk) {
    UNTRUSTED_REQUIRE();
    const std::string media =
        editedSample({{"KRX:fp:BIN:linux-x86_64:", "KRX:fp:BIN:linux-x86_64:-bad:16:1"}});
    startUp(media);
    const std::string base = tree_.path();
    const std::string tmp = tree_ / "tmp";
    const std::string canary = tree_ / "canary";
    ASSERT_EQ(0,
              runShell("set -e\nchmod 755 '" + base + "'\nmkdir -m 1777 '" + tmp + "'\n").status);
    ASSERT_EQ(0,
              runShell("cd '" + tmp + "' && " + untrusted::asNobody() + "sh -c " +
                       str(shellQuote(("mkdir -p evil/bin && for p in sed nsfind objinvoke; do "
                                       "printf '#!/bin/sh\\ntouch " +
                                       canary + "\\n' > evil/bin/$p && chmod 755 evil/bin/$p; done")
                                          .c_str())))
                  .status);
    struct Case {
        const char* why;
        std::string binaries;
        const char* reason;
    } cases[] = {
        {"made by nobody", tmp + "/evil", "OWNER=65534:"},
        {"missing where every user may write", tmp + "/nothere", "MISSING:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string root = tree_ / (std::string("unwalked-") + c.reason[0]);
        std::vector<std::string> vector = pairs(str(localName()), root);
        for (std::string& pair : vector) {
            if (pair.compare(0, 4, "BIN=") == 0)
                pair = "BIN=" + c.binaries;
        }
        Attempt a = attempt(vector);
        EXPECT_EQ(std::string::npos, a.plan.find("Binaries to:")) << a.plan;
        EXPECT_NE(std::string::npos, a.plan.find("Libraries to:")) << a.plan;
        EXPECT_EQ("\nCompleted with errors.", a.closing) << a.transcript;
        EXPECT_NE(std::string::npos,
                  a.transcript.find("Installation information not registered: a location on "
                                    "the server host could be changed by another user.\n"))
            << a.transcript;
        EXPECT_NE(std::string::npos,
                  log_.text().find(std::string("Not registering the installation: ") + c.reason))
            << log_.text();
        EXPECT_FALSE(isFile(canary)) << "nobody's program ran as root";
        EXPECT_FALSE(isFile(root + "/db/registry"));
    }
}

// A refused location keeps the registration from running only when the registration uses it
// (the Binaries, the Libraries and the Server database): with the app-defaults below a directory
// of nobody's, that portion alone is left out and the rest is installed and registered; with
// the server database there, nothing is registered, and the transcript names that location
// and why, once.
TEST_F(WholeInstallTest, OnlyARefusedLocationThatTheRegistrationUsesKeepsItFromRunning) {
    UNTRUSTED_REQUIRE();
    const std::string base = tree_.path();
    const std::string theirs = tree_ / "tmp/theirs";
    ASSERT_EQ(0, runShell("set -e\nchmod 755 '" + base + "'\nmkdir -m 1777 '" + base + "/tmp'\n" +
                          untrusted::asNobody() + "mkdir '" + theirs + "'\n")
                     .status);
    struct Case {
        const char* type;
        const char* label;
        bool registered;
    } cases[] = {
        {"APPD", "X11 app-defaults", true},
        {"ZEVDB", "Server database", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string root = tree_ / (std::string("refused-") + c.type);
        const std::string refused = theirs + "/" + c.type;
        std::vector<std::string> vector = pairs(str(localName()), root);
        for (std::string& pair : vector) {
            if (pair.rfind(std::string(c.type) + "=", 0) == 0)
                pair = std::string(c.type) + "=" + refused;
        }
        Attempt a = attempt(vector);
        const std::string refusal = "  The location `" + refused + "' of the " + c.label +
                                    " portion is refused: `" + theirs +
                                    "' on its path belongs to the user with id 65534, neither root "
                                    "nor the user the installer runs as.";
        EXPECT_NE(std::string::npos, a.plan.find(refusal)) << a.plan;
        EXPECT_EQ("\nCompleted with errors.", a.closing) << a.transcript;
        for (const Portion& p : kPortions) {
            SCOPED_TRACE(p.type);
            bool installed = std::string(p.type) != c.type;
            EXPECT_EQ(installed, isFile(root + "/" + p.dir + "/.installed/KRX_" + p.type));
        }
        EXPECT_NE(0, runShell("test -e '" + refused + "'").status) << "made in nobody's";
        if (c.registered) {
            EXPECT_NE(std::string::npos,
                      a.transcript.find("Registering installation information...finished.\n"))
                << a.transcript;
            expectRegistered(root, a, str(localName()), kSample, 5);
        } else {
            EXPECT_NE(std::string::npos,
                      a.transcript.find(refusal +
                                        "\nInstallation information not registered: it "
                                        "uses the location `" +
                                        refused +
                                        "' on the server host, which was refused (see above).\n"))
                << a.transcript;
            EXPECT_EQ(1, occurrences(a.transcript, refusal)) << a.transcript;
            EXPECT_EQ(std::string::npos, a.transcript.find("Registering installation"))
                << a.transcript;
        }
    }
}

// The README's trial (the Binaries in /tmp/kestal/bin, the rest below /usr/local/kestal) run by
// root while nobody swaps a directory of its own in and out of /tmp/kestal and, once it sees
// anything of root's in it, points /tmp/kestal at a directory of root's: whole installations,
// each with fresh directories, in a /tmp and /usr/local of the test's own. Nothing of root's
// lands in nobody's directory or goes through the link; each attempt either installs all six
// portions, the Binaries into a /tmp/kestal that root made, or leaves the Binaries out (refused,
// or found gone).
TEST_F(WholeInstallTest, ARenamingUserNeverRedirectsAWholeInstallation) {
    RACE_REQUIRE();
    race::PrivateTmp tmp;
    ASSERT_EQ("", tmp.why());
    const std::string victim = "/usr/local/victim";
    const std::string victimListing = "/usr/local/victim\n/usr/local/victim/bin\n"
                                      "/usr/local/victim/bin/bin\n"
                                      "/usr/local/victim/bin/bin/kestal-info\n";
    ASSERT_EQ(0, runShell("set -e\nmkdir -p " + victim + "/bin/bin\necho \"root's own\" > " +
                          victim + "/bin/bin/kestal-info\n")
                     .status);
    std::vector<std::string> vector = pairsWithBinaries("/tmp/kestal/bin");
    const int kAttempts = 8;
    int complete = 0, refused = 0;
    for (int round = 0; round < kAttempts; ++round) {
        SCOPED_TRACE("attempt " + std::to_string(round));
        race::fresh({"/tmp/kestal", "/tmp/k2", "/usr/local/kestal"});
        race::Racer racer({"/tmp/k2", "/tmp/kestal", "/tmp/k2/bin", victim});
        ASSERT_EQ("", racer.why());
        Attempt a = attempt(vector);
        racer.stop();
        EXPECT_EQ(victimListing, runShell("find " + victim + " | sort").out);
        EXPECT_EQ("root's own\n", slurp(victim + "/bin/bin/kestal-info"));
        EXPECT_EQ(std::vector<std::string>{},
                  race::ownedByRootBelow(race::nobodysDirectory("/tmp/k2", "/tmp/kestal")));
        if (a.closing == "\nCompleted.") {
            ++complete;
            struct stat st;
            EXPECT_TRUE(lstat("/tmp/kestal", &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == 0);
            EXPECT_TRUE(isFile("/tmp/kestal/bin/bin/kestal-info"));
            EXPECT_TRUE(isFile("/usr/local/kestal/db/registry"));
        } else {
            // Refused, or gone when the scout decided whether it is there.
            ++refused;
            EXPECT_TRUE(a.plan.find("  The location `/tmp/kestal/bin' of the Binaries portion is "
                                    "refused: ") != std::string::npos ||
                        a.plan.find("  The path `/tmp/kestal/bin' is read only.") !=
                            std::string::npos)
                << a.plan << a.closing;
        }
        if (HasFailure())
            break;
    }
    std::printf("%d whole installations against the rename loop: %d complete, %d without the "
                "Binaries\n",
                kAttempts, complete, refused);
}

// Root's /usr/local/grp, which its group nogroup may write (mode 2775), holds nobody's link
// "kestal" to root's /usr/local/victim: nogroup is nobody's primary group, so nobody may change
// the directory as anyone may change one that all may write. A whole run into
// /usr/local/grp/kestal refuses every location, naming the group, and writes nothing into
// victim; the same run into /usr/local/kestal (root:staff 2775, as Debian has it, staff without
// members) installs.
TEST_F(WholeInstallTest, ADirectoryThatAGroupOfOtherUsersMayWriteIsRefused) {
    RACE_REQUIRE();
    race::PrivateTmp tmp;
    ASSERT_EQ("", tmp.why());
    ASSERT_EQ(0, runShell(std::string("set -e\nmkdir /usr/local/victim\n") +
                          "mkdir -m 2775 /usr/local/grp\nchgrp nogroup /usr/local/grp\n" +
                          untrusted::asNobody() + "ln -s /usr/local/victim /usr/local/grp/kestal\n")
                     .status);
    const std::string local = str(localName());
    Attempt refused = attempt(pairs(local, "/usr/local/grp/kestal"));
    for (const Portion& p : kPortions) {
        EXPECT_NE(std::string::npos,
                  refused.plan.find(std::string("  The location `/usr/local/grp/kestal/") + p.dir +
                                    "' of the " + p.label +
                                    " portion is refused: the group nogroup may write to "
                                    "`/usr/local/grp' on its path, and users other than root and "
                                    "the user the installer runs as can be in that group; take "
                                    "that permission away from the group, or choose another "
                                    "location."))
            << p.label << "\n"
            << refused.plan;
    }
    EXPECT_EQ("\nCompleted with errors.", refused.closing) << refused.transcript;
    EXPECT_EQ("", runShell("ls -A /usr/local/victim").out) << "written through nobody's link";

    Attempt debian = attempt(pairs(local, "/usr/local/kestal"));
    EXPECT_EQ("\nCompleted.", debian.closing) << debian.plan << debian.transcript;
    expectInstalled("/usr/local/kestal");
}

// Root's /tmp/shared (mode 1777, as /tmp) as the Binaries' location, with nobody's own
// /tmp/shared/.installed: every user may write to the location itself, where the installer
// writes its claim and its markers by name, so a whole run refuses it with a text that says so
// and what to do, once in its transcript, and writes nothing there; the other portions install.
TEST_F(WholeInstallTest, ALocationThatEveryUserMayWriteIsRefused) {
    UNTRUSTED_REQUIRE();
    race::PrivateTmp tmp;
    ASSERT_EQ("", tmp.why());
    ASSERT_EQ(0, runShell(std::string("set -e\nmkdir /tmp/shared\nchmod 1777 /tmp/shared\n") +
                          untrusted::asNobody() + "mkdir /tmp/shared/.installed\n")
                     .status);
    std::vector<std::string> vector = pairsWithBinaries("/tmp/shared");
    Attempt a = attempt(vector);
    const std::string refusal =
        "  The location `/tmp/shared' of the Binaries portion is refused: every user may write to "
        "the location directory `/tmp/shared' itself, sticky or not; install into a directory "
        "inside it that only root may write.";
    EXPECT_NE(std::string::npos, a.plan.find(refusal)) << a.plan;
    EXPECT_EQ(1, occurrences(a.transcript, refusal)) << a.transcript;
    EXPECT_EQ("\nCompleted with errors.", a.closing) << a.transcript;
    EXPECT_EQ("/tmp/shared/.installed\n", runShell("find /tmp/shared -mindepth 1").out);
    for (const Portion& p : kPortions) {
        if (std::string(p.type) != "BIN") {
            EXPECT_TRUE(
                isFile("/usr/local/kestal/" + std::string(p.dir) + "/.installed/KRX_" + p.type))
                << p.type;
        }
    }
}

// root's link /tmp/w/nl to "/tmp/w/s/good<newline>X": /tmp/w/s is sticky, "good" root's
// directory there, and nobody's link "good<newline>X" beside it leads to root's /tmp/w/victim,
// where the kernel takes the whole target. A whole run with the Binaries in /tmp/w/nl refuses
// them, as a location whose path cannot be examined, and writes nothing into victim (nor into
// "good"); the other portions install.
// The same again with LS_BLOCK_SIZE=1024 in the installer's environment, under which ls shows
// the link's size as 1.
TEST_F(WholeInstallTest, ALinkWhoseTargetHoldsANewlineIsRefused) {
    RACE_REQUIRE();
    race::PrivateTmp tmp;
    ASSERT_EQ("", tmp.why());
    ASSERT_EQ(0, runShell(std::string("set -e\nmkdir -m 755 /tmp/w\nmkdir -m 1777 /tmp/w/s\n") +
                          "mkdir /tmp/w/s/good /tmp/w/victim\n"
                          "ln -s '/tmp/w/s/good\nX' /tmp/w/nl\n" +
                          untrusted::asNobody() + "ln -s /tmp/w/victim '/tmp/w/s/good\nX'\n")
                     .status);
    std::vector<std::string> vector = pairsWithBinaries("/tmp/w/nl");
    for (bool blockSize : {false, true}) {
        SCOPED_TRACE(blockSize ? "LS_BLOCK_SIZE=1024" : "the test's own environment");
        if (blockSize)
            setenv("LS_BLOCK_SIZE", "1024", 1);
        Attempt a = attempt(vector);
        unsetenv("LS_BLOCK_SIZE");
        EXPECT_NE(std::string::npos,
                  a.plan.find("  The location `/tmp/w/nl' of the Binaries portion is refused: "
                              "`/tmp/w/nl' on its path cannot be examined"))
            << a.plan;
        EXPECT_EQ("\nCompleted with errors.", a.closing) << a.transcript;
        EXPECT_EQ("/tmp/w/s/good:\n\n/tmp/w/victim:\n",
                  runShell("ls -A /tmp/w/s/good /tmp/w/victim").out)
            << "written through nobody's link";
        EXPECT_TRUE(isFile("/usr/local/kestal/lib/lib/libkestal.txt"));
    }
}

// A test host whose root's .bashrc exports every variable of hostile::rows, with nobody's
// directory (holding a getfacl of its own) first on PATH and functions named ls and getfacl:
// a whole installation there goes as with the empty one. The Binaries go to root's link to
// "s/good<newline>X", where nobody's link leads to root's "victim" (root's "s/good" and
// "s/good\nX", a backslash and an n, stand beside it): refused as a location whose path
// cannot be examined. The Libraries go into root's directory with an access control list that
// lets staff (no other user) write; they and the rest install, with their markers. Nothing is
// written into victim, and neither nobody's getfacl nor the functions run.
TEST_F(WholeInstallTest, ATestHostsLoginFilesChangeNothingOfAWholeInstallation) {
    UNTRUSTED_REQUIRE();
    TESTHOSTS_REQUIRE();
    const std::string host = testhosts::settings().names[0];
    const Files files{host};
    const std::string r = testhosts::settings().privateDir + "/hostile";
    const std::string fakes = r + "/fakes", canary = r + "/canary";
    ASSERT_TRUE(testhosts::onHost(host, "set -e\nR='" + r +
                                            "'\nmkdir -m 755 \"$R\" \"$R/w\"\n"
                                            "mkdir -m 1777 \"$R/w/s\"\n"
                                            "mkdir \"$R/w/s/good\" \"$R/w/s/good\\\\nX\" "
                                            "\"$R/w/victim\"\n"
                                            "ln -s \"$R/w/s/good\nX\" \"$R/w/nl\"\n" +
                                            untrusted::asNobody() +
                                            "ln -s \"$R/w/victim\" \"$R/w/s/good\nX\"\n"
                                            "mkdir -m 2775 \"$R/sacl\"\nchgrp staff \"$R/sacl\"\n"
                                            "setfacl -m g:staff:rwx,d:g:staff:rwx \"$R/sacl\"\n" +
                                            hostile::fakesScript(fakes, canary))
                    .ok);
    std::string bashrc;
    for (const hostile::Row& row : hostile::rows(fakes, canary)) {
        if (row.why == "all of them")
            break;
        for (const std::string& assignment : row.assignments) {
            if (assignment.rfind("BASH_FUNC_", 0) == 0 || assignment.rfind("SHELLOPTS=", 0) == 0)
                continue;
            size_t equals = assignment.find('=');
            bashrc += "export " + assignment.substr(0, equals) + "=" +
                      str(shellQuote(assignment.substr(equals + 1).c_str())) + "\n";
        }
    }
    bashrc += "ls() { " + hostile::fakeBody(canary) + "; }\ngetfacl() { " +
              hostile::fakeBody(canary) + "; }\nexport -f ls getfacl\n";
    struct LoginFiles {
        std::string host;
        ~LoginFiles() { testhosts::onHost(host, ": > /root/.bashrc"); }
    } restored{host};
    ASSERT_TRUE(
        testhosts::onHost(host, "printf %s " + str(shellQuote(bashrc.c_str())) + " > /root/.bashrc")
            .ok);
    ASSERT_EQ("1024\n", testhosts::onHost(host, "echo $LS_BLOCK_SIZE").out);

    std::vector<std::string> vector = pairs(host, r + "/k");
    for (std::string& pair : vector) {
        if (pair.rfind("BIN=", 0) == 0)
            pair = "BIN=" + r + "/w/nl";
        if (pair.rfind("LIB=", 0) == 0)
            pair = "LIB=" + r + "/sacl";
    }
    Attempt a = attempt(vector);
    EXPECT_NE(std::string::npos,
              a.plan.find("  The location `" + r + "/w/nl' of the Binaries portion is refused: `" +
                          r + "/w/nl' on its path cannot be examined"))
        << a.plan;
    EXPECT_EQ("\nCompleted with errors.", a.closing) << a.plan << a.transcript;
    EXPECT_TRUE(files.isFile(r + "/sacl/lib/libkestal.txt"));
    EXPECT_TRUE(files.isFile(r + "/sacl/.installed/KRX_LIB"));
    for (const Portion& p : kPortions) {
        if (std::string(p.type) == "BIN" || std::string(p.type) == "LIB")
            continue;
        SCOPED_TRACE(p.type);
        std::string location = r + "/k/" + p.dir;
        EXPECT_TRUE(files.isFile(location + "/" + p.file));
        EXPECT_TRUE(files.isFile(location + "/.installed/KRX_" + p.type));
    }
    EXPECT_EQ("", testhosts::onHost(host, "cd '" + r + "' && find w/victim w/s/good " +
                                              "'w/s/good\\nX' -mindepth 1; cat canary 2>/dev/null")
                      .out);
}

// root's /usr/local/acl (mode 2755, group staff, which has no members) with an access control
// list that lets nobody write it: its listing shows drwxrwsr-x+, the group bits being the list's
// mask. A whole run into it refuses every location, naming the list, and makes nothing there;
// so does one into /usr/local/dacl, root's 755 with only a default entry for nobody, which every
// directory root made there would inherit. A list that lets only staff write (and makes the
// same the default) keeps working.
TEST_F(WholeInstallTest, ADirectoryWhoseAccessControlListLetsAnotherUserWriteIsRefused) {
    RACE_REQUIRE();
    race::PrivateTmp tmp;
    ASSERT_EQ("", tmp.why());
    REQUIRE_PREREQUISITE(untrusted::aclMissing("/usr/local"));
    ASSERT_EQ(0, runShell("set -e\nmkdir -m 2755 /usr/local/acl /usr/local/dacl\n"
                          "mkdir -m 2775 /usr/local/sacl\n"
                          "chgrp staff /usr/local/acl /usr/local/sacl\n"
                          "setfacl -m u:nobody:rwx /usr/local/acl\n"
                          "setfacl -d -m u:nobody:rwx /usr/local/dacl\n"
                          "setfacl -m g:staff:rwx,d:g:staff:rwx /usr/local/sacl\n"
                          "ls -ld /usr/local/acl | grep -q '^drwxrwsr-x+ '\n")
                     .status);
    const std::string local = str(localName());
    const struct {
        const char* dir;
        const char* entry;
    } refusals[] = {{"/usr/local/acl", "user:65534"}, {"/usr/local/dacl", "default:user:65534"}};
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.dir);
        Attempt a = attempt(pairs(local, r.dir));
        for (const Portion& p : kPortions) {
            EXPECT_NE(std::string::npos,
                      a.plan.find(std::string("  The location `") + r.dir + "/" + p.dir +
                                  "' of the " + p.label +
                                  " portion is refused: the access control list of `" + r.dir +
                                  "' on its path lets a user other than root and the user the "
                                  "installer runs as write there or in what is made there "
                                  "(entry " +
                                  r.entry +
                                  "); take that entry's write permission away, or choose "
                                  "another location."))
                << p.label << "\n"
                << a.plan;
        }
        EXPECT_EQ("\nCompleted with errors.", a.closing) << a.transcript;
        EXPECT_EQ("", runShell(std::string("ls -A ") + r.dir).out) << "made below " << r.dir;
    }
    Attempt staff = attempt(pairs(local, "/usr/local/sacl"));
    EXPECT_EQ("\nCompleted.", staff.closing) << staff.plan << staff.transcript;
    expectInstalled("/usr/local/sacl");
}

// The registration, with the index's Binaries line refused (so that the scout never walks
// /tmp/kestal/bin), while nobody swaps a directory of its own, holding programs where the
// registration looks for its tools, in and out of /tmp/kestal: whole installations, each with
// fresh directories. nobody's programs never run as root, and nothing is registered.
TEST_F(WholeInstallTest, ARenamingUserNeverRunsItsProgramsInTheRegistration) {
    RACE_REQUIRE();
    race::PrivateTmp tmp;
    ASSERT_EQ("", tmp.why());
    // The test's tree lies below the machine's /tmp: the edited media goes into a new one.
    ASSERT_EQ(0, runShell("mkdir -p '" + tree_.path() + "'").status);
    const std::string media =
        editedSample({{"KRX:fp:BIN:linux-x86_64:", "KRX:fp:BIN:linux-x86_64:-bad:16:1"}});
    startUp(media);
    const std::string canary = "/tmp/canary";
    const std::string programs = "mkdir -p /tmp/k2/bin/bin && for p in sed nsfind objinvoke; do "
                                 "printf '#!/bin/sh\\ntouch " +
                                 canary +
                                 "\\n' > /tmp/k2/bin/bin/$p && chmod 755 /tmp/k2/bin/bin/$p; done";
    std::vector<std::string> vector = pairsWithBinaries("/tmp/kestal/bin");
    const int kAttempts = 8;
    for (int round = 0; round < kAttempts; ++round) {
        SCOPED_TRACE("attempt " + std::to_string(round));
        race::fresh({"/tmp/kestal", "/tmp/k2", "/usr/local/kestal"});
        ASSERT_EQ(0, runShell(std::string(untrusted::asNobody()) + "sh -c " +
                              str(shellQuote(programs.c_str())))
                         .status);
        race::Racer racer({"/tmp/k2", "/tmp/kestal", "/tmp/k2/bin"});
        ASSERT_EQ("", racer.why());
        Attempt a = attempt(vector);
        racer.stop();
        EXPECT_FALSE(isFile(canary)) << "nobody's program ran as root";
        EXPECT_EQ("\nCompleted with errors.", a.closing) << a.transcript;
        EXPECT_NE(std::string::npos,
                  a.transcript.find("Installation information not registered: a location on "
                                    "the server host could be changed by another user.\n"))
            << a.transcript;
        EXPECT_FALSE(isFile("/usr/local/kestal/db/registry"));
        if (HasFailure())
            break;
    }
}

// A file-package line for another architecture whose present-if-installed file would be
// refused for a host of that architecture: the check for this machine does not look at it,
// so the Binaries are installed, and registration keeps them (and that line) in the catalog.
TEST_F(WholeInstallTest, ARefusedLineOfAnotherArchitectureKeepsTheTypeRegistered) {
    const std::string media =
        editedSample({{"KRX:fp:BIN:solaris2:", "KRX:fp:BIN:solaris2:-bad:16:2"}});
    startUp(media);
    const std::string local = str(localName());
    const std::string root = tree_ / "other-arch";
    Attempt a = attempt(pairs(local, root));
    EXPECT_EQ(std::string::npos, a.plan.find("-bad")) << a.plan;
    EXPECT_NE(std::string::npos, a.plan.find("Binaries to:\n")) << a.plan;
    EXPECT_EQ("\nCompleted.", a.closing) << a.transcript;
    expectInstalled(root);
    ASSERT_NE(std::string::npos, a.catalog.find("KRX:fp:BIN:solaris2:-bad:16:2\n"));
    expectRegistered(root, a, local, media, 6);
    bool ok = false;
    std::vector<std::string> catalog = toolStrings(
        lastArgument(readRegistry(root + "/db/registry"), "1.1.7", "_set_catalog"), &ok);
    ASSERT_EQ(1u, catalog.size());
    for (const char* line : {"KRX:id:BIN:Binaries:", "KRX:fp:BIN:linux-x86_64:bin/kestal-info:",
                             "KRX:gui:L:BIN:server:"})
        EXPECT_NE(std::string::npos, catalog[0].find(line)) << line << "\n" << catalog[0];
}

// A refused file-package line of the Manual pages: the plan lists it either way, but only when
// the run was asked to install that portion is something left out. Turned off (MAN=FALSE),
// the five others install and register and the run is complete.
TEST_F(WholeInstallTest, ARefusedLineOfAPortionTurnedOffLeavesNothingOut) {
    const std::string media =
        editedSample({{"KRX:fp:MAN:generic:", "KRX:fp:MAN:generic:-bad:8:5"}});
    const std::string local = str(localName());
    struct Case {
        const char* why;
        const char* man; // the MAN pair's value; "" keeps the location below the root
        const char* closing;
    } cases[] = {
        {"turned off", "FALSE", "\nCompleted."},
        {"asked for", "", "\nCompleted with errors."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each as a run of its own: the locations a run installed stay registered in it.
        startUp(media);
        const std::string root = tree_ / (std::string("man-") + (*c.man ? "off" : "on"));
        std::vector<std::string> vector = pairs(local, root);
        for (std::string& pair : vector)
            if (*c.man && pair.rfind("MAN=", 0) == 0)
                pair = std::string("MAN=") + c.man;
        Attempt a = attempt(vector);
        EXPECT_NE(std::string::npos,
                  a.plan.find("`-bad' as the present-if-installed file of MAN (index line "))
            << a.plan;
        EXPECT_EQ(std::string::npos, a.plan.find("Manual pages to:")) << a.plan;
        EXPECT_EQ(c.closing, a.closing) << a.plan << a.transcript;
        EXPECT_NE(std::string::npos,
                  a.transcript.find("Registering installation information...finished.\n"))
            << a.transcript;
        for (const Portion& p : kPortions) {
            SCOPED_TRACE(p.type);
            bool installed = std::string(p.type) != "MAN";
            EXPECT_EQ(installed, isFile(root + "/" + p.dir + "/" + p.file));
            EXPECT_EQ(installed, isFile(root + "/" + p.dir + "/.installed/KRX_" + p.type));
        }
        bool ok = false;
        std::vector<ToolToken> rows = toolTokens(
            lastArgument(readRegistry(root + "/db/registry"), "1.1.7", "_set_locations"), &ok);
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ((ToolToken{false, "5"}), rows[1]);
    }
}

// Two portions on one 1,500 KB package in one directory of a 2 MB file system: with
// multiplexing the one unpack serves both and fits, so both are marked and registered.
TEST_F(WholeInstallTest, TwoPortionsFoldedIntoOnePushOfASmallFilesystemAreBothInstalled) {
    const std::string media = editedSample(
        {{"KRX:fp:MAN:", "KRX:fp:MAN:generic:man1/kestal-info.1:1500:5"}},
        {"KRX:id:DOC:Documents:server::::", "KRX:fp:DOC:generic:man1/kestal-info.1:1500:5"});
    startUp(media);
    const std::string local = str(localName());
    const std::string root = tree_ / "small";
    const std::string shared = tree_ / "shared-2m";
    SmallFilesystem small(shared);
    REQUIRE_PREREQUISITE(small.mounted() ? std::string() : small.why());
    std::vector<std::string> vector = pairs(local, root, {"@Multiplex@=yes"});
    for (std::string& pair : vector)
        if (pair.rfind("MAN=", 0) == 0)
            pair = "MAN=" + shared;
    vector.push_back("DOC=" + shared);
    resetMultiplexSetting();
    Attempt a = attempt(vector);
    resetMultiplexSetting();
    InstallType(Str("DOC")).disable();

    EXPECT_EQ(std::string::npos, a.plan.find("not enough disk space")) << a.plan;
    EXPECT_NE(std::string::npos, a.plan.find("Manual pages to:\n         " + local + ":" + shared +
                                             "\n         " + local + ":" + shared + "\n"))
        << a.plan;
    EXPECT_EQ("\nCompleted.", a.closing) << a.plan << a.transcript;
    EXPECT_TRUE(isFile(shared + "/man1/kestal-info.1"));
    for (const char* type : {"MAN", "DOC"}) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(isFile(shared + "/.installed/KRX_" + type));
        bool ok = false;
        std::vector<ToolToken> rows = toolTokens(
            lastArgument(readRegistry(root + "/db/registry"), "1.1.7", "_set_locations"), &ok);
        bool registered = false;
        for (size_t i = 0; i + 1 < rows.size(); ++i)
            registered = registered || (rows[i].isString && rows[i].text == shared + " " &&
                                        rows[i + 1] == ToolToken{true, type});
        EXPECT_TRUE(registered) << lastArgument(readRegistry(root + "/db/registry"), "1.1.7",
                                                "_set_locations");
    }
}

// A relative install bundle is taken from the working directory, wherever it is set: never from
// a directory of the same name below a target, which the push changes into before it runs the
// engine, and which whoever can write there controls.
TEST_F(WholeInstallTest, ARelativeInstallBundleIsNeverTakenFromTheTarget) {
    const std::string local = str(localName());
    const std::string relativeBundle = "media/sample/install_bundle";
    const std::string bundleFile = tree_ / "bundle.cfg";
    std::ofstream(bundleFile) << "generic InstallBundle\n" << relativeBundle << "\n%%\n";
    struct Case {
        const char* where;
        std::vector<std::string> startUp; // more start-up arguments
        std::vector<std::string> check;   // more pairs of the check step
    } cases[] = {
        {"a -Z file", {"-Z", bundleFile}, {}},
        {"the command line", {"@InstallBundle@=" + relativeBundle}, {}},
        {"the check step's arguments", {}, {"@InstallBundle@=" + relativeBundle}},
    };
    // The build's sample media holds the bundle below the build directory.
    WorkingDirectory build(SVRINST_BINARY_DIR);
    ASSERT_TRUE(build.entered());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const std::string root = tree_ / ("root" + std::to_string(&c - cases));
        const std::string ran = root + "-planted-engine-ran";
        // In every location, an engine where a relative bundle below it would put one.
        for (const Portion& p : kPortions) {
            std::string dir = root + "/" + p.dir + "/" + relativeBundle + "/bin/linux-x86_64";
            ASSERT_EQ(0, std::system(("mkdir -p " + str(shellQuote(dir.c_str()))).c_str()));
            std::ofstream(dir + "/fpdrive") << "#!/bin/sh\necho \"$PWD\" >> " << ran << "\n";
            ASSERT_EQ(0, chmod((dir + "/fpdrive").c_str(), 0755));
        }
        startUp(kSample, c.startUp);
        std::vector<std::string> vector = pairs(local, root);
        vector.insert(vector.end(), c.check.begin(), c.check.end());
        size_t logFrom = log_.text().size();
        Attempt a = attempt(vector);
        EXPECT_FALSE(isFile(ran)) << slurp(ran);
        EXPECT_EQ("\nCompleted.", a.closing) << a.plan << a.transcript;
        expectInstalled(root);
        EXPECT_NE(std::string::npos,
                  log_.text().find(std::string(SVRINST_BINARY_DIR) + "/" + relativeBundle +
                                       "/bin/linux-x86_64/fpdrive",
                                   logFrom))
            << "the build's engine ran";
    }
}

} // namespace
