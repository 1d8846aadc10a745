// str_substr_test.cpp: SubStr views, extraction and search, gsub, del and freq.
#include "foundation/Regex.h"
#include "foundation/Str.h"
#include "foundation/StrRep.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

std::string text(const Str& s) {
    return std::string(s.chars(), size_t(s.length()));
}
// A nil view is the empty view that points into the shared _nilStr, which tells a failed lookup
// apart from a valid empty view.
std::string text(const SubStr& v) {
    return std::string(v.chars(), size_t(v.length()));
}

bool isNil(const SubStr& v) {
    return v.length() == 0 && v.chars() == _nilStr.chars();
}

} // namespace

TEST(SubStrTest, ExtractionAroundACharacter) {
    Str s("a:b:c");
    // An occurrence number of 0 means the first one and -1 means the last.
    EXPECT_EQ(text(s.before(':', 0)), "a");
    EXPECT_EQ(text(s.after(':', 0)), "b:c");
    EXPECT_EQ(text(s.before(':', -1)), "a:b");
    EXPECT_EQ(text(s.from(':', -1)), ":c");
    EXPECT_EQ(text(s.through(':', 0)), "a:");
    EXPECT_EQ(text(s.at(':', -1)), ":");
    EXPECT_EQ(text(s.after("b:")), "c");
    EXPECT_EQ(text(s.before(Str(":c"))), "a:b");
}

TEST(SubStrTest, AbsentPatternGivesTheNilViewEverywhere) {
    Str s("a:b:c");
    const Str& cs = s;
    // Each extractor, on a const string or not, gives the nil view when the pattern is absent.
    for (const SubStr& v : {s.before('#'), s.after('#'), s.at('#'), s.through('#'), s.from('#'),
                            s.at("##"), s.after(Str("#")), cs.before('#'), cs.from("#")}) {
        EXPECT_TRUE(isNil(v));
        EXPECT_EQ(Str(v).length(), 0);
    }
    SubStr nil = s.before('#');
    // Writing through the nil view changes neither s nor the shared empty string, as the next
    // checks confirm.
    nil = "inserted";
    EXPECT_EQ(text(s), "a:b:c");
    EXPECT_EQ(_nilStr.length(), 0);
    EXPECT_EQ(_nilStrRep2.len, 0u);
}

// The valid ranges on "abcde" (n = 5) are: before 0..n, through -1..n-1, after -1..n-1, from 0..n,
// and at with p, l ≥ 0 and p + l ≤ n. Huge values must not wrap around into a valid view.
TEST(SubStrTest, PositionLimitsInPairs) {
    Str s("abcde"); // n = 5
    struct Row {
        const char* name;
        SubStr view;
        bool nil;
        const char* want;
    } rows[] = {
        {"before(n)", s.before(5), false, "abcde"},
        {"before(n + 1)", s.before(6), true, ""},
        {"before(0)", s.before(0), false, ""},
        {"before(-1)", s.before(-1), true, ""},
        {"through(-1)", s.through(-1), false, ""},
        {"through(-2)", s.through(-2), true, ""},
        {"through(n - 1)", s.through(4), false, "abcde"},
        {"through(n)", s.through(5), true, ""},
        {"after(-1)", s.after(-1), false, "abcde"},
        {"after(-2)", s.after(-2), true, ""},
        {"after(n - 1)", s.after(4), false, ""},
        {"after(n)", s.after(5), true, ""},
        {"from(n)", s.from(5), false, ""},
        {"from(n + 1)", s.from(6), true, ""},
        {"from(-1)", s.from(-1), true, ""},
        {"at(1, 4)", s.at(1, 4), false, "bcde"},
        {"at(1, 5)", s.at(1, 5), true, ""},
        {"at(-1, 1)", s.at(-1, 1), true, ""},
        {"at(0, -1)", s.at(0, -1), true, ""},
        {"(2, 2)", s(2, 2), false, "cd"},
        {"at(huge, huge)", s.at(0x7fffffff, 0x7fffffff), true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isNil(row.view), row.nil);
        EXPECT_EQ(text(row.view), row.want);
    }
}

