// host_clean_up_test.cpp: the one clean-up command per host, and a cancelled plan that leaves
// no directory of its own behind (local host, real /bin/sh).
#include "ScoutTestSupport.h"

#include "install/FilePackPush.h"
#include "install/HostCleanUp.h"
#include "install/HostGroup.h"
#include "install/HostIdentity.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

Array<Str> strs(std::initializer_list<const char*> items) {
    Array<Str> list;
    for (const char* item : items)
        list.put(Str(item));
    return list;
}

TEST(HostCleanUpCommandTest, RemovalsThenMadeDirectoriesDeepestFirstThenTheRest) {
    struct Case {
        const char* why;
        Array<Str> files;
        Array<Str> dirs;
        const char* more;
        const char* want;
    } cases[] = {
        {"nothing to do", strs({}), strs({}), "", ""},
        {"files only", strs({"/opt/k/KRX_BIN", "/tmp/x y"}), strs({}), "",
         "rm -f '/opt/k/KRX_BIN' '/tmp/x y'"},
        {"directories in the order reported", strs({}),
         strs({"/opt/k", "/opt/k/bin/a", "/opt/k/bin"}), "",
         "rmdir '/opt/k/bin/a' '/opt/k/bin' '/opt/k' 2>/dev/null"},
        {"all three", strs({"/opt/k/KRX_BIN"}), strs({"/opt/k"}), "rm -f '/tmp/e'",
         "rm -f '/opt/k/KRX_BIN';rmdir '/opt/k' 2>/dev/null;rm -f '/tmp/e'"},
        {"the rest alone", strs({}), strs({}), "rm -f '/tmp/e'", "rm -f '/tmp/e'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.want, str(hostCleanUpCommand(c.files, c.dirs, Str(c.more))));
    }
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "Create directories if missing" makes the locations while planning; a plan that is cancelled
// (the goodbye's clean-up without the do step) removes those still empty, and nothing else.
TEST_F(ScoutTest, CancelledPlanLeavesNoDirectoryOfItsOwn) {
    argInfo.config.define("generic", "CreatePaths", "1");
    const std::string& t = tree.path();
    makeDirs(t + "/have/old");
    makeType("NEWA", "both", (t + "/n1/n2").c_str(), "a/b");
    makeType("NEWB", "both", (t + "/have/n3").c_str());
    makeType("FULL", "both", (t + "/full/sub").c_str());
    argInfo.platformIndex = OperationInfo("KX:fp:NEWA:generic::1:1\n"
                                          "KX:fp:NEWB:generic::1:2\n"
                                          "KX:fp:FULL:generic::1:3\n",
                                          Str("KX"));
    InstallHost* host = new InstallHost(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
    hostGroups.addHost(host);
    hostGroups.figureOutWhatToDo();
    ASSERT_EQ("", failuresText());
    for (const char* made : {"/n1/n2/a/b", "/have/n3", "/full/sub"})
        ASSERT_TRUE(isDirectory(t + made)) << made;
    writeFile(t + "/full/sub/pushed", "what a push left"); // as if something went in

    CleanUp(); // the goodbye after Cancel
    for (const char* gone : {"/n1", "/have/n3"})
        EXPECT_FALSE(isDirectory(t + gone)) << gone;
    for (const char* kept : {"/have/old", "/full/sub"})
        EXPECT_TRUE(isDirectory(t + kept)) << kept;
    EXPECT_EQ("what a push left", readFile(t + "/full/sub/pushed"));
    EXPECT_EQ("pushed\n", runShell("ls -A '" + t + "/full/sub'").out) << "the claim is gone";
    EXPECT_EQ(0, hostGroups.entries.length());
}

} // namespace
