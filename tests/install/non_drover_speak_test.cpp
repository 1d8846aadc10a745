// Tests of NonDroverSpeak, the condensing of the file-package engine's error log.
#include "install/FilePackPush.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NonDroverSpeakTest, KeepsTheTextBeforeEachScriptAndEachScriptsErrors) {
    struct Case {
        const char *log, *want, *why;
    } cases[] = {
        {"", "", "nothing"},
        {"messages:\ntemp script: /tmp/a\ntemp script: /tmp/b\n", "", "only the preamble"},
        {"temp script: /tmp/a", "", "a preamble line without line end"},
        {"tar: some complaint\n", "", "no script block: nothing survives"},
        {"lead\nstarting script: s1\nscript stderr: [\nerr1\n]\nscript complete: s1 0\n",
         "\nlead\nerr1\n", "text in front of the script start, and the script's errors"},
        {"starting script: a\nscript stderr: [\nA\n]\nscript complete: a 1\nbetween\n"
         "starting script: b\nscript stderr: [\nB1\nB2\n]\nscript complete: b 2\n",
         "\nA\nbetween\nB1\nB2\n", "two scripts"},
        {"starting script: a\nscript stderr: [\n]\nscript complete: a 0\n", "",
         "a script without error output"},
        {"starting script: a\nscript stderr: [\npartial", "", "an unclosed block"},
        {"messages:\nstarting script: a\nscript stderr: [\nboom\n\nFATAL.\n]\n"
         "script complete: a\n",
         "\nboom\n\nFATAL.\n", "a fatal marker inside a block stays"},
        {"x\nscript stderr: [ rest of line\ne\n]\nscript complete: a\ntrailing words\n", "\ne\n",
         "a block without a script start; the rest of each marker line is dropped"},
        {"lead only\nstarting script: a\n", "\nlead only\n",
         "a script start without a block keeps the lead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Str got = NonDroverSpeak(Str(c.log));
        EXPECT_EQ(c.want, std::string(got.chars(), got.length()));
    }
}

TEST(NonDroverSpeakTest, LongLogs) {
    // A verbose script: more than 64 KiB of error output survives whole.
    std::string errors;
    while (errors.size() < 70000)
        errors += "line of script error output\n";
    std::string log =
        "starting script: v\nscript stderr: [\n" + errors + "]\nscript complete: v 0\n";
    Str got = NonDroverSpeak(Str(log.data(), static_cast<int>(log.size())));
    EXPECT_EQ("\n" + errors, std::string(got.chars(), got.length()));
}

} // namespace