TEST(SubStrTest, AssignmentThroughViews) {
    struct Row {
        const char* name;
        void (*op)(Str&);
        const char* want;
    } rows[] = {
        {"shorter", [](Str& s) { s.at(1, 3) = "X"; }, "aXe"},
        {"equal", [](Str& s) { s.at(1, 3) = "XYZ"; }, "aXYZe"},
        {"longer", [](Str& s) { s.at(1, 3) = "0123456789"; }, "a0123456789e"},
        {"char", [](Str& s) { s.at(0, 1) = 'A'; }, "Abcde"},
        {"empty at end appends", [](Str& s) { s.from(5) = "xy"; }, "abcdexy"},
        {"empty at start inserts", [](Str& s) { s.before(0) = ">"; }, ">abcde"},
        {"delete by assigning nothing", [](Str& s) { s.at(1, 2) = ""; }, "ade"},
        {"view of itself, shorter", [](Str& s) { s.at(0, 3) = s.at(3, 2); }, "dede"},
        {"view of itself, longer", [](Str& s) { s.at(1, 1) = s.at(0, 5); }, "aabcdecde"},
        {"the string itself", [](Str& s) { s.at(2, 0) = s; }, "ababcdecde"},
        {"pointer into itself", [](Str& s) { s.at(0, 2) = s.chars() + 3; }, "decde"},
        {"view of another string",
         [](Str& s) {
             Str other("123");
             s.at(4, 1) = other.at(1, 2);
         },
         "abcd23"},
        {"mask a password", [](Str& s) { s.at("bcd") = "=XxX;"; }, "a=XxX;e"},
    };
    // Each row runs twice: once with a block of exact size, and once after alloc(100) leaves room,
    // so both the in-place path and the new-block path are tested.
    for (bool roomy : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (roomy ? " (block with room)" : ""));
            Str s("abcde");
            if (roomy)
                s.alloc(100);
            // For example, "view of itself, longer" replaces "b" with "abcde", read before the
            // change, giving "a" + "abcde" + "cde". In "pointer into itself", s.chars() + 3 is
            // "de", giving "decde".
            row.op(s);
            EXPECT_EQ(text(s), row.want);
            EXPECT_EQ(s.chars()[s.length()], '\0');
        }
    }
}

// Views of a const string can be read but not assigned through.
static_assert(!std::is_assignable<const SubStr&, const char*>::value, "const views are read-only");
static_assert(std::is_assignable<SubStr&, const char*>::value, "views assign");

// When the result fits in the allocation, the same block is kept.
TEST(SubStrTest, AssignmentKeepsTheBlockWhenItFits) {
    Str s("abcdef");
    s.alloc(100);
    const char* block = s.chars();
    s.at(1, 1) = "xyz";
    EXPECT_EQ(s.chars(), block);
    EXPECT_EQ(text(s), "axyzcdef");
}

// Writing into an empty view of a default Str must give s a block of its own; the shared empty
// representation must stay at length 0 and end with a NUL.
TEST(SubStrTest, AssigningToAnEmptyViewOfTheSharedEmptyString) {
    Str s;
    s.at(0, 0) = "text";
    EXPECT_EQ(text(s), "text");
    EXPECT_NE(s.chars(), _nilStrRep2.s);
    Str t;
    t.at(0, 0) = "";
    EXPECT_EQ(t.length(), 0);
    EXPECT_EQ(_nilStrRep2.len, 0u);
    EXPECT_EQ(_nilStrRep2.s[0], '\0');
}

TEST(SubStrTest, CutTrailingSlash) {
    Str path("/usr/local/");
    // at("/", -1) finds the last slash at 10, and assigning "" through that view removes it.
    SubStr last = path.at("/", -1);
    EXPECT_EQ(last.chars() - path.chars(), 10);
    last = "";
    EXPECT_EQ(text(path), "/usr/local");
}

// After s shrinks to "ab", the view at 3..6 lies past the end. Assigning through it is reported to
// the error handler, and the default handler ends the process.
TEST(SubStrDeathTest, AssigningThroughAStaleViewIsReported) {
    Str s("abcdef");
    SubStr v = s.at(3, 3);
    s = "ab";
    EXPECT_DEATH(v = "x", "Str Error: SubStr invariant failure");
}

// Searching ------------------------------------------------------------------------------------

TEST(StrSearchTest, IndexForwardsAndBackwards) {
    // A negative start k limits the search to matches lying within the first 6 + k + 1 characters.
    // At -1 "bc" is found at 4; at -2 the match at 4 would end past 5, so 1 is found. An empty
    // pattern is never found.
    Str s("abcabc");
    struct Row {
        const char* pat;
        int start, want;
    } rows[] = {
        {"bc", 0, 1},  {"bc", 2, 4},       {"bc", 5, -1},  {"bc", -1, 4},
        {"bc", -2, 1}, {"bc", -3, 1},      {"bc", -6, -1}, {"bc", -7, -1},
        {"", 0, -1},   {"abcabcd", 0, -1}, {"abc", 3, 3},  {"abc", 4, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pat) + " from " + std::to_string(row.start));
        EXPECT_EQ(s.index(row.pat, row.start), row.want);
        EXPECT_EQ(s.index(Str(row.pat), row.start), row.want);
    }
    EXPECT_EQ(s.index('c'), 2);
    EXPECT_EQ(s.index('c', -1), 5);
    EXPECT_EQ(s.index('c', -2), 2);
    EXPECT_EQ(s.index('c', -7), -1);
    EXPECT_EQ(s.index('z'), -1);
    EXPECT_EQ(Str().index('a'), -1);
}

