// server_steps_test.cpp: the check, do and goodbye steps through the dialog's entry points,
// in process after a start-up on the sample media, for attempts that install nothing: no
// server name, a refused value, a server of unknown type; and what goodbye puts back.
#include "ArgVector.h"
#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/HostFailure.h"
#include "install/HostGroup.h"
#include "install/HostIdentity.h"
#include "install/InstallType.h"
#include "install/Status.h"
#include "server/SavedArgs.h"
#include "server/ServerInstall.h"
#include "server/ServerStartup.h"

#include <gtest/gtest.h>

#include "../install/LogCapture.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string kSource = SVRINST_SOURCE_DIR;
// Every check text ends with this heading, whether or not problems were found.
const char kPlanHeading[] = "\nUnless you cancel, the following operations will be executed:\n";

std::string str(const Str& s) {
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

class ServerStepsTest : public ::testing::Test {
protected:
    // Routes status lines to record, keeping the previous callback for TearDown, and empties the
    // shared transcript. It then runs a start-up with the server name "startup-server" and
    // disables the six standard locations.
    void SetUp() override {
        previousStatus_ = set_status_callback(&ServerStepsTest::record);
        transcript().clear();
        startUp({"svrinst_gui", "-Z", kSource + "/config/linux.cfg", "-Z",
                 kSource + "/media/sample/KRX.cfg", "-c", kSource + "/media/sample", "-a",
                 "startup-server"});
        // Locations outlive an attempt; no location of an earlier test may be installed to.
        for (const char* type : {"BIN", "LIB", "ZEVDB", "MAN", "APPD", "CAT"})
            InstallType(Str(type)).disable();
    }
    void TearDown() override {
        // Runs before the callback is put back, so the start-up state is restored while record is
        // still installed.
        gui_zev_goodbye();
        set_status_callback(previousStatus_);
    }

    void startUp(std::vector<std::string> args) {
        ArgVector argv(args);
        int count = 0;
        // The item vector and its count are not used; only the state left in argInfo matters to
        // these tests.
        prepareServerInstall(argv.count(), argv.argv(), &count);
    }

    // gui_zev_install_check with the dialog's title and pairs; the check's text.
    std::string check(std::vector<std::string> pairs) {
        // Entry 0 is the dialog's title, as in the real dialog vector.
        pairs.insert(pairs.begin(), "Kestal Server Install");
        ArgVector argv(pairs);
        char* text = nullptr;
        // The check returns 1 even when it lists problems. Its text is heap memory, freed below
        // after being copied; a null text reads as "(null)".
        EXPECT_EQ(1, gui_zev_install_check(argv.count(), argv.argv(), &text));
        std::string plan = text ? text : "(null)";
        std::free(text);
        return plan;
    }

    std::string doit() {
        const char* text = nullptr;
        EXPECT_EQ(1, gui_zev_install_doit(&text));
        return text ? text : "(null)";
    }

    // A function-local static, so record, a plain function with no object, can reach it. It
    // persists across tests, which is why SetUp clears it.
    static std::vector<std::string>& transcript() {
        static std::vector<std::string> lines;
        return lines;
    }
    static int record(const char* text) {
        transcript().push_back(text);
        return 0;
    }

    LogCapture log_;
    StatusCallback previousStatus_ = nullptr;
};

TEST_F(ServerStepsTest, WithoutAServerNameNothingIsPlannedAndNothingRegistered) {
    // An empty ZEV_NAME gives only the missing-host line, a blank line and the heading, with no
    // host group planned.
    EXPECT_EQ(std::string("Missing ZEV host argument.\n\n") + kPlanHeading,
              check({"ZEV_NAME=", "BIN=/tmp/nowhere/bin"}));
    EXPECT_EQ(0, hostGroups.entries.length());
    // With no server host, doit ends with errors, and the transcript explains that registration
    // was not done.
    EXPECT_EQ("\nCompleted with errors.", doit());
    EXPECT_EQ((std::vector<std::string>{
                  "Executing queued operation(s)\n",
                  "Installation information not registered: the server host is unknown.\n"}),
              transcript());
    std::string log = log_.text();
    for (const char* line :
         {"Entering ZEV install check", "Exiting ZEV install check", "starting zev gui doit.",
          "Entering ZEV install doit", "leaving zev gui doit."}) {
        EXPECT_NE(std::string::npos, log.find(line)) << line;
    }
}

TEST_F(ServerStepsTest, AnEmptyRegistrationScriptIsTheConfigurationsChoice) {
    // Besides the empty server name, the registration script is set empty. doit then completes
    // without errors and logs no "Not registering" line, unlike the missing-host case above.
    check({"ZEV_NAME=", "@SetAttrs@="});
    EXPECT_EQ("\nCompleted.", doit());
    EXPECT_EQ(std::string::npos, log_.text().find("Not registering"));
}

TEST_F(ServerStepsTest, RefusedValuesAreFailuresAndNothingRuns) {
    struct Case {
        const char* why;
        std::vector<std::string> pairs;
        const char* refusal;
    };
    const std::string local = str(localName());
    // A refused location, server name and dialog variable. Each refusal must appear in the plan,
    // while no host is processed, built or identified.
    const Case cases[] = {
        {"a location",
         {"ZEV_NAME=" + local, "BIN=/opt/x;reboot"},
         "Error: refusing `/opt/x;reboot' as the location of BIN"},
        {"the server name", {"ZEV_NAME=$(reboot)"}, "Error: refusing `$(reboot)'"},
        {"a variable from the dialog",
         {"ZEV_NAME=" + local, "@RN@=a`b`"},
         "Error: refusing `a`b`'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Cleared for each case, so the log checks see only this attempt.
        log_.clear();
        std::string plan = check(c.pairs);
        size_t refused = plan.find(c.refusal);
        EXPECT_EQ(0u, plan.find("The following problems were encountered:\n")) << plan;
        EXPECT_NE(std::string::npos, refused) << plan;
        // The heading sits exactly at the end: its position equals the plan's size minus the
        // heading's size.
        EXPECT_EQ(plan.size() - std::string(kPlanHeading).size(), plan.find(kPlanHeading)) << plan;
        std::string log = log_.text();
        EXPECT_EQ(std::string::npos, log.find("Processing host")) << log;
        EXPECT_EQ(std::string::npos, log.find("Constructing InstallHost")) << log;
        EXPECT_EQ(std::string::npos, log.find("BEG_OF_STREAM")) << log;
        gui_zev_goodbye();
        // Locations outlive the attempt: put acceptable ones back for the next.
        InstallType(Str("BIN")).setPath(Str("/tmp/nowhere/bin"));
        InstallType(Str("RN")).setPath(Str("kestal-region"));
        InstallType(Str("ZEV_NAME")).setPath(Str(""));
    }
}

TEST_F(ServerStepsTest, AServerOfUnknownTypeGetsMessage95Twice) {
    // An identity table that knows no Linux.
    argInfo.config.addData("generic identity\nsolaris2=SunOS\n%%\n");
    std::string plan = check({"ZEV_NAME=" + str(localName())});
    const std::string unknown =
        "  The type of this machine could not be classified as a supported architecture.";
    size_t first = plan.find(unknown);
    ASSERT_NE(std::string::npos, first) << plan;
    // Searching again from first + 1 shows that the unclassified message appears at least twice.
    EXPECT_NE(std::string::npos, plan.find(unknown, first + 1)) << plan;
    EXPECT_EQ(0, hostGroups.entries.length());
}

TEST_F(ServerStepsTest, GoodbyePutsBackTheStartUpStateAndKeepsTheLocations) {
    // Taken before the attempt, so the dump after goodbye can be compared with the start-up
    // configuration.
    std::string startupConfig = str(argInfo.config.dump());
    check({"ZEV_NAME=", "@RP@=attempt-root", "IP=attempt-install", "@Extra@=attempt",
           "LIB=/tmp/attempt/lib"});
    EXPECT_EQ("", str(argInfo.host));
    EXPECT_EQ("attempt", str(argInfo.config.translate(nullptr, Str("@Extra@"))));
    EXPECT_EQ("attempt-root", str(argInfo.rootPassword));
    EXPECT_EQ("attempt-install", str(argInfo.installPassword));

    gui_zev_goodbye();
    EXPECT_EQ("startup-server", str(argInfo.host));
    EXPECT_EQ("", str(argInfo.rootPassword));
    EXPECT_EQ("", str(argInfo.installPassword));
    EXPECT_EQ(startupConfig, str(argInfo.config.dump()));
    // Locations are not part of what goodbye restores: the attempt's LIB stays set.
    EXPECT_EQ("/tmp/attempt/lib", str(InstallType(Str("LIB")).myPath()));
    EXPECT_EQ(0, hostGroups.entries.length());
    EXPECT_EQ(0, hostGroups.ops.length());
    EXPECT_EQ(0, hostFailures.failures.length());

    // The next attempt starts from the start-up server name when the dialog sends none (a
    // refused location keeps it from reaching that host).
    std::string plan = check({"LIB=/tmp/attempt2;lib"});
    EXPECT_EQ("startup-server", str(argInfo.host));
    EXPECT_NE(std::string::npos, plan.find(" Host startup-server:\n")) << plan;
    InstallType(Str("LIB")).setPath(Str("/tmp/attempt/lib")); // acceptable for the next start-up
    std::string log = log_.text();
    EXPECT_NE(std::string::npos, log.find("Entering goodbye"));
    EXPECT_NE(std::string::npos, log.find("Exiting goodbye"));
    EXPECT_EQ(std::string::npos, log.find("attempt-root"));
    EXPECT_EQ(std::string::npos, log.find("attempt-install"));
    // The log records these two pairs in masked form, with the values replaced.
    EXPECT_NE(std::string::npos, log.find("\t@RP@=<root password>\n"));
    EXPECT_NE(std::string::npos, log.find("\tIP=<install key>\n"));
}

TEST_F(ServerStepsTest, TheRegistrationTraceShowsNoPassword) {
    // A registration script of the configuration's that names the installation password: the
    // shell traces every command (-x) into the debug log, so the password is left out.
    argInfo.config.addData("generic SetAttrs\necho \"key=[@IP@]\"\n%%\n");
    std::string plan = check({"ZEV_NAME=" + str(localName()), "IP=trace-secret-7"});
    EXPECT_EQ(std::string("\n") + kPlanHeading, plan);
    EXPECT_EQ("\nCompleted.", doit());
    EXPECT_TRUE(std::find(transcript().begin(), transcript().end(), "finished.\n") !=
                transcript().end());
    std::string log = log_.text();
    EXPECT_NE(std::string::npos, log.find("key=[]")) << log;
    EXPECT_EQ(std::string::npos, log.find("trace-secret-7")) << log;
}

TEST_F(ServerStepsTest, ARefusedIndexProductNameRunsNothingAfterIdentification) {
    // The product name is the prefix of the claim and marker files on the host.
    argInfo.platformIndex = OperationInfo("K;X:description:Bad product name\n", Str("K;X"));
    ASSERT_TRUE(argInfo.platformIndex.IsValid());
    const std::string local = str(localName());
    std::string plan = check({"ZEV_NAME=" + local, "BIN=/tmp/nowhere/bin"});
    EXPECT_EQ(0u, plan.find("The following problems were encountered:\n Host " + local + ":\n"))
        << plan;
    EXPECT_NE(std::string::npos, plan.find("K;X")) << plan;
    EXPECT_EQ(plan.size() - std::string(kPlanHeading).size(), plan.find(kPlanHeading)) << plan;
    EXPECT_EQ(0, hostGroups.entries.length());
    std::string log = log_.text();
    EXPECT_NE(std::string::npos, log.find("Not planning for " + local + ": values refused."))
        << log;
    size_t refused = log.find("Not planning for");
    ASSERT_NE(std::string::npos, refused);
    // Searching back from the refusal finds the identification stream; searching forward finds
    // none, so nothing ran after the refusal.
    EXPECT_NE(std::string::npos, log.rfind("BEG_OF_STREAM", refused)); // identification ran
    EXPECT_EQ(std::string::npos, log.find("BEG_OF_STREAM", refused)) << log.substr(refused);
}

// A server host left out because values were refused, after its identification (the index's
// product name) or before it (a location): the registration says so rather than calling the
// host unknown.
TEST_F(ServerStepsTest, RegistrationSkippedForRefusedValuesSaysSo) {
    const std::string local = str(localName());
    struct Case {
        const char* why;
        bool refuseProductName;
        std::vector<std::string> pairs;
    };
    const Case cases[] = {
        {"identified, then a value of the index refused", true, {"ZEV_NAME=" + local}},
        {"a location refused before identification",
         false,
         {"ZEV_NAME=" + local, "BIN=/opt/x;reboot"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Only the first case replaces the index. The second is refused before identification,
        // through its BIN value.
        if (c.refuseProductName)
            argInfo.platformIndex = OperationInfo("K;X:description:Bad product name\n", Str("K;X"));
        transcript().clear();
        check(c.pairs);
        EXPECT_EQ(0, hostGroups.entries.length());
        EXPECT_EQ("\nCompleted with errors.", doit());
        ASSERT_FALSE(transcript().empty());
        EXPECT_EQ("Installation information not registered: values for the server host were "
                  "refused.\n",
                  transcript().back());
        gui_zev_goodbye();
        // The refused BIN is put back and disabled again, so no later case or test installs there.
        InstallType(Str("BIN")).setPath(Str("/tmp/nowhere/bin"));
        InstallType(Str("BIN")).disable();
    }
}

} // namespace
