// index_value_check_test.cpp: checkIndexValues, the check of the install index's values that
// reach the shell text built for a host.
#include "install/Args.h"
#include "install/ConfigData.h"
#include "install/DebugLog.h"
#include "install/HostFailure.h"
#include "install/IndexValueCheck.h"
#include "install/InstallHost.h"
#include "install/OperationInfo.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class IndexValueCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedConfig = argInfo.config;
        argInfo.config = Configuration(config_data);
        argInfo.phase = PHASE_SERVER;
        argInfo.host = "alpha";
        hostFailures.failures = Array<HostFailure>();
    }
    void TearDown() override {
        argInfo.config = savedConfig;
        argInfo.platformIndex = OperationInfo();
        argInfo.host = "";
        hostFailures.failures = Array<HostFailure>();
    }

    static std::string failuresOf(const Str& host) {
        KRX_Types_XOpenMessage* m = hostFailures.host_msg(host);
        return m ? Message(m, 0).bound_msg().chars() : "";
    }

    Configuration savedConfig;
    LogCapture log;
};

TEST_F(IndexValueCheckTest, RefusedTypeValuesFailTheirTypeOnTheHost) {
    argInfo.config.addData("generic IvcKey\nplain\n%%\nlinux-x86_64 IvcKey\n$(reboot)\n%%\n");
    argInfo.platformIndex = OperationInfo("K:description:Index value check\n" // 1
                                          "K:id:IvcGOOD:Good:server:@Arch@:default=/opt/g::\n"
                                          "K:id:IvcARCH:Arch:server:$(touch /tmp/x):::\n"
                                          "K:id:Ivc;NAME:Name:server::default=/opt/n::\n" // 4
                                          "K:fp:IvcGOOD:generic:bin/ok:10:1\n"
                                          "K:fp:IvcPRES:generic:x`id`:10:2\n" // 6
                                          "K:id:IvcDASH:Dash:server:-rf:::\n"
                                          "K:id:IvcHOST:Host:server:@IvcKey@:::\n" // 8
                                          "K:id:IvcOTHER:Other:server::::\n"
                                          "K:fp:IvcOTHER:linux-x86_64:bin/other:10:3\n"
                                          "K:fp:IvcOTHER:hpux10:-x:10:4\n", // 11
                                          Str("K"));
    InstallType(Str("IvcGOOD")).setPath("/opt/good");
    InstallType(Str("IvcARCH")).setPath("/opt/arch");
    InstallHost host("alpha", "linux-x86_64", nullptr, ACCESS_TRUSTED_HOST);
    // What the shell would have been given without the check.
    Str env = argInfo.config.translate(&host, "BIN=@IvcARCH@");
    ASSERT_STREQ("BIN=/opt/arch/$(touch /tmp/x)", env.chars());

    EXPECT_TRUE(checkIndexValues(host));
    std::string failures = failuresOf(Str("alpha"));
    const char* expected[] = {
        "`$(touch /tmp/x)' as the architecture part of IvcARCH (index line 3):",
        "`Ivc;NAME' as the name of an install type (index line 4):",
        "`x`id`' as the present-if-installed file of IvcPRES (index line 6):",
        "`-rf' as the architecture part of IvcDASH (index line 7): it may not begin with '-'.",
        "`$(reboot)' (from `@IvcKey@') as the architecture part of IvcHOST (index line 8):",
    };
    for (const char* text : expected)
        EXPECT_NE(std::string::npos, failures.find(text)) << text << "\n" << failures;
    EXPECT_EQ(std::string::npos, failures.find("IvcGOOD")) << failures;
    EXPECT_EQ(std::string::npos, failures.find("IvcOTHER")) << failures;

    // The decision the plan and the registration both follow: the refused types fail on the
    // host and are noted as refused; a line for another architecture refuses nothing here.
    auto typeNamed = [](const char* name) { return InstallType(InstallType::id(Str(name))); };
    for (const char* name : {"IvcARCH", "Ivc;NAME", "IvcPRES", "IvcDASH", "IvcHOST"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FS_FAILED, host.getState(typeNamed(name)));
        EXPECT_TRUE(refusedByIndexCheck(host, typeNamed(name)));
    }
    for (const char* name : {"IvcGOOD", "IvcOTHER"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(FS_FAILED, host.getState(typeNamed(name)));
        EXPECT_FALSE(refusedByIndexCheck(host, typeNamed(name)));
    }

    // Another host's own entries decide for it.
    InstallHost other("beta", "hpux10", nullptr, ACCESS_TRUSTED_HOST);
    EXPECT_TRUE(checkIndexValues(other));
    std::string otherFailures = failuresOf(Str("beta"));
    EXPECT_EQ(std::string::npos, otherFailures.find("IvcHOST"));
    EXPECT_NE(FS_FAILED, other.getState(typeNamed("IvcHOST")));
    EXPECT_FALSE(refusedByIndexCheck(other, typeNamed("IvcHOST")));
    EXPECT_NE(std::string::npos,
              otherFailures.find("`-x' as the present-if-installed file of IvcOTHER (index "
                                 "line 11): it may not begin with '-'."))
        << otherFailures;
    EXPECT_TRUE(refusedByIndexCheck(other, typeNamed("IvcOTHER")));
    EXPECT_FALSE(refusedByIndexCheck(host, typeNamed("IvcOTHER")));
}

// A refused value of a location the run does not install is listed but leaves nothing out: only
// a portion that was asked for, or a variable, makes the run incomplete.
TEST_F(IndexValueCheckTest, ARefusalLeavesOutOnlyWhatWasAskedFor) {
    struct Case {
        const char* why;
        const char* type;
        const char* lines; // the index after its description
        const char* value; // the location; "FALSE" turns it off; nullptr: none
        bool leavesOut;
    } cases[] = {
        {"a location given", "IvcGIVEN",
         "K:id:IvcGIVEN:Given:server::::\nK:fp:IvcGIVEN:generic:-bad:8:1\n", "/opt/given", true},
        {"a location turned off", "IvcOFF",
         "K:id:IvcOFF:Off:server::::\nK:fp:IvcOFF:generic:-bad:8:1\n", "FALSE", false},
        {"no location at all", "IvcNONE",
         "K:id:IvcNONE:None:server::::\nK:fp:IvcNONE:generic:-bad:8:1\n", nullptr, false},
        {"a variable", "IvcVAR", "K:id:@IvcVAR@:Var:server:-v:::\n", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        hostFailures.failures = Array<HostFailure>();
        // The index's types alone: those of earlier tests would be refused too.
        InstallType::data = Array<InstallTypeData>();
        std::string index = std::string("K:description:Index value check\n") + c.lines;
        argInfo.platformIndex = OperationInfo(index.c_str(), Str("K"));
        InstallType type(Str(c.type));
        if (c.value && std::string(c.value) == "FALSE") {
            type.setPath("0");
            type.disable();
        } else if (c.value) {
            type.setPath(c.value);
        }
        InstallHost host("alpha", "linux-x86_64", nullptr, ACCESS_TRUSTED_HOST);
        EXPECT_TRUE(checkIndexValues(host));
        EXPECT_NE(std::string::npos, failuresOf(Str("alpha")).find(c.type))
            << failuresOf(Str("alpha"));
        EXPECT_EQ(FS_FAILED, host.getState(type));
        EXPECT_TRUE(refusedByIndexCheck(host, type));
        EXPECT_EQ(c.leavesOut, hostFailures.leaveOut());
    }
}

// The product name is the prefix of every claim, marker and removal path: refused, the check
// fails and nothing may run on the host.
TEST_F(IndexValueCheckTest, RefusedProductNameFailsTheCheck) {
    struct Case {
        const char* product;
        bool accepted;
    };
    std::vector<Case> cases = {
        {"KRX", true},
        {"K$(id)", false},
        {"-K", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        hostFailures.failures = Array<HostFailure>();
        std::string text = std::string(c.product) + ":description:d\n";
        argInfo.platformIndex = OperationInfo(text.c_str(), Str(c.product));
        InstallHost host("alpha", "linux-x86_64", nullptr, ACCESS_TRUSTED_HOST);
        EXPECT_EQ(c.accepted, checkIndexValues(host));
        std::string failures = failuresOf(Str("alpha"));
        std::string named = std::string("`") + c.product + "' as the product name";
        EXPECT_EQ(c.accepted, failures.find(named) == std::string::npos) << failures;
    }
}

} // namespace
