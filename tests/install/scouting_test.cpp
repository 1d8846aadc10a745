// scouting_test.cpp: the scout script of a host, and scouting the local host with the real
// /bin/sh: every answer, a scout shell that stops early, the check that every asked type was
// answered, and findFS.
#include "HostileEnvironment.h"
#include "RenameRace.h"
#include "ScoutTestSupport.h"
#include "UntrustedLocations.h"

#include "install/HostIdentity.h"
#include "install/IndexValueCheck.h"
#include "install/OwnEnvironment.h"
#include "install/ScoutAnswers.h"
#include "install/ScoutScript.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<std::string> selectedNames(const InstallHost& host) {
    std::vector<std::string> names;
    for (int i = 0; i < host.scoutSelected.length(); ++i)
        names.push_back(str(InstallType(host.scoutSelected[i]).myName()));
    return names;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class ScoutScriptTest : public ScoutTest {
protected:
    void SetUp() override {
        ScoutTest::SetUp();
        argInfo.config = Configuration("generic defaultPath\nDP\n%%\n"
                                       "generic probeForInstall\nPROBE\n%%\n"
                                       "generic Arch\nlinux\n%%\n"
                                       "generic Base\n/base\n%%\n");
        makeType("BIN", "both", "/opt/k", "@Arch@/bin");
        makeType("LIB", "both", "/opt/lib!");
        makeType("SRV", "server", "/opt/srv");
        makeType("CLI", "client", "/opt/cli");
        makeType("@VAR@", "both", "/opt/var");
        makeType("OFF", "both", "/opt/off").disable();
        makeType("REL", "client", "opt/rel");
        InstallType sub = makeType("SUB", "both", "");
        sub.setPath("@Base@/sub"); // substituted when scouting
        sub.disable();
        makeType("NOROLE", "", "/opt/norole");
        makeType("EMP", "both", "");
        InstallType::data[InstallType::id("EMP")].enable();
        argInfo.platformIndex =
            OperationInfo("KX:fp:BIN:linux%client:bin/kestald:1:1\n", Str("KX"));
    }
};

TEST_F(ScoutScriptTest, OneInputLinePerSelectedTypeInTableOrder) {
    InstallHost host("hosta", "linux", nullptr, ACCESS_DEFAULT);
    host.scoutSelected.put(99); // left from an earlier scout
    EXPECT_EQ(std::string(kOwnEnvironment) + "DP;PFN='KX_';HN='hosta';(\n"
                                             "echo BIN /opt/k linux/bin bin/kestald;\n"
                                             "echo LIB /opt/lib EMPTY NoWaYThiExistS;\n"
                                             "echo CLI /opt/cli EMPTY .installed/KX_CLI;\n"
                                             "echo SUB /base/sub EMPTY .installed/KX_SUB;\n"
                                             "\n) |PROBE",
              str(scoutScript(host)));
    EXPECT_EQ((std::vector<std::string>{"BIN", "LIB", "CLI", "SUB"}), selectedNames(host));
    EXPECT_EQ(1, InstallType(Str("SUB")).enabled()) << "the substituted location is stored";
    EXPECT_EQ("/base/sub", str(InstallType(Str("SUB")).myPath()));
    EXPECT_TRUE(failed(" Host hosta:\n  Error: The entered path `opt/rel' for REL label does "
                       "not start with an '/'."))
        << failuresText();
}

TEST_F(ScoutScriptTest, TheServerHostGetsTheServerTypes) {
    struct Row {
        const char* host;
        std::vector<std::string> selected;
    } rows[] = {
        {"server1", {"BIN", "LIB", "SRV", "SUB"}},
        {"server1.example", {"BIN", "LIB", "CLI", "SUB"}}, // an alias is a client
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.host);
        hostFailures.failures = Array<HostFailure>();
        InstallHost host(row.host, "linux", nullptr, ACCESS_DEFAULT);
        scoutScript(host);
        EXPECT_EQ(row.selected, selectedNames(host));
        // The relative location of a client type is reported on the server too: the role is
        // tested last.
        EXPECT_TRUE(failed("`opt/rel' for REL label")) << failuresText();
    }
}

TEST_F(ScoutScriptTest, WordsThatWouldChangeTheScriptAreRefused) {
    argInfo.config.define("generic", "Evil", "/opt/x;touch /tmp/owned");
    struct Row {
        const char* name;
        const char* path;
        const char* add;
        const char* refused; // in the failure text
    } rows[] = {
        {"EVILPATH", "@Evil@", "",
         "`/opt/x;touch /tmp/owned' as the location of the install "
         "type EVILPATH"},
        {"EVILARCH", "/opt/a", "$(touch /tmp/x)", "`$(touch /tmp/x)' as the architecture part"},
        {"DASHARCH", "/opt/a", "-n",
         "`-n' as the architecture part of the install type "
         "DASHARCH: it may not begin with '-'."},
        {"-e", "/opt/a", "", "`-e' as the name of the install type -e"},
        {"BLANKARCH", "/opt/a", "a b", "`a b' as the architecture part"},
    };
    for (const Row& row : rows)
        makeType(row.name, "both", row.path, row.add);
    InstallHost host("hosta", "linux", nullptr, ACCESS_DEFAULT);
    Str script = scoutScript(host);
    EXPECT_EQ((std::vector<std::string>{"BIN", "LIB", "CLI", "SUB"}), selectedNames(host));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(script.contains(Str(" ") + row.name + " ")) << script;
        EXPECT_TRUE(failed(std::string("  The ") + row.name +
                           " label portion was not scouted: "
                           "Error: refusing " +
                           row.refused))
            << failuresText();
    }
}