TEST(StrSearchTest, ContainsAndMatches) {
    // With a position, contains is anchored there, and a negative position anchors the end: "cd"
    // at -3 must end at 6 - 3 + 1 = 4, which it does, but not at 3. matches must cover the whole
    // rest, or the first length + pos + 1 characters.
    EXPECT_EQ(Str("abcdef").contains("abc", 0), 1);
    EXPECT_EQ(Str("xabc").contains("abc", 0), 0);
    EXPECT_EQ(Str("abc").matches("abc", 0), 1);
    EXPECT_EQ(Str("abcd").matches("abc", 0), 0);
    EXPECT_EQ(Str("abcdef").contains("def", -1), 1);
    EXPECT_EQ(Str("abcdef").contains("cd", -3), 1);
    EXPECT_EQ(Str("abcdef").contains("cd", -4), 0);
    EXPECT_EQ(Str("abcdef").contains("cd", 2), 1);
    EXPECT_EQ(Str("abcdef").contains("cd"), 1);
    // An empty pattern is never contained.
    EXPECT_EQ(Str("abcdef").contains(""), 0);
    EXPECT_EQ(Str("abcdef").contains("", 0), 0);
    EXPECT_EQ(Str("abcdef").matches("abcd", -3), 1);
    EXPECT_EQ(Str("abcdef").matches("abcdef", -1), 1);
    EXPECT_EQ(Str("abcdef").matches("def", 3), 1);
    EXPECT_EQ(Str("abcdef").matches('f', 5), 1);
    EXPECT_EQ(Str("abcdef").contains('a', 0), 1);
    EXPECT_EQ(Str("abcdef").contains('z'), 0);
    Str s("xyz");
    EXPECT_EQ(Str("wxyz").contains(s.at(1, 2), -1), 1);
}

// A view searches only its own three characters, so "fa", which crosses the view's end, is not
// found.
TEST(StrSearchTest, ViewsSearchTheirOwnRange) {
    Str s("abcdefabc");
    SubStr middle = s.at(3, 3); // "def"
    EXPECT_EQ(middle.contains('e'), 1);
    EXPECT_EQ(middle.contains('a'), 0);
    EXPECT_EQ(middle.contains("ef"), 1);
    EXPECT_EQ(middle.contains("fa"), 0);
    EXPECT_EQ(middle.contains(Str("de")), 1);
}

TEST(StrSearchTest, Frequencies) {
    // freq counts overlapping matches: "ana" twice in "banana", and "aa" three times in "aaaa".
    // gsub, by contrast, does not overlap.
    EXPECT_EQ(Str("banana").freq('a'), 3);
    EXPECT_EQ(Str("banana").freq("ana"), 2);
    EXPECT_EQ(Str("aaaa").freq(Str("aa")), 3);
    EXPECT_EQ(Str("aaaa").freq(""), 0);
    Str s("xa");
    EXPECT_EQ(Str("banana").freq(s.at(1, 1)), 3);
}

// gsub, del ------------------------------------------------------------------------------------

