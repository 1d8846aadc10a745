// host_clean_up_remote_test.cpp: the goodbye's clean-up of a real remote host (rsh, through
// scripts/testhosts): one command removes the claim, the directories the scout made and the
// engine copy.
#include "PushFixture.h"
#include "TestHosts.h"

#include "install/FilePackPush.h"

#include <gtest/gtest.h>

#include <string>

using namespace pushtest;

namespace {

class RemoteCleanUpTest : public PushTest {
protected:
    const std::string& hostA() { return testhosts::settings().names.at(0); }

    // Whether path exists on hostA, asked through a host object of the test's own.
    bool existsThere(const std::string& path) {
        InstallHost checker(Str(hostA().c_str()), kArch, "", ACCESS_TRUSTED_HOST);
        Str output, error;
        checker.runCommand(Str(("if [ -e " + q(path) + " ];then echo yes;fi").c_str()), "", output,
                           error, InstallHost::INPUT_STRING);
        return str(output).find("yes") != std::string::npos;
    }
};

TEST_F(RemoteCleanUpTest, OneCommandRemovesClaimsMadeDirectoriesAndTheEngineCopy) {
    TESTHOSTS_REQUIRE();
    argInfo.config.define("generic", "CreatePaths", "1");
    argInfo.platformIndex = OperationInfo(
        (std::string("KRX:fp:") + kTypeName + ":generic::16:1\n").c_str(), Str("KRX"));
    makePackage(1, {{"bin/tool", "tool\n"}});
    std::string made = root_ + "/made/deep";
    InstallType(Str(kTypeName)).setPath(Str(made.c_str()));
    InstallHost* host = addHost(hostA());
    hostGroups.figureOutWhatToDo();
    ASSERT_EQ(2, host->scoutCreated.length()) << logText();
    ASSERT_TRUE(existsThere(made + "/KRX_" + kTypeName));

    // An engine copy on the host, made by a push elsewhere; the plan itself is cancelled.
    std::string target = makeTarget("target");
    ASSERT_EQ(1, host->pushFilePack(pushOp(1, target)));
    std::string engineCopy;
    for (int i = 0; i < hostGroups.ops.length(); ++i) {
        const InstallOperation& op = hostGroups.ops[i];
        for (int f = 0; op.op == OP_RM_FILE && f < op.files.length(); ++f)
            if (str(op.files[f]).find("/fpdrive.") != std::string::npos)
                engineCopy = str(op.files[f]);
    }
    ASSERT_FALSE(engineCopy.empty());
    std::string engineDir = engineCopy.substr(0, engineCopy.find('/', std::string("/tmp/").size()));
    ASSERT_TRUE(existsThere(engineDir));

    int before = loggedCount("executing following command #");
    CleanUp();
    int commands = loggedCount("executing following command #") - before;
    std::printf("clean-up commands for one remote host: %d\n", commands);
    EXPECT_EQ(1, commands);
    EXPECT_FALSE(existsThere(root_ + "/made")) << "the directories the scout made";
    EXPECT_FALSE(existsThere(engineDir)) << "the engine copy's private directory";
    EXPECT_TRUE(existsThere(target + "/bin/tool")) << "what was pushed stays";
}

} // namespace

TESTHOSTS_MAIN()