// A location given with a reference and a trailing "!" keeps its force flag when the scout
// substitutes it, in every attempt.
TEST_F(ScoutScriptTest, ForcedLocationWithAReferenceStaysForced) {
    InstallType flib = makeType("FLIB", "both", "");
    flib.setPath("@Base@/flib!");
    ASSERT_EQ(1, flib.forceInstall());
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        InstallHost host("hosta", "linux", nullptr, ACCESS_DEFAULT);
        Str script = scoutScript(host);
        EXPECT_TRUE(script.contains("echo FLIB /base/flib EMPTY NoWaYThiExistS;\n")) << script;
        EXPECT_EQ(1, flib.forceInstall());
        EXPECT_EQ("/base/flib", str(flib.myPath()));
    }
}

// Only the file pack that applies to the host is checked: another architecture's refused
// value changes nothing, while a refused value of the host's own pack keeps the type out of
// the scout (and so out of the plan).
TEST_F(ScoutTest, IndexValuesRefusedForTheHostKeepTheTypeOutOfTheScout) {
    makeType("OTHERARCH", "both", (tree / "other").c_str());
    makeType("OWNARCH", "both", (tree / "own").c_str());
    argInfo.platformIndex = OperationInfo("KX:fp:OTHERARCH:solaris2:-bad:1:1\n"
                                          "KX:fp:OTHERARCH:linux-x86_64:bin/ok:1:2\n"
                                          "KX:fp:OWNARCH:linux-x86_64%server:-bad:1:3\n",
                                          Str("KX"));
    InstallHost host("server1", "linux-x86_64", nullptr, ACCESS_DEFAULT);
    EXPECT_TRUE(checkIndexValues(host));
    std::string failures = failuresText();
    EXPECT_EQ(std::string::npos, failures.find("OTHERARCH")) << failures;
    EXPECT_NE(std::string::npos,
              failures.find("`-bad' as the present-if-installed file of OWNARCH (index line 3)"))
        << failures;

    Str script = scoutScript(host);
    EXPECT_EQ((std::vector<std::string>{"OTHERARCH"}), selectedNames(host));
    EXPECT_FALSE(script.contains("OWNARCH")) << script;
    EXPECT_TRUE(logged("Not scouting OWNARCH: it failed its checks on server1"));
}

