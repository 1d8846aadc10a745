// ShellWord: the character check for outside values and single-quoting of secrets.
#include <gtest/gtest.h>

#include <string>

#include "ConfigTestSupport.h"
#include "install/ShellWord.h"

namespace {

// Every row is checked through both the const char* and the Str overloads, so the two must agree.
// The rows show a '!' is allowed only as the last character and once, and a '-' is allowed
// anywhere but first.
TEST(ShellWordTest, AcceptsOnlyCharactersTheShellTakesLiterally) {
    const struct {
        const char* value;
        bool safe;
        const char* why;
    } rows[] = {
        {"", true, "empty"},
        {"/usr/local/kestal-3.2/msg_cat", true, "path"},
        {"host.example,b:c@d%e=f+g", true, "every allowed mark"},
        {"/opt/k!", true, "a final ! forces re-installation"},
        {"!", true, "a lone final !"},
        {"/opt/!k", false, "! inside"},
        {"/opt/k!!", false, "two !"},
        {"a b", false, "blank"},
        {"a;b", false, "semicolon"},
        {"a|b", false, "pipe"},
        {"a&b", false, "ampersand"},
        {"$HOME", false, "dollar"},
        {"`id`", false, "backquote"},
        {"'a'", false, "single quote"},
        {"\"a\"", false, "double quote"},
        {"a\\b", false, "backslash"},
        {"a*", false, "glob"},
        {"a?", false, "glob"},
        {"[a]", false, "glob"},
        {"~root", false, "tilde"},
        {"#x", false, "comment"},
        {"a>b", false, "redirection"},
        {"a(b)", false, "subshell"},
        {"a\nb", false, "newline"},
        {"a\tb", false, "tab"},
        {"caf\xc3\xa9", false, "non-ASCII"},
        {"-rf", false, "a leading - reads as an option"},
        {"-", false, "a lone -"},
        {"a-", true, "- after the first character"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(row.safe, isShellSafeValue(row.value)) << row.value;
        EXPECT_EQ(row.safe, isShellSafeValue(Str(row.value))) << row.value;
    }
    // A null pointer is accepted, as the empty string is.
    EXPECT_TRUE(isShellSafeValue(static_cast<const char*>(nullptr)));
    // The Str built with an explicit length of 3 carries the NUL inside the value, which the const
    // char* form could never see. It must be refused.
    EXPECT_FALSE(isShellSafeValue(Str("a\0b", 3))); // an embedded NUL
}

TEST(ShellWordTest, QuotedWordReachesTheShellUnchanged) {
    // Each quoted word is handed to a real shell and printed back with printf '%s|'. The '|' marks
    // where the value ends, so a dropped or added character, such as the leading newline in the
    // last secret, shows up.
    for (const char* secret : {"", "plain", "it's", "''", "a b\tc", "$(id);`id`|&\"\\", "\n!*?"}) {
        SCOPED_TRACE(secret);
        Str word = shellQuote(secret);
        ShellRun run = runShell(std::string("printf '%s|' ") + word.chars() + "\n");
        EXPECT_EQ(std::string(secret) + "|", run.out);
    }
    // An embedded single quote closes the quoted span, appears as \', and reopens the span.
    EXPECT_EQ(shellQuote("it's"), "'it'\\''s'");
}

} // namespace
