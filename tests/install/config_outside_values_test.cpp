// refusedOutsideValues: locations and host names that could change generated shell text.
#include <gtest/gtest.h>

#include <string>

#include "install/Args.h"
#include "install/ConfigData.h"
#include "install/InstallHost.h"
#include "install/InstallType.h"
#include "install/OutsideValues.h"

#include <getopt.h>
#include <vector>

namespace {

std::string joined(const Array<Str>& messages) {
    std::string all;
    for (int i = 0; i < messages.length(); i++)
        all += std::string(messages[i].chars()) + "\n";
    return all;
}

TEST(OutsideValuesTest, AcceptableValuesGiveNoMessage) {
    InstallType(Str("OvBIN")).setPath("/usr/local/kestal/bin!");
    argInfo.host = "server-1.example";
    argInfo.hosts.put("client_2");
    EXPECT_EQ("", joined(refusedOutsideValues()));
    argInfo.hosts = Array<Str>();
    argInfo.host = "";
}

TEST(OutsideValuesTest, NamesEveryRefusedValue) {
    InstallType(Str("OvLIB")).setPath("/usr/lib;reboot");
    argInfo.host = "server`id`";
    argInfo.hosts.put("ok-host");
    argInfo.hosts.put("bad host");
    std::string all = joined(refusedOutsideValues());
    EXPECT_NE(std::string::npos, all.find("`/usr/lib;reboot' as the location of OvLIB:")) << all;
    EXPECT_NE(std::string::npos, all.find("`server`id`' as the server host name:")) << all;
    EXPECT_NE(std::string::npos, all.find("`bad host' as a host name:")) << all;
    EXPECT_EQ(std::string::npos, all.find("ok-host")) << all;
    argInfo.hosts = Array<Str>();
    argInfo.host = "";
}

// The media path reaches the hosts' commands through @CDROM@; an empty host name leaves the
// media unreached, so no host is contacted here.
TEST(OutsideValuesTest, RefusesAMediaPathThatWouldChangeShellCommands) {
    argInfo.media.reset(Str(), Str("/cdrom/$(reboot)"), Str(), nullptr, PHASE_NONE);
    std::string all = joined(refusedOutsideValues());
    EXPECT_NE(std::string::npos, all.find("`/cdrom/$(reboot)' as the media path:")) << all;
    argInfo.media.reset(Str(), Str("/cdrom/sample"), Str(), nullptr, PHASE_NONE);
    all = joined(refusedOutsideValues());
    EXPECT_EQ(std::string::npos, all.find("media")) << all;
    argInfo.media.reset(Str(), Str(), Str(), nullptr, PHASE_NONE);
}

// The built-in configuration and a clean argument state; what a test changes is put back.
class OutsideValuesSubstitutedTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedConfig = argInfo.config;
        argInfo.config = Configuration(config_data);
        argInfo.host = "";
        argInfo.hosts = Array<Str>();
        argInfo.media.reset(Str(), Str(), Str(), nullptr, PHASE_NONE);
    }
    void TearDown() override {
        argInfo.config = savedConfig;
        argInfo.media.reset(Str(), Str(), Str(), nullptr, PHASE_NONE);
    }

    // ProcessRest over the arguments, as the command line and the dialog hand them over.
    static void processRest(std::vector<std::string> args) {
        std::vector<char*> argv;
        static char program[] = "svrinst_gui";
        argv.push_back(program);
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        optind = 1;
        ProcessRest(static_cast<int>(argv.size()) - 1, argv.data());
    }

    Configuration savedConfig;
};

// A reference inside an outside value is substituted before the value reaches the shell, so
// the check looks at the substituted form: the at-sign that the allow-list admits must not
// smuggle in configuration text.
TEST_F(OutsideValuesSubstitutedTest, ChecksValuesAfterSubstitution) {
    InstallType(Str("OvRefBIN")).setPath("/opt/@defaultPath@");
    argInfo.media.reset(Str(), Str("/m/@uname@"), Str(), nullptr, PHASE_NONE);
    std::string all = joined(refusedOutsideValues());
    EXPECT_NE(std::string::npos,
              all.find("`/opt/PATH=\"/bin:/usr/bin:/usr/ucb:$PATH\"; umask 022' (from "
                       "`/opt/@defaultPath@') as the location of OvRefBIN:"))
        << all;
    EXPECT_NE(std::string::npos, all.find("(from `/m/@uname@') as the media path:")) << all;

    // A reference that resolves to a plain location is fine.
    InstallType(Str("OvRefBIN")).setPath("/opt/@OvRefLIB@/bin");
    InstallType(Str("OvRefLIB")).setPath("/usr/local");
    argInfo.media.reset(Str(), Str("/m/sample"), Str(), nullptr, PHASE_NONE);
    all = joined(refusedOutsideValues()); // other tests' types may still be refused
    EXPECT_EQ(std::string::npos, all.find("OvRef")) << all;
    EXPECT_EQ(std::string::npos, all.find("media")) << all;
    InstallType(Str("OvRefBIN")).setPath("");
}