TEST_F(ScoutTest, NothingSelectedRunsNothing) {
    makeType("ONLYSRV", "server", "/opt/srv");
    InstallHost host(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
    EXPECT_EQ("", str(host.scoutForInstall()));
    EXPECT_TRUE(logged("Nothing to scout!\n"));
    EXPECT_FALSE(logged("executing following command"));
    EXPECT_EQ(0, host.scoutSelected.length());
}

TEST_F(ScoutTest, EveryAnswerFromTheLocalHost) {
    std::string self = str(localName());
    std::vector<std::string> want = everyAnswer(self);
    InstallHost host(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
    std::string reply = str(host.scoutForInstall());
    checkReply(host, reply, want, self);
    EXPECT_EQ("GETFROM:hostb\n", readFile(tree / "oth/KX_OTH")) << "another host's claim stays";
    EXPECT_FALSE(exists(tree / "new")) << "CreatePaths 0 creates nothing";
    EXPECT_EQ(8, host.scoutSelected.length());
    EXPECT_EQ(1, loggedCount("executing following command"));
    EXPECT_EQ("", failuresText());
}

// What a package may have planted in a location is neither written through nor believed: a
// link in a claim's place (to a file, to another host's claim, to a directory) is replaced by
// a claim of the directory's own; a marker that is a link, or that lies in a .installed that
// is a link, is not read.
TEST_F(ScoutTest, PlantedLinksAreNeitherWrittenThroughNorBelieved) {
    std::string self = str(localName());
    const std::string& t = tree.path();
    makeDirs(t + "/outside/dir " + t + "/outside/installed " + t + "/lfile " + t + "/lclaim " + t +
             "/ldir " + t + "/lmark/.installed " + t + "/linst");
    writeFile(t + "/outside/file", "keep\n");
    writeFile(t + "/outside/claim", "GETFROM:hostb\n");
    writeFile(t + "/outside/installed/KX_LINST", "PUSHED:hostb:LINST\n");
    writeFile(t + "/lmark/flag", "x");
    writeFile(t + "/linst/flag", "x");
    struct Link {
        const char* target;
        const char* at;
    } links[] = {
        {"/outside/file", "/lfile/KX_LFILE"},
        {"/outside/claim", "/lclaim/KX_LCLAIM"},
        {"/outside/dir", "/ldir/KX_LDIR"},
        {"/outside/claim", "/lmark/.installed/KX_LMARK"},
        {"/outside/installed", "/linst/.installed"},
    };
    for (const Link& link : links)
        ASSERT_EQ(0, symlink((t + link.target).c_str(), (t + link.at).c_str())) << link.at;
    for (const char* name : {"LFILE", "LCLAIM", "LDIR", "LMARK", "LINST"}) {
        std::string dir = std::string(name);
        for (char& c : dir)
            c = static_cast<char>(std::tolower(c));
        makeType(name, "both", (t + "/" + dir).c_str());
    }
    argInfo.platformIndex = OperationInfo("KX:fp:LMARK:linux-x86_64:flag:1:1\n"
                                          "KX:fp:LINST:linux-x86_64:flag:1:2\n",
                                          Str("KX"));
    claimed = {t + "/lfile", t + "/lclaim", t + "/ldir"};

    InstallHost host(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
    checkReply(host, str(host.scoutForInstall()),
               {"GETFROM:" + self + ":LFILE", "DF", "GETFROM:" + self + ":LCLAIM", "DF",
                "GETFROM:" + self + ":LDIR", "DF", "INSTALLED:LMARK", "INSTALLED:LINST"},
               self);
    EXPECT_EQ("keep\n", readFile(t + "/outside/file"));
    EXPECT_EQ("GETFROM:hostb\n", readFile(t + "/outside/claim"));
    EXPECT_EQ(0, runShell("test -z \"$(ls -A '" + t + "/outside/dir')\"").status)
        << "nothing moved into the linked directory";
    for (const std::string& dir : claimed) {
        SCOPED_TRACE(dir);
        std::string name = "KX_" + dir.substr(dir.rfind('/') + 1);
        for (char& c : name)
            c = static_cast<char>(std::toupper(c));
        EXPECT_EQ(name + "\n", runShell("ls -A '" + dir + "'").out) << "no temporary file left";
        struct stat st;
        ASSERT_EQ(0, lstat((dir + "/" + name).c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is replaced by a file of the directory";
        EXPECT_EQ("GETFROM:" + self + "\n", readFile(dir + "/" + name));
    }
}

// A location whose path another local user could change is refused before the scout writes
// anything there: that user's directory (what the README's trial would find in /tmp if they
// made /tmp/kestal first), their link in a sticky directory, a directory every user may write,
// also when reached through root's links, or made by them while the scout is at work. Root's
// links, a group-writable directory and root's own directory in the sticky one keep working.
TEST_F(ScoutTest, LocationsAnotherUserCouldChangeAreRefusedBeforeAnythingIsWritten) {
    UNTRUSTED_REQUIRE();
    const std::string& base = tree.path();
    ASSERT_EQ(0, runShell(untrusted::prepareScript(base)).status);
    argInfo.config.define("generic", "CreatePaths", "1");
    argInfo.config.define("generic", "defaultPath", untrusted::racingPath(base).c_str());
    for (const untrusted::Case& c : untrusted::cases())
        makeType(c.type, "both", (base + "/" + c.location).c_str(), c.add);
    argInfo.platformIndex = OperationInfo("", Str("KX"));
    std::string self = str(localName());

    InstallHost host(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
    std::vector<std::string> got, created, left;
    for (const std::string& line : linesOf(str(host.scoutForInstall()))) {
        if (line.rfind("LEFT:", 0) == 0)
            left.push_back(line);
        else
            (line.rfind("CREATED:", 0) == 0 ? created : got).push_back(line);
    }
    std::vector<std::string> want = untrusted::expectedReply(base, self);
    untrusted::expectReply(want, got, logText());
    EXPECT_EQ(untrusted::expectedLeft(base), left);
    EXPECT_EQ(
        (std::vector<std::string>{
            "CREATED:OPT:" + base + "/opt/kestal", "CREATED:OPT:" + base + "/opt/kestal/linux",
            "CREATED:ROPT:" + base + "/ropt/k", "CREATED:STAFF:" + base + "/staff/k",
            "CREATED:KN:" + base + "/tmp/kn/bin", "CREATED:KN:" + base + "/tmp/kn",
            "CREATED:DOTS:" + base + "/staff//./k2", "CREATED:UP:" + base + "/ropt/../opt/k3"}),
        created)
        << "nothing made through another user's directory is reported for removal";

    EXPECT_EQ(untrusted::unsafeLeftAlone(), runShell(untrusted::unsafeListing(base)).out);
    for (const untrusted::Case& c : untrusted::cases()) {
        if (*c.reason)
            continue;
        SCOPED_TRACE(c.type);
        EXPECT_EQ("GETFROM:" + self + "\n", readFile(base + "/" + c.blamed + "/KX_" + c.type));
    }
}

// What the walk cannot follow (its table is in trust_path_test.cpp) refuses the location before
// anything is written there: a link whose target is gone when it is read (/proc/self names the
// process that reads it).
TEST_F(ScoutTest, AComponentTheWalkCannotFollowIsRefused) {
    UNTRUSTED_REQUIRE();
    const std::string& base = tree.path();
    ASSERT_EQ(0,
              runShell("set -e\nchmod 755 '" + base + "'\nmkdir -m 1777 '" + base + "/tmp'\ncd '" +
                       base + "/tmp'\n" + untrusted::asNobody() + "mkdir -p nb/x\n")
                  .status);
    argInfo.config.define("generic", "CreatePaths", "1");
    argInfo.platformIndex = OperationInfo("", Str("KX"));
    makeType("PROC", "both", ("/proc/self/root" + base + "/tmp/nb/x").c_str());
    InstallHost host(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
    EXPECT_EQ(std::vector<std::string>{"UNSAFE:PROC:TARGET:/proc/self"},
              linesOf(str(host.scoutForInstall())))
        << logText();
    EXPECT_EQ("", runShell("ls -A '" + base + "/tmp/nb/x'").out) << "written into nobody's";
}

// Directories made for a location that is then refused are reported where root made them, each
// once it is made: not by the path through root's link on the way, and also when that link is
// gone when the scout decides (a stand-in mkdir removes it once it made the directory). Nothing
// is made in the directory that every user may write.
TEST_F(ScoutTest, DirectoriesMadeForARefusedLocationAreReportedWhereTheyWereMade) {
    const std::string& t = tree.path();
    ASSERT_EQ(0, runShell("set -e\ncd '" + t + "'\nmkdir -p data/opt data/gone bin\n" +
                          "mkdir -m 777 data/opt/ww data/gone/ww\nln -s data/opt opt\n" +
                          "ln -s data/gone gone\nprintf '#!/bin/sh\\n/bin/mkdir \"$@\" || "
                          "exit\\ncase \"$*\" in *gone/new*) rm -f " +
                          t + "/gone;; esac\\n' > bin/mkdir\nchmod 755 bin/mkdir\n")
                     .status);
    argInfo.config.define("generic", "CreatePaths", "1");
    argInfo.config.define("generic", "defaultPath",
                          Str(("PATH=" + t + "/bin:/bin:/usr/bin; umask 022").c_str()));
    argInfo.platformIndex = OperationInfo("", Str("KX"));
    makeType("VIA", "both", (t + "/opt/new/../ww/k").c_str());
    makeType("GONE", "both", (t + "/gone/new/../ww/k").c_str());
    InstallHost host(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
    EXPECT_EQ((std::vector<std::string>{
                  "UNSAFE:VIA:WRITABLE:" + t + "/data/opt/ww",
                  "LEFT:VIA:" + t + "/opt/new:" + t + "/data/opt/new",
                  "UNSAFE:GONE:WRITABLE:" + t + "/data/gone/ww",
                  "LEFT:GONE:" + t + "/gone/new:" + t + "/data/gone/new",
              }),
              linesOf(str(host.scoutForInstall())))
        << logText();
    for (const char* open : {"/data/opt/ww", "/data/gone/ww"})
        EXPECT_EQ("", runShell("ls -A '" + t + open + "'").out) << "made where all may write";
}

// Another local user (nobody) swaps a link of its own to a directory of root's in and out of
// the missing /tmp/kwhole as fast as it can while root scouts /tmp/kwhole/bin, hundreds of
// times: root never makes a directory through the link. Each attempt claims the location in a
// /tmp/kwhole that root made, refuses nobody's link, or finds the name taken (read-only).
TEST_F(ScoutTest, ALinkSwappedInNeverGetsRootToMakeDirectoriesThroughIt) {
    RACE_REQUIRE();
    race::PrivateTmp tmp;
    ASSERT_EQ("", tmp.why());
    argInfo.config.define("generic", "CreatePaths", "1");
    argInfo.platformIndex = OperationInfo("", Str("KX"));
    makeType("BIN", "both", "/tmp/kwhole/bin");
    const std::string victim = "/usr/local/victim";
    const std::string self = str(localName());
    const int kAttempts = 300;
    int claims = 0, refusals = 0, made = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        race::fresh({"/tmp/kwhole", "/tmp/klink", "/tmp/kwatch", victim});
        ASSERT_EQ(0, mkdir(victim.c_str(), 0755));
        ASSERT_EQ(0,
                  runShell(std::string(untrusted::asNobody()) + "ln -s " + victim + " /tmp/klink")
                      .status);
        race::Racer racer({"/tmp/klink", "/tmp/kwhole", "/tmp/kwatch"});
        ASSERT_EQ("", racer.why());
        InstallHost host(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
        std::string reply = str(host.scoutForInstall());
        racer.stop();
        std::vector<std::string> inVictim = race::ownedByRootBelow(victim);
        if (!inVictim.empty()) {
            ++made;
            ADD_FAILURE() << "attempt " << attempt << ": root made " << inVictim[0] << " (" << reply
                          << ")";
        }
        std::vector<std::string> answers;
        for (const std::string& line : linesOf(reply)) {
            if (line.rfind("CREATED:", 0) != 0 && line.rfind("LEFT:", 0) != 0)
                answers.push_back(line);
        }
        if (!answers.empty() && answers[0] == "GETFROM:" + self + ":BIN")
            ++claims;
        else if (!answers.empty() && answers[0].rfind("UNSAFE:BIN:", 0) == 0)
            ++refusals;
        else if (answers != std::vector<std::string>{"READONLY:BIN"})
            ADD_FAILURE() << "attempt " << attempt << ": " << reply;
    }
    EXPECT_GT(refusals, 0) << "the link was never in the way";
    std::printf("%d attempts against the swapped link: %d claimed in root's own /tmp/kwhole, %d "
                "refused, %d found the name taken, %d made directories through the link\n",
                kAttempts, claims, refusals, kAttempts - claims - refusals, made);
}

// A run as another user than root (IgnoreRoot) trusts that user as it trusts root, and nobody
// else: nobody's scout claims a location that it makes below the sticky "tmp", its own
// directory there and a location through its own link, but refuses one below a directory of
// another user (daemon) that every user may write, and root's sticky "tmp" itself, which every
// user may write.
TEST_F(ScoutTest, ARunAsAnotherUserTrustsThatUserAndRoot) {
    UNTRUSTED_REQUIRE();
    const std::string& t = tree.path();
    ASSERT_EQ(0, runShell("set -e\nchmod 755 '" + t + "'\nmkdir -m 1777 '" + t + "/tmp' '" + t +
                          "/tmp/dd'\nchown daemon '" + t + "/tmp/dd'\ncd '" + t + "/tmp'\n" +
                          untrusted::asNobody() + "sh -c 'mkdir own && ln -s own nblink'\n")
                     .status);
    argInfo.config.define("generic", "CreatePaths", "1");
    argInfo.config.define("generic", "Shell",
                          (std::string(untrusted::asNobody()) + "/bin/sh").c_str());
    argInfo.platformIndex = OperationInfo("", Str("KX"));
    makeType("NEW", "both", (t + "/tmp/nbk/bin").c_str());
    makeType("OWN", "both", (t + "/tmp/own").c_str());
    makeType("LNK", "both", (t + "/tmp/nblink/sub").c_str());
    makeType("DAE", "both", (t + "/tmp/dd/k").c_str());
    makeType("ROOT", "both", (t + "/tmp").c_str());
    claimed = {t + "/tmp/nbk/bin", t + "/tmp/own", t + "/tmp/own/sub"};
    std::string self = str(localName());
    InstallHost host(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
    checkReply(host, str(host.scoutForInstall()),
               {"CREATED:NEW:" + t + "/tmp/nbk/bin", "CREATED:NEW:" + t + "/tmp/nbk",
                "GETFROM:" + self + ":NEW", "DF", "GETFROM:" + self + ":OWN", "DF",
                "CREATED:LNK:" + t + "/tmp/nblink/sub", "GETFROM:" + self + ":LNK", "DF",
                "UNSAFE:DAE:OWNER=1:" + t + "/tmp/dd", "UNSAFE:ROOT:SHARED:" + t + "/tmp"},
               self);
    EXPECT_EQ("", runShell("ls -A '" + t + "/tmp/dd'").out) << "nothing made in daemon's";
    struct stat st;
    ASSERT_EQ(0, stat((t + "/tmp/nbk/bin/KX_NEW").c_str(), &st));
    EXPECT_EQ(race::kNobody, st.st_uid) << "the scout ran as nobody";
}

// Another local user (nobody) swaps a directory of its own in and out of /tmp/kestal as fast
// as it can while root scouts /tmp/kestal/bin, hundreds of times with fresh directories: root's
// claim never lands in nobody's directory. Each attempt refuses the location, claims it in a
// /tmp/kestal that root made, which nobody can no longer move, or finds it gone (read-only).
TEST_F(ScoutTest, ARenamingUserNeverGetsTheClaim) {
    RACE_REQUIRE();
    race::PrivateTmp tmp;
    ASSERT_EQ("", tmp.why());
    argInfo.config.define("generic", "CreatePaths", "1");
    argInfo.platformIndex = OperationInfo("", Str("KX"));
    makeType("BIN", "both", "/tmp/kestal/bin");
    const std::string self = str(localName());
    const int kAttempts = 200;
    int claims = 0, refusals = 0;
    std::vector<std::string> wins;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        race::fresh({"/tmp/kestal", "/tmp/k2"});
        race::Racer racer({"/tmp/k2", "/tmp/kestal", "/tmp/k2/bin"});
        ASSERT_EQ("", racer.why());
        InstallHost host(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
        std::string reply = str(host.scoutForInstall());
        racer.stop();
        std::vector<std::string> answers;
        for (const std::string& line : linesOf(reply)) {
            if (line.rfind("CREATED:", 0) != 0 && line.rfind("LEFT:", 0) != 0)
                answers.push_back(line);
        }
        struct stat st;
        if (!answers.empty() && answers[0] == "GETFROM:" + self + ":BIN") {
            ++claims;
            EXPECT_TRUE(lstat("/tmp/kestal", &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == 0)
                << "attempt " << attempt << ": claimed through a /tmp/kestal that is not root's";
            EXPECT_EQ("GETFROM:" + self + "\n", readFile("/tmp/kestal/bin/KX_BIN"));
        } else if (!answers.empty() && answers[0].rfind("UNSAFE:BIN:", 0) == 0) {
            ++refusals;
        } else if (answers != std::vector<std::string>{"READONLY:BIN"}) {
            ADD_FAILURE() << "attempt " << attempt << ": " << reply;
        }
        for (const std::string& path :
             race::ownedByRootBelow(race::nobodysDirectory("/tmp/k2", "/tmp/kestal")))
            wins.push_back("attempt " + std::to_string(attempt) + ": " + path + " (" + reply + ")");
    }
    EXPECT_EQ(std::vector<std::string>{}, wins) << "root wrote into nobody's directory";
    EXPECT_GT(refusals, 0) << "the rename loop never got in the way";
    std::printf("%d attempts against the rename loop: %d claimed in root's own /tmp/kestal, %d "
                "refused, %d found it gone, %zu won by nobody\n",
                kAttempts, claims, refusals, kAttempts - claims - refusals, wins.size());
}

// This machine's own directories on the way to the sample media's default locations (below
// /usr/local, /tmp, /var/spool and /opt) pass the check: with "create if missing" off, each
// location that is not there yet is reported missing, not refused, and nothing is made.
TEST_F(ScoutTest, TheSystemsOwnDirectoriesPassTheCheck) {
    argInfo.config.define("generic", "CreatePaths", "0");
    std::string unique = tree.path().substr(tree.path().rfind('/') + 1) + "-default";
    std::vector<std::string> locations = {"/usr/local/" + unique + "/bin", "/tmp/" + unique + "/db",
                                          "/var/spool/" + unique + "/db", "/opt/" + unique};
    const char* names[] = {"DBIN", "DDB", "DSPOOL", "DOPT"};
    for (size_t i = 0; i < locations.size(); ++i) {
        ASSERT_FALSE(exists(locations[i]));
        makeType(names[i], "both", locations[i].c_str());
    }
    InstallHost host(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
    std::vector<std::string> got = linesOf(str(host.scoutForInstall()));
    EXPECT_EQ((std::vector<std::string>{"CREATE_FAILURE:DBIN", "CREATE_FAILURE:DDB",
                                        "CREATE_FAILURE:DSPOOL", "CREATE_FAILURE:DOPT"}),
              got)
        << logText();
    for (const std::string& location : locations)
        EXPECT_FALSE(exists(location.substr(0, location.find(unique) + unique.size())));
}

// A listing that cannot be read as a numeric owner and a mode (an ls that does not know -n,
// or that prints names) refuses the location rather than letting it pass unchecked.
TEST_F(ScoutTest, AListingThatCannotBeReadRefusesTheLocation) {
    makeDirs(tree / "bin " + tree / "loc");
    struct Case {
        const char* ls;
        const char* reply;
    } cases[] = {
        {"echo 'ls: invalid option -- n' >&2; exit 2", "UNSAFE:LOC:UNREADABLE:/"},
        {"exec /bin/ls -ld \"$2\"", "UNSAFE:LOC:OWNER=root:/"},
    };
    makeType("LOC", "both", (tree / "loc").c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ls);
        writeFile(tree / "bin/ls", std::string("#!/bin/sh\n") + c.ls + "\n");
        ASSERT_EQ(0, chmod((tree / "bin/ls").c_str(), 0755));
        argInfo.config.define("generic", "defaultPath",
                              Str(("PATH=" + tree / "bin" + ":/bin:/usr/bin; umask 022").c_str()));
        InstallHost host(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
        EXPECT_EQ(std::vector<std::string>{c.reply}, linesOf(str(host.scoutForInstall())));
        EXPECT_FALSE(exists(tree / "loc/LOC")) << "no claim";
    }
}

// A marker's first line alone is read, and only when it names its own type: a marker cannot
// answer for other types or name a directory.
TEST_F(ScoutTest, OnlyAMarkersFirstLineForItsOwnTypeIsReported) {
    std::string self = str(localName());
    const std::string& t = tree.path();
    makeDirs(t + "/appd/.installed " + t + "/evil/.installed " + t + "/cat");
    writeFile(t + "/appd/flag", "x");
    writeFile(t + "/appd/.installed/KX_APPD",
              "PUSHED:vm:APPD\nGETFROM:vm:CAT\nDF_DATA#/outside#/dev/x#999999:1k#/\n");
    writeFile(t + "/evil/flag", "x");
    writeFile(t + "/evil/.installed/KX_EVIL", "PUSHED:vm:CAT\n");
    makeType("APPD", "both", (t + "/appd").c_str());
    makeType("EVIL", "both", (t + "/evil").c_str());
    makeType("CAT", "both", (t + "/cat").c_str());
    argInfo.platformIndex = OperationInfo("KX:fp:APPD:linux-x86_64:flag:1:1\n"
                                          "KX:fp:EVIL:linux-x86_64:flag:1:2\n",
                                          Str("KX"));
    InstallHost host(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
    std::vector<std::string> got = linesOf(str(host.scoutForInstall()));
    ASSERT_EQ(4u, got.size());
    EXPECT_EQ("PUSHED:vm:APPD", got[0]);
    EXPECT_EQ("INSTALLED:EVIL", got[1]);
    EXPECT_EQ("GETFROM:" + self + ":CAT", got[2]);
    EXPECT_EQ(0u, got[3].find("DF_DATA#" + t + "/cat#")) << got[3];
}

// A marker is read only from a .installed that is a directory of root's (the user the scout
// runs as) that no other user may write: in one of nobody's, or one that others may write
// (sticky or not, or through a group that nobody is in), anyone could have put it, so it tells
// nothing and the portion counts as installed by other means.
TEST_F(ScoutTest, MarkersAreReadOnlyFromADirectoryNoOtherUserMayWrite) {
    UNTRUSTED_REQUIRE();
    const std::string& t = tree.path();
    struct Case {
        const char* type;
        const char* prepare; // run in the location, whose .installed holds the type's marker
        const char* reply;
    } cases[] = {
        {"ROOTS", ":", "PUSHED:vm:ROOTS"},
        {"NOBODYS", "chown nobody .installed", "INSTALLED:NOBODYS"},
        {"ALLMAY", "chmod 777 .installed", "INSTALLED:ALLMAY"},
        {"STICKY", "chmod 1777 .installed", "INSTALLED:STICKY"},
        {"GROUPMAY", "chgrp nogroup .installed && chmod 775 .installed", "INSTALLED:GROUPMAY"},
        {"LINKED", "mv .installed real && ln -s real .installed", "INSTALLED:LINKED"},
    };
    std::string index;
    std::vector<std::string> want;
    for (const Case& c : cases) {
        const std::string dir = t + "/" + c.type;
        makeDirs(dir + "/.installed");
        writeFile(dir + "/flag", "x");
        writeFile(dir + "/.installed/KX_" + c.type, std::string("PUSHED:vm:") + c.type + "\n");
        ASSERT_EQ(0, runShell("cd '" + dir + "' && " + c.prepare).status) << c.type;
        makeType(c.type, "both", dir.c_str());
        index += std::string("KX:fp:") + c.type +
                 ":linux-x86_64:flag:1:" + std::to_string(&c - cases + 1) + "\n";
        want.push_back(c.reply);
    }
    argInfo.platformIndex = OperationInfo(index.c_str(), Str("KX"));
    InstallHost host(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
    EXPECT_EQ(want, linesOf(str(host.scoutForInstall()))) << logText();
}

// Another local user (nobody) plants links to root's file at the claim's fresh name ("."
// prefix, type, "." and the scout shell's process id), ahead of the process ids and again the
// moment root removes one, in a directory that every user may write, while root scouts it
// hundreds of times, with dash and with bash as the shell. The listing shows the directory as
// root's own (as it would with an access control list that the walk does not read), so the
// scout takes it as the location and claims it: the claim's text never goes through nobody's
// link, so root's file keeps its text. (Without the listing's lie the location is refused.)
TEST_F(ScoutTest, AClaimIsNeverWrittenThroughALinkPlantedAtItsFreshName) {
    PLANTER_REQUIRE();
    race::PrivateTmp tmp;
    ASSERT_EQ("", tmp.why());
    const std::string hiding = "/usr/local/hiding";
    ASSERT_TRUE(race::writeHidingLs(hiding, {"/tmp/shared"}));
    argInfo.config.define("generic", "CreatePaths", "1");
    argInfo.config.define("generic", "defaultPath",
                          Str(("PATH=" + hiding + ":/bin:/usr/bin; umask 022").c_str()));
    argInfo.platformIndex = OperationInfo("", Str("KX"));
    makeType("BIN", "both", "/tmp/shared");
    const std::string victim = "/usr/local/victim";
    const std::string self = str(localName());
    const char* const shells[] = {"/bin/dash", "/bin/bash"};
    const int kAttempts = 300;
    int claims[2] = {0, 0}, refusals[2] = {0, 0}, wins[2] = {0, 0};
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int s = attempt % 2;
        argInfo.config.define("generic", "Shell", shells[s]);
        race::fresh({"/tmp/shared", victim});
        ASSERT_EQ(0, mkdir("/tmp/shared", 0755));
        ASSERT_EQ(0, chmod("/tmp/shared", 01777));
        writeFile(victim, "root's own\n");
        race::Racer planter(race::planterProgram(), {"/tmp/shared", ".KX_BIN.", victim, "256"});
        ASSERT_EQ("", planter.why());
        InstallHost host(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
        std::string reply = str(host.scoutForInstall());
        planter.stop();
        if (readFile(victim) != "root's own\n") {
            ++wins[s];
            continue;
        }
        std::vector<std::string> answers = linesOf(reply);
        if (!answers.empty() && answers[0] == "GETFROM:" + self + ":BIN") {
            ++claims[s];
            EXPECT_EQ("GETFROM:" + self + "\n", readFile("/tmp/shared/KX_BIN"));
        } else if (answers == std::vector<std::string>{"READONLY:BIN"}) {
            ++refusals[s];
        } else {
            ADD_FAILURE() << "attempt " << attempt << ": " << reply;
        }
    }
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(0, wins[s]) << shells[s] << ": root wrote its claim through nobody's link";
        std::printf("%d attempts with %s against links at the claim's fresh name: %d claimed, %d "
                    "found the name taken, %d wrote root's file through the link\n",
                    kAttempts / 2, shells[s], claims[s], refusals[s], wins[s]);
    }
    EXPECT_GT(refusals[0] + refusals[1], 0) << "the links were never in the way";
}

// The scout script of two locations, run under dash and under bash as /bin/sh with each row of
// hostile::rows in its environment, answers as without it: root's link "nl" to
// "s/good<newline>X", where nobody's link leads to root's "victim" (root's "s/good" and
// "s/good\nX", a backslash and an n, stand beside it), is refused as unexaminable; "small", a
// memory file system of its own, is claimed, with the same disk record. Neither nobody's
// getfacl nor bash's functions run, and nothing is written into victim.
TEST_F(ScoutTest, NoVariableOfTheEnvironmentChangesTheScoutsAnswers) {
    HOSTILE_REQUIRE();
    UNTRUSTED_REQUIRE();
    const std::string& t = tree.path();
    const std::string fakes = t + "/s/fakes", canary = t + "/canary";
    ASSERT_EQ(0, runShell("set -e\nT='" + t +
                          "'\nchmod 755 \"$T\"\nmkdir -m 1777 \"$T/s\"\n"
                          "mkdir \"$T/s/good\" \"$T/s/good\\\\nX\" \"$T/victim\" \"$T/small\"\n"
                          "ln -s \"$T/s/good\nX\" \"$T/nl\"\n" +
                          untrusted::asNobody() + "ln -s \"$T/victim\" \"$T/s/good\nX\"\n" +
                          hostile::fakesScript(fakes, canary))
                     .status);
    makeType("NL", "both", (t + "/nl").c_str());
    makeType("DF", "both", (t + "/small").c_str());
    argInfo.platformIndex = OperationInfo("", Str("KX"));
    InstallHost host(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
    const std::string script = str(scoutScript(host));
    const std::string self = str(localName());

    hostile::Run without = hostile::run(script, {"nothing added", {}}, false, {t + "/small"});
    std::vector<std::string> lines = linesOf(without.out);
    ASSERT_EQ(3u, lines.size()) << without.out;
    EXPECT_EQ("UNSAFE:NL:UNREADABLE:" + t + "/nl", lines[0]);
    EXPECT_EQ("GETFROM:" + self + ":DF", lines[1]);
    EXPECT_TRUE(std::regex_match(
        lines[2], std::regex("DF_DATA#" + t + "/small#svrinst-small#[0-9]+:1k#" + t + "/small")))
        << lines[2];
    for (bool bash : {false, true}) {
        for (const hostile::Row& row : hostile::rows(fakes, canary)) {
            SCOPED_TRACE(std::string(bash ? "bash: " : "dash: ") + row.why);
            EXPECT_EQ(without.out, hostile::run(script, row, bash, {t + "/small"}).out);
            EXPECT_EQ("", readFile(canary)) << "a fake ran";
            std::remove(canary.c_str());
        }
    }
    EXPECT_EQ("", runShell("find '" + t + "/victim' '" + t + "/s/good' '" + t +
                           "/s/good\\nX' -mindepth 1")
                      .out);
}

// With "create if missing", every directory the scout makes is reported, deepest first, before
// its type's answer; directories that were there are not.
TEST_F(ScoutTest, DirectoriesTheScoutMakesAreReported) {
    argInfo.config.define("generic", "CreatePaths", "1");
    std::string self = str(localName());
    const std::string& t = tree.path();
    makeDirs(t + "/have");
    makeType("NEWA", "both", (t + "/n1/n2").c_str(), "a/b");
    makeType("NEWB", "both", (t + "/have/n3").c_str());
    argInfo.platformIndex = OperationInfo("", Str("KX"));
    claimed = {t + "/n1/n2/a/b", t + "/have/n3"};
    InstallHost host(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
    checkReply(host, str(host.scoutForInstall()),
               {"CREATED:NEWA:" + t + "/n1/n2", "CREATED:NEWA:" + t + "/n1",
                "CREATED:NEWA:" + t + "/n1/n2/a/b", "CREATED:NEWA:" + t + "/n1/n2/a",
                "GETFROM:" + self + ":NEWA", "DF", "CREATED:NEWB:" + t + "/have/n3",
                "GETFROM:" + self + ":NEWB", "DF"},
               self);
}

// The scout shell of a host stops after answering its first type; the two types after it get
// no reply line, and the check after planning files each as a failure.
TEST_F(ScoutTest, AShellThatStopsEarlyLeavesTypesUnansweredAndFailed) {
    // The scout's first mkdir ends its shell.
    argInfo.config.define("generic", "defaultPath",
                          "PATH=\"/bin:/usr/bin\"; umask 022; mkdir() { exit 7; }");
    makeDirs(tree / "first");
    makeType("FIRST", "both", (tree / "first").c_str());
    makeType("SECOND", "both", (tree / "second").c_str());
    makeType("THIRD", "both", (tree / "third").c_str());
    InstallHost host(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
    std::vector<std::string> lines = linesOf(str(host.scoutForInstall()));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("GETFROM:" + str(localName()) + ":FIRST", lines[0]);
    EXPECT_EQ(0u, lines[1].find("DF_DATA#"));

    host.setState(InstallType(Str("FIRST")), FS_PUSH); // what the planning made of the reply
    fileUnansweredScoutTypes(host);
    std::string failures = failuresText();
    EXPECT_EQ(std::string::npos, failures.find("FIRST label")) << failures;
    for (const char* name : {"SECOND", "THIRD"}) {
        SCOPED_TRACE(name);
        std::string location = tree / (std::string(name) == "SECOND" ? "second" : "third");
        EXPECT_NE(std::string::npos,
                  failures.find(std::string("  No answer came about the ") + name +
                                " label portion (" + location +
                                "): the scouting of this host stopped early or its output was "
                                "lost."))
            << failures;
        EXPECT_EQ(FS_FAILED, host.getState(InstallType(Str(name))));
    }
}

TEST_F(ScoutTest, AnsweredTypesFileNothing) {
    InstallHost host("hosta", "linux-x86_64", nullptr, ACCESS_DEFAULT);
    for (const char* name : {"A1", "A2", "A3"}) {
        InstallType type = makeType(name, "both", "/opt/a");
        host.scoutSelected.put(type.myId());
    }
    host.setState(InstallType(Str("A1")), FS_INSTALLED);
    host.setState(InstallType(Str("A2")), FS_GETFROM);
    host.setState(InstallType(Str("A3")), FS_FAILED);
    fileUnansweredScoutTypes(host);
    EXPECT_EQ("", failuresText());
    host.scoutSelected = Array<int>();
    fileUnansweredScoutTypes(host);
    EXPECT_EQ("", failuresText());
}

TEST_F(ScoutTest, FindFsCreatesTheDirectoryAndResolvesIt) {
    InstallHost host(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
    std::string dir = tree / "made/for-it";
    Str server = "old", serverPath = "old";
    ASSERT_EQ(1, host.findFS(dir.c_str(), server, serverPath)) << logText();
    EXPECT_TRUE(exists(dir));
    EXPECT_EQ(str(localName()), str(server));
    EXPECT_EQ(dir, str(serverPath));
    EXPECT_TRUE(
        logged("Generic: resolving server/dir on " + str(localName()) + ", path is " + dir));
    EXPECT_TRUE(logged("pdfs local\n"));

    // A file where the directory belongs.
    writeFile(tree / "plain", "x");
    EXPECT_EQ(0, host.findFS((tree / "plain").c_str(), server, serverPath));
    EXPECT_EQ("", str(server));
    EXPECT_EQ("", str(serverPath));
    EXPECT_TRUE(logged("findFS (not a dir): " + tree / "plain" + ": not a directory"));

    // Shell syntax in the path stays part of the directory's name.
    std::string odd = tree / "x;touch${IFS}owned;`touch${IFS}owned`";
    EXPECT_EQ(1, host.findFS(odd.c_str(), server, serverPath)) << logText();
    EXPECT_EQ(odd, str(serverPath));
    EXPECT_TRUE(exists(odd));
    EXPECT_FALSE(exists("owned"));
}

} // namespace
