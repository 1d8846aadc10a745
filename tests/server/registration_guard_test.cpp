// registration_guard_test.cpp: the walk of the registration's locations on the server before
// the registration runs their programs as root, run by the real /bin/sh on this host: what it
// refuses and what it lets pass, what a run as another user trusts, and another local user
// (nobody) renaming a directory in and out of a location's path while it walks.
#include "install/Args.h"
#include "install/ConfigData.h"
#include "install/HostIdentity.h"
#include "install/InstallHost.h"
#include "server/RegistrationGuard.h"

#include <gtest/gtest.h>

#include "../install/ConfigTestSupport.h"
#include "../install/LogCapture.h"
#include "../install/RenameRace.h"
#include "../install/UntrustedLocations.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string str(const Str& s) {
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

class RegistrationGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = argInfo.config;
        argInfo.config = Configuration(config_data);
        server_ =
            std::make_unique<InstallHost>(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
    }
    void TearDown() override { argInfo.config = saved_; }

    // The walk's verdict on one location: "SAFE", "UNSAFE:" reason ":" component, or "NO
    // ANSWER".
    std::string walk(const std::string& location) {
        Array<Str> locations;
        locations.put(Str(location.c_str()));
        RegistrationGuardVerdict verdict = walkRegistrationLocations(*server_, locations);
        if (!verdict.answered)
            return "NO ANSWER";
        if (verdict.refused.empty())
            return "SAFE";
        std::string refused = str(verdict.refused);
        const std::string way = " (on the way to " + location + ")";
        EXPECT_EQ(way, refused.substr(refused.size() - std::min(refused.size(), way.size())));
        return "UNSAFE:" + refused.substr(0, refused.size() - std::min(refused.size(), way.size()));
    }

    Configuration saved_;
    TempTree tree_;
    LogCapture log_;
    std::unique_ptr<InstallHost> server_;
};

struct WalkCase {
    const char* why;
    std::string location;
    std::string verdict;
};

// What the walk cannot follow (its table is in trust_path_test.cpp) is refused: another user's
// FIFO. Root's own directories pass, a location missing in a directory of root's too, while
// one missing where every user may write is refused.
TEST_F(RegistrationGuardTest, WhatTheWalkCannotFollowIsRefused) {
    UNTRUSTED_REQUIRE();
    const std::string& base = tree_.path();
    ASSERT_EQ(0, runShell("set -e\nchmod 755 '" + base + "'\nmkdir -m 1777 '" + base +
                          "/tmp'\nmkdir -p '" + base + "/root/bin'\ncd '" + base + "/tmp'\n" +
                          untrusted::asNobody() + "mkfifo fifo\n")
                     .status);
    const WalkCase cases[] = {
        {"below a FIFO", base + "/tmp/fifo/x", "UNSAFE:KIND:" + base + "/tmp/fifo"},
        {"root's", base + "/root/bin", "SAFE"},
        {"missing in root's", base + "/root/none", "SAFE"},
        {"missing where all may write", base + "/tmp/none", "UNSAFE:MISSING:" + base + "/tmp/none"},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.verdict, walk(c.location)) << log_.text();
    }
}

// A run as another user than root (IgnoreRoot) trusts that user as it trusts root: nobody's
// walk lets nobody's own directory pass, and still refuses another user's (daemon's).
TEST_F(RegistrationGuardTest, ARunAsAnotherUserTrustsThatUserAndRoot) {
    UNTRUSTED_REQUIRE();
    const std::string& base = tree_.path();
    ASSERT_EQ(0, runShell("set -e\nchmod 755 '" + base + "'\nmkdir -m 1777 '" + base + "/tmp' '" +
                          base + "/tmp/dd'\nchown daemon '" + base + "/tmp/dd'\nmkdir '" + base +
                          "/tmp/dd/bin'\ncd '" + base + "/tmp'\n" + untrusted::asNobody() +
                          "mkdir -p nbk/bin\n")
                     .status);
    argInfo.config.define("generic", "Shell",
                          (std::string(untrusted::asNobody()) + "/bin/sh").c_str());
    const WalkCase cases[] = {
        {"nobody's own", base + "/tmp/nbk/bin", "SAFE"},
        {"daemon's", base + "/tmp/dd/bin", "UNSAFE:OWNER=1:" + base + "/tmp/dd"},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.verdict, walk(c.location)) << log_.text();
    }
}

// Another local user (nobody) swaps a directory of its own, with a "bin" inside, in and out of
// /tmp/kestal as fast as it can while the walk looks at /tmp/kestal/bin, hundreds of times with
// fresh directories: root never makes /tmp/kestal, so the walk must never let it pass, whether
// nobody's directory is there, gone or half-way when it looks.
TEST_F(RegistrationGuardTest, ARenamingUserNeverPassesTheWalk) {
    RACE_REQUIRE();
    race::PrivateTmp tmp;
    ASSERT_EQ("", tmp.why());
    const int kAttempts = 300;
    int refusals = 0;
    std::vector<std::string> passed;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        race::fresh({"/tmp/kestal", "/tmp/k2"});
        race::Racer racer({"/tmp/k2", "/tmp/kestal", "/tmp/k2/bin"});
        ASSERT_EQ("", racer.why());
        std::string verdict = walk("/tmp/kestal/bin");
        racer.stop();
        if (verdict.rfind("UNSAFE:", 0) == 0)
            ++refusals;
        else
            passed.push_back("attempt " + std::to_string(attempt) + ": " + verdict);
    }
    EXPECT_EQ(std::vector<std::string>{}, passed);
    std::printf("%d walks against the rename loop: %d refused\n", kAttempts, refusals);

    // Root's own /tmp/kestal, which no other user can move, passes.
    race::fresh({"/tmp/kestal", "/tmp/k2"});
    ASSERT_EQ(0, runShell("mkdir -p /tmp/kestal/bin").status);
    EXPECT_EQ("SAFE", walk("/tmp/kestal/bin"));
}

} // namespace
