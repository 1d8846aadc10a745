// installed_locations_test.cpp: the table of installed locations and its registration text.
#include "install/InstalledLocations.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string str(const Str& s) {
    // Building from chars() and length() makes the comparison cover exactly the Str's length.
    return std::string(s.chars(), s.length());
}

class InstalledLocationsTest : public testing::Test {
protected:
    // installedLocations is shared by the run, so each test starts and ends with it empty.
    void SetUp() override { installedLocations = Array<InstalledLocation>(); }
    void TearDown() override { installedLocations = Array<InstalledLocation>(); }
    LogCapture log;
};

TEST_F(InstalledLocationsTest, ListGivesEveryEntryInCallOrder) {
    // An empty table is written as { 0 }. Otherwise the count comes first, then one braced group
    // per entry in call order, each field quoted.
    EXPECT_EQ(str(locationsList()), "{ 0 }");

    RegisterInstalled("alpha", "/opt/bin linux ", "BIN", "linux", "/cd/CFG/FILE1.CFG", "installed");
    RegisterInstalled("beta", "/opt/db ", "DB", "independent", "/cd/CFG/FILE3.CFG", "owner alpha");
    EXPECT_EQ(str(locationsList()),
              "{ 2 { \"alpha\" \"/opt/bin linux \" \"BIN\" \"linux\" \"/cd/CFG/FILE1.CFG\" "
              "\"installed\" } { \"beta\" \"/opt/db \" \"DB\" \"independent\" "
              "\"/cd/CFG/FILE3.CFG\" \"owner alpha\" } }");
    EXPECT_NE(log.text().find("registering location(beta,/opt/db ,DB,independent,"
                              "/cd/CFG/FILE3.CFG,owner alpha)\n"),
              std::string::npos);
}

TEST_F(InstalledLocationsTest, MoreThanFiftyLocationsAreAllKept) {
    for (int i = 0; i < 60; ++i) {
        std::string host = "host" + std::to_string(i);
        // Sixty registrations are kept in full: entries 50 to 59 keep their order, the list count
        // reads 60, and no overflow is logged.
        RegisterInstalled(host.c_str(), "/opt/bin ", "BIN", "linux", "", "found");
    }
    ASSERT_EQ(installedLocations.length(), 60);
    EXPECT_EQ(str(installedLocations[50].host), "host50");
    EXPECT_EQ(str(installedLocations[59].host), "host59");
    std::string list = str(locationsList());
    EXPECT_EQ(list.rfind("{ 60 { \"host0\" ", 0), 0u);
    EXPECT_NE(list.find("{ \"host59\" \"/opt/bin \" \"BIN\" \"linux\" \"\" \"found\" } }"),
              std::string::npos);
    EXPECT_EQ(log.count("Overflow"), 0);
}

} // namespace