TEST(StrEditTest, GsubTable) {
    // Every row runs through both the char-pointer and the Str overloads, and each returns the
    // number of replacements.
    struct Row {
        const char *in, *pat, *repl, *want;
        int count;
        const char* why;
    } rows[] = {
        {"aaaaa", "aa", "b", "bba", 2, "left to right, no overlap"},
        {"xx", "x", "yx", "yxyx", 2, "replacement not searched again"},
        {"abc", "", "z", "abc", 0, "empty pattern"},
        {"", "a", "z", "", 0, "empty string"},
        {"ab", "abc", "z", "ab", 0, "pattern longer than string"},
        {"a.b.c", ".", "", "abc", 2, "deletion"},
        {"path/to/x", "/", "\\/", "path\\/to\\/x", 2, "growth"},
        {"no match", "zz", "y", "no match", 0, "absent"},
        {"@A@ and @A@", "@A@", "value", "value and value", 2, "whole-word variable"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        Str s(row.in);
        EXPECT_EQ(s.gsub(row.pat, row.repl), row.count);
        EXPECT_EQ(text(s), row.want);
        Str t(row.in);
        EXPECT_EQ(t.gsub(Str(row.pat), Str(row.repl)), row.count);
        EXPECT_EQ(text(t), row.want);
    }
}

TEST(StrEditTest, GsubKeepsTheBlockWhenTheResultFits) {
    Str s("aXbXc");
    s.alloc(50);
    const char* block = s.chars();
    EXPECT_EQ(s.gsub("X", "--"), 2);
    EXPECT_EQ(s.chars(), block);
    EXPECT_EQ(text(s), "a--b--c");

    Str small("aXb"); // capacity 6
    const char* smallBlock = small.chars();
    // The result needs 12 characters, more than the block holds, so a new block is used.
    EXPECT_EQ(small.gsub("X", "0123456789"), 1);
    EXPECT_NE(small.chars(), smallBlock);
    EXPECT_EQ(text(small), "a0123456789b");
}

TEST(StrEditTest, GsubWithPatternAndReplacementFromTheStringItself) {
    Str s("abab");
    // The pattern "a" and the replacement "abab" are both read before s changes, so "abab" becomes
    // "abab" + "b" + "abab" + "b".
    EXPECT_EQ(s.gsub(s.at(0, 1), s), 2);
    EXPECT_EQ(text(s), "ababbababb");
    Str t("xyx");
    // The whole string is one match and is replaced by its old self.
    EXPECT_EQ(t.gsub(t, t), 1);
    EXPECT_EQ(text(t), "xyx");
}

TEST(StrEditTest, GsubWithARegex) {
    Str s("x=1, yy=22, z=");
    EXPECT_EQ(s.gsub(Regex("[0-9]+"), Str("N")), 2);
    EXPECT_EQ(text(s), "x=N, yy=N, z=");
    Str t("abc");
    EXPECT_EQ(t.gsub(Regex("z*"), Str("-")), 0) << "an empty match stops the replacement";
    EXPECT_EQ(text(t), "abc");
    Str u("@A@@B@");
    EXPECT_EQ(u.gsub(Regex("@[A-Za-z_][-+A-Za-z0-9_]*@"), Str("v")), 2);
    EXPECT_EQ(text(u), "vv");
}

TEST(StrEditTest, DelTable) {
    struct Row {
        int pos, len;
        const char* want;
    } rows[] = {
        {2, 10, "abcdef"}, {2, 2, "abef"},  {0, 6, ""},       {-1, 2, "abcdef"},
        {2, 0, "abcdef"},  {5, 1, "abcde"}, {6, 1, "abcdef"}, {0x7fffffff, 0x7fffffff, "abcdef"},
    };
    // del never cuts a range short: when pos + len runs past the end, or pos is negative, the
    // string is left unchanged. It also never moves the block.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.pos) + "," + std::to_string(row.len));
        Str s("abcdef");
        const char* block = s.chars();
        s.del(row.pos, row.len);
        EXPECT_EQ(text(s), row.want);
        EXPECT_EQ(s.chars(), block);
        EXPECT_EQ(s.chars()[s.length()], '\0');
    }
}

TEST(StrEditTest, DelByPattern) {
    Str s("a/b/c");
    // Deleting by character or text removes the first occurrence, or the last with -1. An empty
    // pattern, or a regex that matches only the empty string, removes nothing.
    s.del('/');
    EXPECT_EQ(text(s), "ab/c");
    s.del("/", -1);
    EXPECT_EQ(text(s), "abc");
    s.del("");
    EXPECT_EQ(text(s), "abc");
    s.del(Str("bc"));
    EXPECT_EQ(text(s), "a");
    Str t("key = value");
    t.del(Regex(" *= *"));
    EXPECT_EQ(text(t), "keyvalue");
    t.del(Regex("z*"));
    EXPECT_EQ(text(t), "keyvalue");
}

TEST(StrEditTest, NullTextsCountAsEmpty) {
    // A null char pointer acts as an empty text: as a replacement it deletes, as a pattern it is
    // never found, and appending or prepending it adds nothing.
    const char* none = nullptr;
    Str s("a-b");
    EXPECT_EQ(s.gsub("-", none), 1);
    EXPECT_EQ(text(s), "ab");
    EXPECT_EQ(s.gsub(none, "x"), 0);
    EXPECT_EQ(s.index(none), -1);
    EXPECT_EQ(s.contains(none, 0), 0);
    EXPECT_EQ(s.freq(none), 0);
    s += none;
    s.prepend(none);
    EXPECT_EQ(text(s), "ab");
}
