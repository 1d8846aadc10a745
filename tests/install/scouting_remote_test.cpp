// scouting_remote_test.cpp: scouting real remote hosts over rsh and rexec (scripts/testhosts).
// The test hosts share this machine's file system, so hosts that scout the same locations
// see each other's claims.
#include "RenameRace.h"
#include "ScoutTestSupport.h"
#include "TestHosts.h"
#include "UntrustedLocations.h"

#include "install/HostIdentity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

class RemoteScoutTest : public ScoutTest {
protected:
    const std::string& nameA() { return testhosts::settings().names.at(0); }
    const std::string& nameB() { return testhosts::settings().names.at(1); }
    const std::string& password() { return testhosts::settings().password; }
};

TEST_F(RemoteScoutTest, EveryAnswerFromATestHost) {
    TESTHOSTS_REQUIRE();
    std::vector<std::string> want = everyAnswer(nameA());
    InstallHost host(nameA().c_str(), "linux-x86_64", nullptr, ACCESS_TRUSTED_HOST);
    std::string reply = str(host.scoutForInstall());
    checkReply(host, reply, want, nameA());
    EXPECT_EQ("GETFROM:hostb\n", readFile(tree / "oth/KX_OTH")) << "another host's claim stays";
    EXPECT_EQ("", failuresText());
}

// The local host claims the shared locations first; each test host then inherits every one
// of them. Each host is asked about all its types with one command.
TEST_F(RemoteScoutTest, OneScoutCommandPerHostAndClaimsSeenByTheOthers) {
    TESTHOSTS_REQUIRE();
    const char* names[] = {"SA", "SB", "SC", "SD", "SE"};
    for (const char* name : names)
        makeType(name, "both", (tree / name).c_str(), name[1] == 'C' ? "arch" : "");
    std::string self = str(localName());
    std::unique_ptr<InstallHost> hosts[] = {
        std::make_unique<InstallHost>(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT),
        std::make_unique<InstallHost>(nameA().c_str(), "linux-x86_64", nullptr,
                                      ACCESS_TRUSTED_HOST),
        std::make_unique<InstallHost>(nameB().c_str(), "linux-x86_64", password().c_str(),
                                      ACCESS_ROOT_PASSWORD),
    };
    for (auto& host : hosts) {
        SCOPED_TRACE(str(host->getName()));
        std::vector<std::string> lines;
        size_t made = 0; // the directories the first scout made, SC's architecture part too
        for (const std::string& line : linesOf(str(host->scoutForInstall()))) {
            if (line.rfind("CREATED:", 0) == 0)
                ++made;
            else
                lines.push_back(line);
        }
        bool first = host == hosts[0];
        EXPECT_EQ(first ? 6u : 0u, made);
        ASSERT_EQ(first ? 10u : 5u, lines.size());
        for (size_t i = 0, at = 0; i < 5; ++i, at += first ? 2 : 1) {
            EXPECT_EQ("GETFROM:" + self + ":" + names[i], lines[at]);
            if (first) {
                EXPECT_EQ(0u, lines[at + 1].find("DF_DATA#" + tree / names[i]));
            }
        }
    }
    // The measurement: scout commands in the debug log, one per host for all five types.
    EXPECT_EQ(3, loggedCount("executing following command #"));
    std::printf("scout commands for 3 hosts with 5 types each: %d\n",
                loggedCount("executing following command #"));
    EXPECT_EQ("", failuresText());
}

// The scout runs on the target host, and so do its checks: locations that nobody prepared in
// the host's private directory are refused there and nothing is written to them; root's own
// locations are claimed.
TEST_F(RemoteScoutTest, LocationsAnotherUserCouldChangeAreRefusedOnATestHost) {
    TESTHOSTS_REQUIRE();
    UNTRUSTED_REQUIRE();
    ASSERT_FALSE(testhosts::settings().privateDir.empty());
    const std::string base = testhosts::settings().privateDir + "/untrusted";
    struct RemovedAtEnd {
        std::string host, dir;
        ~RemovedAtEnd() { testhosts::onHost(host, "rm -rf '" + dir + "'"); }
    } removed{nameA(), base};
    ASSERT_TRUE(
        testhosts::onHost(nameA(), "mkdir -m 700 '" + base + "'\n" + untrusted::prepareScript(base))
            .ok);
    argInfo.config.define("generic", "CreatePaths", "1");
    argInfo.config.define("generic", "defaultPath", untrusted::racingPath(base).c_str());
    for (const untrusted::Case& c : untrusted::cases())
        makeType(c.type, "both", (base + "/" + c.location).c_str(), c.add);
    argInfo.platformIndex = OperationInfo("", Str("KX"));

    InstallHost host(nameA().c_str(), "linux-x86_64", nullptr, ACCESS_TRUSTED_HOST);
    std::vector<std::string> got, left;
    for (const std::string& line : linesOf(str(host.scoutForInstall()))) {
        if (line.rfind("LEFT:", 0) == 0)
            left.push_back(line);
        else if (line.rfind("CREATED:", 0) != 0)
            got.push_back(line);
    }
    std::vector<std::string> want = untrusted::expectedReply(base, nameA());
    untrusted::expectReply(want, got, logText());
    EXPECT_EQ(untrusted::expectedLeft(base), left);
    testhosts::HostRun listing = testhosts::onHost(nameA(), untrusted::unsafeListing(base));
    EXPECT_TRUE(listing.ok);
    EXPECT_EQ(untrusted::unsafeLeftAlone(), listing.out);
    EXPECT_EQ("GETFROM:" + nameA() + "\n",
              testhosts::readOnHost(nameA(), base + "/tmp/kr/KX_KR").out);
}

