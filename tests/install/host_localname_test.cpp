// The LocalName entry overrides the system's host name for the rest of the run. A test of its
// own: the local name is computed once per process.
#include "HostTestFixture.h"

#include "install/CommandExecution.h"
#include "install/HostIdentity.h"

#include <gtest/gtest.h>

namespace {

class LocalNameTest : public HostTest {};

TEST_F(LocalNameTest, ConfiguredNameOverridesTheSystemsName) {
    argInfo.config.addData("generic LocalName\nthe-installer\n%%\n");
    EXPECT_STREQ("the-installer", localName().chars());
    EXPECT_TRUE(logged("localName @LocalName@ override: the-installer"));
    EXPECT_EQ(1, isLocal("the-installer"));

    argInfo.config = Configuration(hostTestConfig());
    EXPECT_STREQ("the-installer", localName().chars()) << "computed once for the run";

    // Commands for the configured name run locally, through pipes.
    Str output, error;
    commandOnHost("the-installer", genericRemoteWrapper("echo here"), ACCESS_DEFAULT, nullptr, "",
                  output, error, InstallHost::INPUT_STRING);
    EXPECT_STREQ("here\n", output.chars());
    EXPECT_TRUE(logged("executing following command #1 on the-installer:\n"))
        << "the first command of the run is number 1";
}

} // namespace
