// gui_args_log_test.cpp: the debug-log record of the dialog's arguments keeps every password
// out.
#include "server/GuiArgsLog.h"

#include <gtest/gtest.h>

#include "../install/LogCapture.h"

#include <string>
#include <vector>

namespace {

TEST(GuiArgsLogTest, PasswordValuesAreMasked) {
    struct Case {
        const char* argument;
        const char* line;
    };
    const Case cases[] = {
        {"IP=secret", "\tIP=<install key>\n"},
        {"IP=", "\tIP=<install key>\n"},
        {"@IP@=secret", "\t@IP@=<install key>\n"},
        {"@RP@=rootpw", "\t@RP@=<root password>\n"},
        {"IPX=shown", "\tIPX=shown\n"},          // another type
        {"ip=shown", "\tip=shown\n"},            // names are case-sensitive
        {"@IPX@=shown", "\t@IPX@=shown\n"},      // another variable
        {"RP=shown", "\tRP=shown\n"},            // the type RP is no password
        {"BIN=/opt/IP=x", "\tBIN=/opt/IP=x\n"},  // only a leading name counts
        {"Kestal Install", "\tKestal Install\n"} // the title
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        Str line = guiArgumentLogLine(c.argument);
        EXPECT_EQ(c.line, std::string(line.chars(), line.length()));
    }
}

TEST(GuiArgsLogTest, LogsTheHeadingAndEveryArgument) {
    LogCapture log;
    std::vector<std::string> words = {"Title", "ZEV_NAME=alpha", "IP=pw1", "@RP@=pw2"};
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    logGuiArguments(static_cast<int>(words.size()), argv.data());
    EXPECT_EQ("Args from zev gui:\n\tTitle\n\tZEV_NAME=alpha\n\tIP=<install key>\n"
              "\t@RP@=<root password>\n",
              log.text());
}

} // namespace
