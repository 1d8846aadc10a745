// Tests of running scripts on a host: a configuration script through the host's shell
// (runScript) and a script file copied to a private directory and run there (runScriptOnHost).
#include "HostTestFixture.h"

#include "install/Args.h"
#include "install/ConfigData.h"
#include "install/Configuration.h"
#include "install/HostIdentity.h"
#include "install/InstallHost.h"
#include "install/OperationInfo.h"
#include "install/Script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ScriptRunTest : public HostTest {
protected:
    // The fixture's own setup runs first; the configuration is then built from config_data and
    // extended with the Linux configuration file, which each test's InstallHost and scripts are
    // looked up against.
    void SetUp() override {
        HostTest::SetUp();
        argInfo.config = Configuration(config_data);
        argInfo.config.addFile(Str(SVRINST_SOURCE_DIR "/config/linux.cfg"));
    }

    Script script(const char* name) {
        // The name goes into the fourth field and "generic" into the fifth. For example,
        // "quietScript" gives "KRX:script:SCRIPTED:quietScript:generic", which matches the entry
        // RunScript defines under "generic" with that name.
        std::string line = std::string("KRX:script:SCRIPTED:") + name + ":generic";
        Str fields[kIndexFields];
        splitIndexLine(Str(line.c_str()), fields, kIndexFields);
        return Script(fields);
    }

    // Joins every recorded piece of shown text in order, so a test can compare a run's whole
    // output as one string.
    std::string shownText() const {
        std::string all;
        for (const std::string& text : shown)
            all += text;
        return all;
    }
};

TEST_F(ScriptRunTest, RunScript) {
    // The result is 1 for a script that wrote nothing to standard error and 0 for one that did.
    // The $0 case shows that the text runs under /bin/sh.
    struct Case {
        const char* name;
        const char* text; // the configuration entry; null: none
        int result;
        const char* shown;
    } cases[] = {
        {"quietScript", "true", 1, ""},
        {"talkingScript", "echo hello; echo from $0", 1,
         "command output:\nhello\nfrom /bin/sh\n\n"},
        {"complainingScript", "echo partial; echo oops >&2", 0,
         "command output:\npartial\n\ncommand error output:\noops\n\n"},
    };
    InstallHost host(localName(), "linux-x86_64", "", ACCESS_DEFAULT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing shown means each case checks only the output of its own run.
        shown.clear();
        argInfo.config.define("generic", c.name, c.text);
        EXPECT_EQ(c.result, host.runScript(script(c.name)));
        // The expected text is a header line naming the script and the local host, followed by the
        // case's own output block.
        EXPECT_EQ(std::string("\nExecuting ") + c.name + " on " + std::string(localName().chars()) +
                      "\n" + c.shown,
                  shownText());
    }
}

TEST_F(ScriptRunTest, MissingScriptRunsNothing) {
    InstallHost host(localName(), "linux-x86_64", "", ACCESS_DEFAULT);
    Script missing = script("noSuchScript");
    std::ostringstream printed;
    // Printing the Script captures its text form, which the expected "can't find" message embeds.
    printed << missing;
    EXPECT_EQ(0, host.runScript(missing));
    std::string line = "can't find script `" + printed.str() + "'";
    EXPECT_TRUE(logged(line + "\n")) << logText();
    EXPECT_EQ(line + "\n", shownText());
    // No command is logged, so the missing script never reaches the shell.
    EXPECT_EQ(0, loggedCount("executing following command #"));
}

TEST_F(ScriptRunTest, RunScriptOnHostUsesAPrivateDirectory) {
    char templ[] = "/tmp/script-run.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(templ));
    std::string dir = templ;
    // The probe writes its working directory, that directory's octal permission bits and its
    // standard input into files under dir, because it runs in a different directory.
    std::ofstream(dir + "/probe.sh") << "#!/bin/sh\npwd > " << dir << "/where\nstat -c %a . > "
                                     << dir << "/mode\ncat > " << dir << "/input\n";
    ASSERT_EQ(0, chmod((dir + "/probe.sh").c_str(), 0755));

    InstallHost host(localName(), "linux-x86_64", "", ACCESS_DEFAULT);
    // "fed in\n" is passed as the script's standard input.
    EXPECT_EQ(1, host.runScriptOnHost(Str((dir + "/probe.sh").c_str()), "fed in\n", "", ""));

    std::string where = readAll(dir + "/where");
    // A find result of 0 means the working directory path starts with "/tmp/cis.".
    EXPECT_EQ(0u, where.find("/tmp/cis.")) << where;
    EXPECT_EQ("700\n", readAll(dir + "/mode"));
    EXPECT_EQ("fed in\n", readAll(dir + "/input"));
    struct stat st;
    where.pop_back();
    EXPECT_NE(0, stat(where.c_str(), &st)) << "removed after the run";
    EXPECT_EQ(0, system(("rm -rf '" + dir + "'").c_str()));
}

} // namespace
