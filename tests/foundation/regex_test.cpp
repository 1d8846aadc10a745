// regex_test.cpp: Regex search, anchored match, registers, errors; the error hook.
#include "foundation/LibError.h"
#include "foundation/Regex.h"
#include "foundation/Str.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The pattern is an at-sign, then a letter or underscore, then letters, digits, underscores, minus
// or plus signs, then a closing at-sign. Several tests below use it.
constexpr const char* kReference = "@[A-Za-z_][-+A-Za-z0-9_]*@";

// Passes the text length taken by strlen and returns the match position, or a negative value.
// matchlen receives the length of the match.
int searchIn(const Regex& r, const char* s, int& matchlen, int start = 0) {
    return r.search(s, int(std::strlen(s)), matchlen, start);
}

} // namespace

// Each row is a pattern, a text, a start, the expected position and length, and a reason. The
// syntax groups with \( \) and alternates with \|, while braces are literal. A negative start
// searches backwards: in "@a@ @bc@" (length 8), -1 finds the rightmost match at 4, and -5 only
// finds the match at 0.
TEST(RegexTest, SearchRows) {
    struct Row {
        const char *pattern, *text;
        int start, pos, len;
        const char* why;
    } rows[] = {
        {kReference, "xx@ABCDEFG_@", 0, 2, 10, "reference after two characters"},
        {kReference, "xx@1ABC@", 0, -1, 0, "first character a digit"},
        {kReference, "xx@@", 0, -1, 0, "nothing between the at-signs"},
        {kReference, "@a-b+c@ @d@", 0, 0, 7, "minus and plus inside"},
        {kReference, "@a@ @bc@", -1, 4, 4, "backwards from the end: rightmost"},
        {kReference, "@a@ @bc@", -5, 0, 3, "backwards from before the second"},
        {kReference, "@a@ @bc@", 1, 4, 4, "forwards past the first"},
        {"a{2}", "aa a{2}", 0, 3, 4, "braces are ordinary characters"},
        {"\\(ab\\)+", "xababy", 0, 1, 4, "group repeated"},
        {"cat\\|dog", "hotdog", 0, 3, 3, "alternatives"},
        {"^b", "a\nb", 0, 2, 1, "^ after a newline"},
        {"b$", "ab", 0, 1, 1, "$ at the end"},
        {"x", "abc", 10, -1, 0, "start past the end"},
        {"x", "abc", -10, -1, 0, "start before the beginning"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        Regex r(row.pattern);
        // Seeding -7 proves the search itself writes 0 when it fails.
        int matchlen = -7;
        int pos = searchIn(r, row.text, matchlen, row.start);
        // For a failed search only the sign of the position is checked, not its value.
        if (row.pos < 0) {
            EXPECT_LT(pos, 0);
        } else {
            EXPECT_EQ(pos, row.pos);
        }
        EXPECT_EQ(matchlen, row.len);
    }
}

TEST(RegexTest, AnchoredMatch) {
    Regex r("[a-z]+");
    const char* s = "abc123def";
    // match is anchored at the position and returns the matched length or -1; at 3 the text starts
    // with a digit, so it fails.
    EXPECT_EQ(r.match(s, 9, 0), 3);
    EXPECT_LT(r.match(s, 9, 3), 0);
    EXPECT_EQ(r.match(s, 9, 6), 3);
    EXPECT_LT(r.match(s, 9, 10), 0) << "position beyond the length";
    // At the end of the text no character is left, and "[a-z]+" needs at least one.
    EXPECT_EQ(r.match(s, 9, 9), -1);
    // A negative position p anchors at 0 and limits the match to the first 9 + p characters: -7
    // leaves "ab", so the result is 2.
    EXPECT_EQ(r.match(s, 9, -7), 2) << "anchored at 0 over the first two characters";
    EXPECT_EQ(r.match(s, 9, -9), -1) << "nothing left to match";
    EXPECT_EQ(r.match(s, 9, -10), -1) << "below minus the length";
}

TEST(RegexTest, MatchInfoRegisters) {
    Regex r("\\([a-z]+\\)=\\([0-9]*\\)");
    int start = 99, length = 99;
    // Before any search no registers are set, so match_info returns 0 and leaves both outputs as
    // they were.
    EXPECT_EQ(r.match_info(start, length, 0), 0) << "before any search";
    EXPECT_EQ(start, 99);
    int matchlen;
    // After the match "key=42" at 2, register 0 is the whole match (2, 6), register 1 is "key" (2,
    // 3) and register 2 is "42" (6, 2).
    ASSERT_EQ(searchIn(r, "  key=42;", matchlen), 2);
    EXPECT_EQ(r.match_info(start, length, 0), 1);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(r.match_info(start, length, 1), 1);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(r.match_info(start, length, 2), 1);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(r.match_info(start, length, 3), 0) << "a register the pattern does not fill";
    // Negative and large register numbers return 0 and leave the outputs untouched, the same as an
    // unset register.
    for (int nth : {-1, 4, 29, 30, 1000}) {
        SCOPED_TRACE(nth);
        start = length = 99;
        EXPECT_EQ(r.match_info(start, length, nth), 0);
        EXPECT_EQ(start, 99);
        EXPECT_EQ(length, 99);
    }
}

TEST(RegexTest, AfterAFailedSearchTheMatchLengthIsZero) {
    Regex r("z+");
    int matchlen = 5;
    EXPECT_LT(searchIn(r, "abc", matchlen), 0);
    EXPECT_EQ(matchlen, 0);
}

TEST(RegexTest, FastMapAndTranslationTable) {
    // With the second constructor argument set to 1, the search still returns the same position
    // and length.
    Regex fast("b+", 1);
    int matchlen;
    EXPECT_EQ(searchIn(fast, "aabbbc", matchlen), 2);
    EXPECT_EQ(matchlen, 3);

    // The table maps A–Z to a–z and leaves every other byte as it is, so "abc" finds "ABC" at 2.
    // The Regex lives in an inner block so that it is destroyed before the table is checked.
    static char fold[256];
    for (int i = 0; i < 256; ++i)
        fold[i] = char((i >= 'A' && i <= 'Z') ? i - 'A' + 'a' : i);
    {
        Regex folded("abc", 0, 40, fold);
        EXPECT_EQ(searchIn(folded, "xxABC", matchlen), 2);
    }
    EXPECT_EQ(fold['Q'], 'q') << "the caller's table is left alone";
}

// Examples from the rows: RXdouble takes "-1.5e+10" (length 8) at 2, and RXidentifier skips "9 "
// and takes "_id9x" (length 5).
TEST(RegexTest, PredefinedExpressions) {
    struct Row {
        const Regex* r;
        const char* text;
        int pos, len;
    } rows[] = {
        {&RXwhite, "ab \t\ncd", 2, 3},    {&RXint, "x-42y", 1, 3},
        {&RXdouble, "v=-1.5e+10;", 2, 8}, {&RXdouble, "v=.25", 2, 3},
        {&RXdouble, "v=7", 2, 1},         {&RXalpha, "12ab3", 2, 2},
        {&RXlowercase, "ABcdE", 2, 2},    {&RXuppercase, "abCDe", 2, 2},
        {&RXalphanum, "--a1B2--", 2, 4},  {&RXidentifier, "9 _id9x!", 2, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        int matchlen;
        EXPECT_EQ(searchIn(*row.r, row.text, matchlen), row.pos);
        EXPECT_EQ(matchlen, row.len);
        // OK() must also report 1 for each predefined expression after it has been used to search.
        EXPECT_EQ(row.r->OK(), 1);
    }
}

TEST(RegexTest, StrOperationsWithAnExpression) {
    Str s("xx@ABCDEFG_@ tail");
    Regex ref(kReference);
    // The extractors all work around the first match, which is at 2 with length 10.
    EXPECT_EQ(s.index(ref), 2);
    EXPECT_EQ(std::string(Str(s.at(ref)).chars()), "@ABCDEFG_@");
    EXPECT_EQ(std::string(Str(s.before(ref)).chars()), "xx");
    EXPECT_EQ(std::string(Str(s.through(ref)).chars()), "xx@ABCDEFG_@");
    EXPECT_EQ(std::string(Str(s.after(ref)).chars()), " tail");
    EXPECT_EQ(std::string(Str(s.from(ref)).chars()), "@ABCDEFG_@ tail");
    EXPECT_EQ(s.contains(ref), 1);
    // With a position, contains is anchored there: the reference starts at 2, so it is found at 2
    // but not at 1.
    EXPECT_EQ(s.contains(ref, 2), 1);
    EXPECT_EQ(s.contains(ref, 1), 0);
    Str word("hello");
    EXPECT_EQ(word.matches(RXalpha), 1);
    EXPECT_EQ(word.matches(RXalpha, 1), 1);
    // A negative position limits the match to the first length + pos + 1 characters: 4 - 3 + 1 =
    // 2, which is "ab".
    EXPECT_EQ(Str("ab12").matches(RXalpha, -3), 1) << "anchored over the first two characters";
    // Here 3 - 2 + 1 = 2 leaves "a1", which is not all letters.
    EXPECT_EQ(Str("a1c").matches(RXalpha, -2), 0);
    EXPECT_EQ(Str("hello!").matches(RXalpha), 0);
    // matches needs the whole view: "xx" is all x, but "xx@" is not.
    EXPECT_EQ(s.at(0, 2).matches(Regex("x+")), 1);
    EXPECT_EQ(s.at(0, 3).matches(Regex("x+")), 0);
    EXPECT_EQ(s.at(13, 4).contains(RXalpha), 1);
    EXPECT_EQ(s.at(0, 2).contains(Regex("@")), 0) << "a view's regex search sees the view only";
    EXPECT_EQ(s.index(Regex("nothing")), -1);
    EXPECT_TRUE(Str(s.at(Regex("nothing"))).empty());
}

TEST(RegexTest, MatchesPastTheEndIsNoMatch) {
    // The anchored match fails there (-1), which must not pass for a match of length -1.
    Str word("hello");
    // RXalpha cannot match the empty rest, and the failed anchored match is reported as 0.
    EXPECT_EQ(word.matches(RXalpha, 5), 0) << "last valid start: the empty rest";
    EXPECT_EQ(word.matches(RXalpha, 6), 0) << "first start past the end";
    // "x*" matches zero characters, so the empty rest at position 5 counts as a match.
    EXPECT_EQ(word.matches(Regex("x*"), 5), 1) << "an empty match covers the empty rest";
}

// A literal expression follows the rule of the text overload at every position: the whole
// rest from pos (pos >= 0), or the first length() + pos + 1 characters (pos < 0).
TEST(RegexTest, MatchesFollowsTheRuleOfTheTextOverload) {
    // Positions -6 to 4 reach past both ends of the three-character string, so both overloads are
    // compared on every limit.
    const Str text("abc");
    for (const char* pattern : {"a", "ab", "abc", "bc", "c", "abcd"}) {
        for (int pos = -6; pos <= 4; ++pos) {
            SCOPED_TRACE(std::string(pattern) + " at " + std::to_string(pos));
            EXPECT_EQ(text.matches(Regex(pattern), pos), text.matches(pattern, pos));
        }
    }
    // At -1 the limit is 3 - 1 + 1 = 3, the whole string, and "a" alone does not cover it.
    EXPECT_EQ(text.matches(Regex("a"), -1), 0) << "a prefix is not the whole string";
    EXPECT_EQ(text.matches(Regex("abc"), -1), 1);
    // At -3 the limit is 3 - 3 + 1 = 1 character, "a".
    EXPECT_EQ(text.matches(Regex("a"), -3), 1) << "the first character";
}

// An expression from outside that does not compile gives no object and the engine's message,
// instead of ending the process.
TEST(RegexTest, CompiledReportsAFailureInsteadOfEndingTheProcess) {
    const char* failure = "untouched";
    // On failure compiled returns null and points failure at the engine's message; on success it
    // sets failure to null. A null failure pointer is also accepted.
    EXPECT_EQ(Regex::compiled("^Linux \\(", &failure), nullptr);
    EXPECT_STREQ(failure, "Unmatched ( or \\(");
    std::unique_ptr<Regex> ok = Regex::compiled("x+y", &failure);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(failure, nullptr);
    EXPECT_EQ(Str("axxy").index(*ok), 1);
    EXPECT_EQ(Regex::compiled("[", nullptr), nullptr);
}

TEST(RegexTest, SplitAtAnExpression) {
    Str results[8];
    // Runs of whitespace count as one separator, and the trailing run adds no empty field, so
    // there are 3 results.
    int n = split("a  b\tc  ", results, 8, RXwhite);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(results[0].chars(), "a");
    EXPECT_STREQ(results[1].chars(), "b");
    EXPECT_STREQ(results[2].chars(), "c");
    // "x*" matches only the empty string here, so the text stays in one piece.
    n = split("abc", results, 8, Regex("x*"));
    ASSERT_EQ(n, 1) << "an empty match does not separate";
    EXPECT_STREQ(results[0].chars(), "abc");
}

TEST(RegexTest, ManyCompilationsLeaveNothingBehind) {
    // LeakSanitizer checks at exit that every compiled program and register array was freed.
    for (int i = 0; i < 2000; ++i) {
        // The loop alternates two patterns and turns the second argument on for every third i.
        // Each pass searches and reads a register, so every allocation path is exercised.
        Regex r(i % 2 ? "\\(a\\)\\(b\\)\\(c\\)*x" : kReference, i % 3 == 0);
        int matchlen;
        searchIn(r, "zzabcccx @id@", matchlen);
        int start, length;
        r.match_info(start, length, 1);
    }
}

TEST(RegexDeathTest, UncompilablePatternEndsTheProgram) {
    // The output must begin with "Regex Error: " and the engine's message. Backslashes are doubled
    // once for C++ and once more for the death-test regex.
    EXPECT_DEATH(Regex("ab\\(c"), "^Regex Error: Unmatched \\( or \\\\\\(\n");
    EXPECT_DEATH(Regex("[a-"), "^Regex Error: ");
}

// The error hook ------------------------------------------------------------------------------

namespace {

// These record what the last handler call received.
std::string lastKind, lastMessage;

// Throwing lets the caller go on after an error; a handler that returns does not stop the process
// from ending (see the last test).
[[noreturn]] void throwingHandler(const char* kind, const char* message) {
    lastKind = kind;
    lastMessage = message;
    throw std::runtime_error(message);
}

void returningHandler(const char* kind, const char* message) {
    lastKind = kind;
    lastMessage = message;
}

} // namespace

// Str indexing errors arrive with kind "Str" and Regex compile errors with kind "Regex". The
// previous handler is restored at the end so that later tests run with the default.
TEST(LibErrorTest, SetHandlerReturnsThePreviousOne) {
    EXPECT_EQ(lib_error_handler, &default_two_arg_error_handler);
    two_arg_error_handler_t previous = set_lib_error_handler(throwingHandler);
    EXPECT_EQ(previous, &default_two_arg_error_handler);
    EXPECT_THROW((void)Str("abc")[5], std::runtime_error);
    EXPECT_EQ(lastKind, "Str");
    EXPECT_EQ(lastMessage, "invalid index");
    EXPECT_THROW(Regex("\\("), std::runtime_error);
    EXPECT_EQ(lastKind, "Regex");
    EXPECT_EQ(set_lib_error_handler(previous), &throwingHandler);
}

TEST(LibErrorDeathTest, DefaultHandlersPrintAndAbort) {
    // The default handlers print "Kind Error: message" or "Error: message", each followed by a
    // newline, and then end the process.
    EXPECT_DEATH(default_two_arg_error_handler("Kind", "message text"),
                 "^Kind Error: message text\n$");
    EXPECT_DEATH(default_one_arg_error_handler("message text"), "^Error: message text\n$");
}

// The handler is installed inside the death statement, so only the child process is affected. The
// process still ends even though the handler returns.
TEST(LibErrorDeathTest, AHandlerThatReturnsDoesNotLetTheOperationGoOn) {
    EXPECT_DEATH(
        {
            set_lib_error_handler(returningHandler);
            Str s("abc");
            (void)s[10];
        },
        "");
}