// The rename race on a test host: nobody's loop runs there, in the host's private directory,
// while the scout comes over rsh, a hundred times with fresh directories. Root's claim never
// lands in nobody's directory: the scout refuses the location, claims it in a kestal directory
// that root made, or finds it gone (read-only).
TEST_F(RemoteScoutTest, ARenamingUserOnATestHostNeverGetsTheClaim) {
    TESTHOSTS_REQUIRE();
    RACE_REQUIRE();
    ASSERT_FALSE(testhosts::settings().privateDir.empty());
    const std::string base = testhosts::settings().privateDir + "/race";
    const std::string tmp = base + "/tmp";
    struct RemovedAtEnd {
        std::string host, dir;
        ~RemovedAtEnd() {
            testhosts::onHost(host, "kill -9 `cat '" + dir + "/racer.pid'`; rm -rf '" + dir + "'");
        }
    } removed{nameA(), base};
    ASSERT_TRUE(
        testhosts::onHost(nameA(), "mkdir -m 755 '" + base + "' && mkdir -m 1777 '" + tmp + "'")
            .ok);
    argInfo.config.define("generic", "CreatePaths", "1");
    argInfo.platformIndex = OperationInfo("", Str("KX"));
    makeType("BIN", "both", (tmp + "/kestal/bin").c_str());
    // Starts nobody's loop on the host and returns once it swaps.
    const std::string start =
        "cd '" + tmp + "' && rm -rf kestal k2 ../racer.out && { " + untrusted::asNobody() +
        race::racerProgram() + " " + tmp + "/k2 " + tmp + "/kestal " + tmp +
        "/k2/bin >../racer.out 2>&1 </dev/null & echo $! >../racer.pid; } && n=0 && "
        "while ! grep -q r ../racer.out && [ $n -lt 2000 ]; do n=$((n+1)); sleep 0.01; done; "
        "grep -q r ../racer.out";
    // Stops it, then lists what of root's lies in nobody's directory, and whether a kestal of
    // root's holds the claim.
    const std::string stop =
        "cd '" + tmp +
        "' && P=`cat ../racer.pid` && kill -9 $P && n=0 && "
        "while kill -0 $P 2>/dev/null && [ $n -lt 2000 ]; do n=$((n+1)); sleep 0.01; done; "
        "for d in k2 kestal; do if [ -d $d ] && [ ! -h $d ] && [ `stat -c %u $d` = 65534 ]; "
        "then find $d -mindepth 1 -uid 0; fi; done; "
        "if [ -d kestal ] && [ ! -h kestal ] && [ `stat -c %u kestal` = 0 ] && "
        "[ -f kestal/bin/KX_BIN ]; then echo ROOTS-CLAIM; fi";
    const int kAttempts = 100;
    int claims = 0, refusals = 0;
    std::vector<std::string> wins;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        ASSERT_TRUE(testhosts::onHost(nameA(), start).ok) << "attempt " << attempt;
        InstallHost host(nameA().c_str(), "linux-x86_64", nullptr, ACCESS_TRUSTED_HOST);
        std::string reply = str(host.scoutForInstall());
        testhosts::HostRun after = testhosts::onHost(nameA(), stop);
        ASSERT_TRUE(after.ok) << "attempt " << attempt;
        std::vector<std::string> answers;
        for (const std::string& line : linesOf(reply)) {
            if (line.rfind("CREATED:", 0) != 0 && line.rfind("LEFT:", 0) != 0)
                answers.push_back(line);
        }
        // What lies in nobody's directory, and the mark of a claim in root's kestal.
        const std::string mark = "ROOTS-CLAIM\n";
        std::string found = after.out;
        bool rootsClaim = found.size() >= mark.size() &&
                          found.compare(found.size() - mark.size(), mark.size(), mark) == 0;
        if (rootsClaim)
            found.resize(found.size() - mark.size());
        if (!answers.empty() && answers[0] == "GETFROM:" + nameA() + ":BIN") {
            ++claims;
            EXPECT_TRUE(rootsClaim) << "attempt " << attempt << ": not in a kestal of root's";
        } else if (!answers.empty() && answers[0].rfind("UNSAFE:BIN:", 0) == 0) {
            ++refusals;
        } else if (answers != std::vector<std::string>{"READONLY:BIN"}) {
            ADD_FAILURE() << "attempt " << attempt << ": " << reply;
        }
        if (!found.empty())
            wins.push_back("attempt " + std::to_string(attempt) + ": " + found + reply);
    }
    EXPECT_EQ(std::vector<std::string>{}, wins) << "root wrote into nobody's directory";
    EXPECT_GT(refusals, 0) << "the rename loop never got in the way";
    std::printf("%d scouts over rsh against the rename loop: %d claimed in root's own kestal, %d "
                "refused, %zu won by nobody\n",
                kAttempts, claims, refusals, wins.size());
}

TEST_F(RemoteScoutTest, FindFsOnATestHost) {
    TESTHOSTS_REQUIRE();
    InstallHost host(nameA().c_str(), "linux-x86_64", nullptr, ACCESS_TRUSTED_HOST);
    Str server, serverPath;
    std::string dir = tree / "remote/made";
    ASSERT_EQ(1, host.findFS(dir.c_str(), server, serverPath)) << logText();
    EXPECT_EQ(nameA(), str(server));
    EXPECT_EQ(dir, str(serverPath));
    EXPECT_EQ(0, runShell("test -d '" + dir + "'").status);
}

} // namespace

TESTHOSTS_MAIN()