// With a host, its own configuration entries decide what a reference becomes.
TEST_F(OutsideValuesSubstitutedTest, ChecksForTheHostItsOwnEntriesGive) {
    argInfo.config.addData("generic OvHostKey\nplain\n%%\nhpux10 OvHostKey\n$(reboot)\n%%\n");
    InstallType(Str("OvHostBIN")).setPath("/opt/@OvHostKey@");
    InstallHost linux("alpha", "linux-x86_64", nullptr, ACCESS_TRUSTED_HOST);
    InstallHost hpux("beta", "hpux10", nullptr, ACCESS_TRUSTED_HOST);
    EXPECT_EQ(std::string::npos, joined(refusedOutsideValues()).find("OvHost"));
    EXPECT_EQ(std::string::npos, joined(refusedOutsideValues(&linux)).find("OvHost"));
    std::string all = joined(refusedOutsideValues(&hpux));
    EXPECT_NE(std::string::npos, all.find("`/opt/$(reboot)' (from `/opt/@OvHostKey@')")) << all;
    InstallType(Str("OvHostBIN")).setPath("");
}

// Variables given from outside (command line, seed file, dialog) reach root shell text the way
// locations do: `orb_port=@Port@` in Env. The configuration's own entries are shell text by
// design and are not checked; the installation password goes in as one quoted word.
TEST_F(OutsideValuesSubstitutedTest, OutsideVariablesPassTheAllowList) {
    processRest({"@OvPort@=94;touch /tmp/x", "@OvName@=plain-word", "@IP@=pass word;$(x)"});
    Str typeFields[7] = {"@OvVar@", "Variable", "server", "", "default=fine", "", ""};
    InstallType(Str("OvVar")).init(typeFields);
    processRest({"@OvVar@=a b"}); // a variable the index declares: set through its type

    std::string all = joined(refusedOutsideValues());
    EXPECT_NE(std::string::npos, all.find("`94;touch /tmp/x' as the variable OvPort:")) << all;
    EXPECT_NE(std::string::npos, all.find("`a b' as the location of OvVar:")) << all;
    EXPECT_EQ(std::string::npos, all.find("OvName")) << all;
    EXPECT_EQ(std::string::npos, all.find("pass word")) << all;
    EXPECT_EQ(std::string::npos, all.find("Env")) << all; // built-in shell text

    // Redefined by the configuration itself, the entry is trusted again.
    argInfo.config.addData("generic OvPort\n94; echo from the configuration\n%%\n");
    EXPECT_EQ(std::string::npos, joined(refusedOutsideValues()).find("OvPort"));
    InstallType(Str("OvVar")).setPath("");
    argInfo.installPassword = "";
}

// A name given from outside that holds a line end could end a line of the shell text it is put
// into (a here-document's delimiter line included): refused whatever its value.
TEST_F(OutsideValuesSubstitutedTest, RefusesNamesThatHoldALineEnd) {
    processRest({"OvType\nEOF\ntouch /tmp/x\n=1", "Ov\rCR=1", "@OvVar\nEOF@=1", "OvPlain=1",
                 "@OvPlainVar@=1"});
    std::string all = joined(refusedOutsideValues());
    for (const char* refusal :
         {"Error: refusing `OvType\\012EOF\\012touch /tmp/x\\012' as the name of an install type: "
          "it may not hold a line end.\n",
          "Error: refusing `Ov\\015CR' as the name of an install type: it may not hold a line "
          "end.\n",
          "Error: refusing `OvVar\\012EOF' as the name of a variable: it may not hold a line "
          "end.\n"}) {
        EXPECT_NE(std::string::npos, all.find(refusal)) << refusal << "\n" << all;
    }
    EXPECT_EQ(std::string::npos, all.find("OvPlain")) << all;
}

} // namespace
