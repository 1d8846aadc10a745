// str_test.cpp: Str representation, construction, appending, comparison, access, I/O.
#include "foundation/Str.h"
#include "foundation/StrRep.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Builds the std::string with an explicit length so embedded NULs survive; the plain const char*
// constructor would stop at the first NUL.
std::string text(const Str& s) {
    return std::string(s.chars(), size_t(s.length()));
}

// Compares addresses, not contents: only a Str still pointing into _nilStrRep2's character array
// counts as using the shared empty representation.
bool usesSharedEmpty(const Str& s) {
    return s.chars() == _nilStrRep2.s;
}

// The ASSERT comes first so that the terminator slot at index length() is read only when it lies
// within the allocation.
void expectTerminated(const Str& s) {
    ASSERT_LE(s.length(), s.allocation());
    EXPECT_EQ(s.chars()[s.length()], '\0');
}

} // namespace

// Representation ---------------------------------------------------------------------------

TEST(StrTest, DefaultAndCopiesShareTheEmptyRepresentation) {
    // Copying a default Str must not allocate; the last two checks make sure nothing wrote into
    // the shared representation.
    Str a;
    Str b = a;
    Str c(b);
    EXPECT_TRUE(usesSharedEmpty(a));
    EXPECT_TRUE(usesSharedEmpty(b));
    EXPECT_TRUE(usesSharedEmpty(c));
    EXPECT_EQ(_nilStrRep2.len, 0u);
    EXPECT_EQ(_nilStrRep2.s[0], '\0');
}

// An explicit "" and a null pointer each get a fresh block, unlike the default constructor.
TEST(StrTest, EmptyTextAndNullPointerGetBlocksOfTheirOwn) {
    Str fromEmpty("");
    Str fromNull(static_cast<const char*>(nullptr));
    for (const Str* s : {&fromEmpty, &fromNull}) {
        EXPECT_FALSE(usesSharedEmpty(*s));
        EXPECT_EQ(s->length(), 0);
        // 6 is the capacity of the smallest block: BlockSizingRule gives lengths 0 through 6 a
        // 16-byte block.
        EXPECT_EQ(s->allocation(), 6);
        expectTerminated(*s);
    }
}

TEST(StrTest, EmptiedStringKeepsItsBlock) {
    Str s("hello, world");
    const char* block = s.chars();
    int capacity = s.allocation();
    // Assigning an empty Str empties this string in its own block instead of switching it to the
    // shared empty representation.
    s = Str();
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.chars(), block);
    EXPECT_EQ(s.allocation(), capacity);
    expectTerminated(s);
    EXPECT_EQ(_nilStrRep2.len, 0u);
}

// An emptied string keeps its old characters behind its terminator; a wiped one keeps none.
TEST(StrTest, WipeClearsTheWholeBlockAndKeepsIt) {
    // Thirty characters need the 64-byte block (capacity 54), and the shorter "short" is then
    // written into that same block.
    Str s("a secret of thirty characters.");
    s = "short";
    const char* block = s.chars();
    int capacity = s.allocation();
    s.wipe();
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.chars(), block);
    EXPECT_EQ(s.allocation(), capacity);
    // All capacity + 1 bytes, terminator slot included, must be zero, so the old characters left
    // past "short" are cleared too.
    EXPECT_EQ(std::string(capacity + 1, '\0'), std::string(block, size_t(capacity) + 1));

    // Wiping a string that never allocated must leave the shared representation as it was.
    Str never;
    never.wipe();
    EXPECT_TRUE(usesSharedEmpty(never));
    EXPECT_EQ(_nilStrRep2.len, 0u);
    EXPECT_EQ(_nilStrRep2.sz, 1u);
}

// Growth happens on the append that would exceed the capacity: the 1st leaves the shared empty for
// capacity 6, the 7th moves to 22, the 23rd to 54, and so on.
TEST(StrTest, AppendingOneCharacterAtATimeGrowsByPowersOfTwo) {
    Str s;
    const char* block = s.chars();
    std::vector<int> grewAt, capacities;
    for (int n = 1; n <= 300; ++n) {
        s += 'x';
        if (s.chars() != block) {
            grewAt.push_back(n);
            capacities.push_back(s.allocation());
            block = s.chars();
        }
    }
    EXPECT_EQ(grewAt, (std::vector<int>{1, 7, 23, 55, 119, 247}));
    // Each capacity is its block size less 10 bytes: 16→6, 32→22, 64→54, 128→118, 256→246,
    // 512→502.
    EXPECT_EQ(capacities, (std::vector<int>{6, 22, 54, 118, 246, 502}));
    EXPECT_EQ(s, Str(replicate2('x', 300)));
}

// Sblocksize maps a length to its block's byte count, and 0 means out of range; the rows sit on
// both sides of each boundary, and the cap's own length still gets the 1 << 30 block.
TEST(StrTest, BlockSizingRule) {
    struct Row {
        uint64_t length;
        size_t bytes;
    } rows[] = {
        {0, 16},
        {6, 16},
        {7, 32},
        {22, 32},
        {23, 64},
        {118, 128},
        {119, 256},
        {uint64_t(Str::kMaxLength), size_t(1) << 30}, // last in range
        {uint64_t(Str::kMaxLength) + 1, 0},           // first out of range
        {uint64_t(1) << 40, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.length);
        EXPECT_EQ(Sblocksize(row.length), row.bytes);
    }
}

TEST(StrDeathTest, LengthBeyondTheCapIsReported) {
    static const char source[] = "x";
    // The source holds just two bytes, so the range check has to fire before the source is read;
    // the anchors require the message to start stderr and end with a newline.
    EXPECT_DEATH((void)Str(source, Str::kMaxLength + 1),
                 "^Str Error: Requested length out of range\n");
    // alloc on an existing string goes through the same length check.
    EXPECT_DEATH(
        {
            Str s("abc");
            s.alloc(Str::kMaxLength + 1);
        },
        "Str Error: Requested length out of range");
}

// Construction and assignment ---------------------------------------------------------------

TEST(StrTest, ConstructionKeepsEmbeddedNuls) {
    // The length-taking constructor copies all three bytes, NUL included, and the copy at 142
    // keeps them too.
    Str s("a\0b", 3);
    EXPECT_EQ(s.length(), 3);
    EXPECT_EQ(text(s), std::string("a\0b", 3));
    Str copy = s;
    EXPECT_EQ(text(copy), std::string("a\0b", 3));
    Str fromChar('q');
    EXPECT_EQ(text(fromChar), "q");
}

TEST(StrTest, AssignmentFromEveryKindOfSource) {
    Str s("initial text");
    s = "abc";
    EXPECT_EQ(text(s), "abc");
    s = 'z';
    EXPECT_EQ(text(s), "z");
    Str other("other");
    s = other;
    EXPECT_EQ(text(s), "other");
    // at(1, 3) is the three characters starting at index 1 of "other", giving "the".
    s = other.at(1, 3);
    EXPECT_EQ(text(s), "the");
    // A null pointer assigns an empty string that is still terminated.
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s.length(), 0);
    expectTerminated(s);
}

// Aliasing: each row changes a string through a source that is (part of) the string itself.
TEST(StrTest, OperationsWithTheStringAsTheirOwnSource) {
    // op is a plain function pointer, which the capture-free lambdas convert to; in cat the last
    // argument receives the result, e.g. cat(s.from(2), s.before(2), s) gives "cd" + "ab".
    struct Row {
        const char* name;
        void (*op)(Str&);
        const char* want;
    } rows[] = {
        {"s += s", [](Str& s) { s += s; }, "abcdabcd"},
        {"s += view of s", [](Str& s) { s += s.at(1, 2); }, "abcdbc"},
        {"s += own chars", [](Str& s) { s += s.chars() + 2; }, "abcdcd"},
        {"s.prepend(s)", [](Str& s) { s.prepend(s); }, "abcdabcd"},
        {"prepend view", [](Str& s) { s.prepend(s.from(2)); }, "cdabcd"},
        {"prepend own chars", [](Str& s) { s.prepend(s.chars() + 3); }, "dabcd"},
        {"cat(s, s, s)", [](Str& s) { cat(s, s, s); }, "abcdabcd"},
        {"cat(s, s, s, s)", [](Str& s) { cat(s, s, s, s); }, "abcdabcdabcd"},
        {"cat(view, s, s)", [](Str& s) { cat(s.after(1), s, s); }, "cdabcd"},
        {"cat(view, view, s)", [](Str& s) { cat(s.from(2), s.before(2), s); }, "cdab"},
        {"cat(text, s, char, s)", [](Str& s) { cat("<", s, '>', s); }, "<abcd>"},
        {"s = s", [](Str& s) { s = s; }, "abcd"},
        {"s = own chars", [](Str& s) { s = s.chars() + 1; }, "bcd"},
        {"s = view of s", [](Str& s) { s = s.at(1, 2); }, "bc"},
        {"s = s + s", [](Str& s) { s = s + s; }, "abcdabcd"},
    };
    // Each row runs twice: once in the tight block of "abcd" (capacity 6, so most rows must grow),
    // and once after alloc(200), where nothing grows and the source stays in the block being
    // written.
    for (bool roomy : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (roomy ? " (block with room)" : ""));
            Str s("abcd");
            if (roomy)
                s.alloc(200);
            row.op(s);
            EXPECT_EQ(text(s), row.want);
            expectTerminated(s);
        }
    }
}

// Prepending to the shared empty must allocate a block of its own; prepending "" leaves the length
// at 0.
TEST(StrTest, PrependToEmptyStrings) {
    Str shared;
    shared.prepend("xy");
    EXPECT_EQ(text(shared), "xy");
    expectTerminated(shared);
    Str own("");
    own.prepend('z');
    EXPECT_EQ(text(own), "z");
    expectTerminated(own);
    Str nothing;
    nothing.prepend("");
    EXPECT_EQ(nothing.length(), 0);
    expectTerminated(nothing);
}

TEST(StrTest, ConcatenationOperatorsBuildFreshStrings) {
    Str a("ab");
    Str b("cd");
    EXPECT_EQ(text(a + b), "abcd");
    EXPECT_EQ(text(a + b.at(1, 1)), "abd");
    EXPECT_EQ(text(a + "x"), "abx");
    EXPECT_EQ(text(a + 'y'), "aby");
    EXPECT_EQ(text(a.at(0, 1) + b), "acd");
    EXPECT_EQ(text(a.at(0, 1) + b.at(0, 1)), "ac");
    EXPECT_EQ(text(a.at(0, 1) + "z"), "az");
    EXPECT_EQ(text(a.at(0, 1) + '!'), "a!");
    EXPECT_EQ(text("<" + a), "<ab");
    EXPECT_EQ(text("<" + a.at(1, 1)), "<b");
    EXPECT_EQ(text(a + static_cast<const char*>(nullptr)), "ab");
    // Even two empty operands produce a fresh block, not the shared empty representation.
    Str empty = Str() + Str();
    EXPECT_FALSE(usesSharedEmpty(empty));
    Str withNul = Str("a\0b", 3) + Str("c");
    EXPECT_EQ(text(withNul), std::string("a\0bc", 4));
}

// Comparison ---------------------------------------------------------------------------------

TEST(StrTest, ComparisonTable) {
    // Kind picks the overload pair under test, left operand first: a whole Str, C text or a SubStr
    // view.
    enum Kind { StrStr, StrText, StrView, ViewStr, ViewView, ViewText };
    struct Row {
        std::string a, b;
        Kind kind;
        // Str and text comparisons stop at a NUL and return the signed difference of the first
        // differing bytes (the terminator counts as 0: "ab" vs "abc" gives -'c'); any view
        // compares by length, giving the byte difference or else the length difference (4 - 2 =
        // 2).
        int want; // exact expected result
        const char* why;
    } rows[] = {
        {"ab", "abc", StrStr, -'c', "prefix sorts first"},
        {"abc", "ab", StrText, 'c', "longer sorts last"},
        {"abc", "abc", StrStr, 0, "equal"},
        {"\xff", "\x01", StrStr, -2, "0xFF - 0x01 as a signed byte"},
        {"\x01", "\xff", StrText, 2, "reverse of the above"},
        {std::string("ab\0x", 4), std::string("ab\0y", 4), StrStr, 0, "Str stops at NUL"},
        {std::string("ab\0x", 4), std::string("ab\0y", 4), StrView, -1, "views use lengths"},
        {std::string("ab\0x", 4), std::string("ab\0y", 4), ViewStr, -1, "views use lengths"},
        {std::string("ab\0x", 4), std::string("ab\0y", 4), ViewView, -1, "views use lengths"},
        {"ab", "abc", ViewView, -1, "length difference"},
        {"abcd", "ab", StrView, 2, "length difference"},
        {"ab", "abc", ViewText, -1, "text goes on"},
        {"ab", "ab", ViewText, 0, "text ends with the view"},
        {"abc", "ab", ViewText, 'c', "text ends inside the view"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Sizes are passed explicitly so the rows holding a NUL keep the bytes after it.
        Str a(row.a.data(), int(row.a.size()));
        Str b(row.b.data(), int(row.b.size()));
        // A view of the whole string, so view results differ from Str results only in how they are
        // compared.
        SubStr va = a.at(0, a.length());
        SubStr vb = b.at(0, b.length());
        int got = 0;
        switch (row.kind) {
        case StrStr:
            got = compare(a, b);
            // Each case also checks that an operator agrees with the sign of compare.
            EXPECT_EQ(a == b, got == 0);
            EXPECT_EQ(a < b, got < 0);
            break;
        case StrText:
            got = compare(a, row.b.c_str());
            EXPECT_EQ(a >= row.b.c_str(), got >= 0);
            break;
        case StrView:
            got = compare(a, vb);
            EXPECT_EQ(a != vb, got != 0);
            break;
        case ViewStr:
            got = compare(va, b);
            EXPECT_EQ(va < b, got < 0);
            EXPECT_EQ(va > b, got > 0);
            break;
        case ViewView:
            got = compare(va, vb);
            EXPECT_EQ(va <= vb, got <= 0);
            break;
        case ViewText:
            got = compare(va, row.b.c_str());
            EXPECT_EQ(va == row.b.c_str(), got == 0);
            break;
        }
        EXPECT_EQ(got, row.want);
    }
}

TEST(StrTest, ComparisonWithANullPointer) {
    const char* none = nullptr;
    EXPECT_EQ(compare(Str(), none), 0);
    EXPECT_EQ(compare(Str(""), none), 0);
    EXPECT_TRUE(Str() == none);
    // A non-empty Str gives 1 against a null pointer whatever its bytes or length, while the
    // two-character view at 310 gives its length, 2.
    EXPECT_EQ(compare(Str("a"), none), 1);
    EXPECT_TRUE(Str("a") != none);
    // Decided by the length, not by the first byte.
    EXPECT_EQ(compare(Str("\0a", 2), none), 1);
    EXPECT_TRUE(Str("\0a", 2) != none);
    Str s("abc");
    EXPECT_EQ(compare(s.at(0, 2), none), 2);
}

TEST(StrTest, ViewWithANulComparedWithShorterText) {
    // The text ends where the view holds a NUL: nothing past the text's terminator is read
    // (under the address sanitizer the exact-size copy catches a read beyond it), and the
    // view, going on beyond the text, sorts after it by the characters left over.
    Str s("a\0bc", 4);
    std::unique_ptr<char[]> text(new char[2]{'a', '\0'});
    // After the shared 'a' the text ends and the view still has three characters ("\0bc"), giving
    // 3; the two-character view at 320 has one left, giving 1.
    EXPECT_EQ(compare(s.at(0, 4), text.get()), 3);
    EXPECT_EQ(compare(s.at(0, 2), text.get()), 1);
    EXPECT_TRUE(s.at(0, 4) != text.get());
}

TEST(StrTest, CaseFoldingComparison) {
    EXPECT_EQ(fcompare("Hello", "hELLO"), 0);
    EXPECT_LT(fcompare("abc", "ABD"), 0);
    // "ab" runs out before "ABC", giving -1 rather than a byte difference.
    EXPECT_EQ(fcompare("ab", "ABC"), -1);
    // '[' and '{' differ by 32 as the two cases of a letter do, yet they compare by their raw
    // signed difference, so only letters fold.
    EXPECT_EQ(fcompare("a[", "A{"), int(static_cast<signed char>('[' - '{')));
}

// Access --------------------------------------------------------------------------------------

TEST(StrTest, IndexingInsideTheString) {
    Str s("abc");
    EXPECT_EQ(s[0], 'a');
    // The non-const operator[] returns a writable reference into the string.
    s[2] = 'z';
    EXPECT_EQ(text(s), "abz");
    const Str& c = s;
    EXPECT_EQ(c[1], 'b');
    EXPECT_EQ(s.elem(1), 'b');
    EXPECT_EQ(s.firstchar(), 'a');
    EXPECT_EQ(s.lastchar(), 'z');
}

TEST(StrDeathTest, IndexingOutsideTheStringIsReported) {
    Str s("abc");
    EXPECT_DEATH((void)s[3], "^Str Error: invalid index\n");
    EXPECT_DEATH((void)s[-1], "Str Error: invalid index");
    // firstchar on the shared empty and lastchar on an allocated empty string both count as out of
    // range.
    EXPECT_DEATH((void)Str().firstchar(), "Str Error: invalid index");
    EXPECT_DEATH((void)Str("").lastchar(), "Str Error: invalid index");
}

TEST(StrTest, AllocKeepsContentAndLength) {
    Str s("abc");
    s.alloc(100);
    EXPECT_GE(s.allocation(), 100);
    EXPECT_EQ(text(s), "abc");
    expectTerminated(s);
    Str empty;
    // alloc(0) on a default Str must not write into the shared representation, which 363 checks.
    empty.alloc(0);
    EXPECT_EQ(empty.length(), 0);
    expectTerminated(empty);
    EXPECT_EQ(_nilStrRep2.len, 0u);
}

TEST(StrTest, OKHoldsForOrdinaryStrings) {
    EXPECT_EQ(Str().OK(), 1);
    EXPECT_EQ(Str("x").OK(), 1);
}

// Whole-string changes -------------------------------------------------------------------------

TEST(StrTest, CaseChangesAndReverse) {
    EXPECT_EQ(text(upcase("Mixed 1-case")), "MIXED 1-CASE");
    EXPECT_EQ(text(downcase("Mixed 1-CASE")), "mixed 1-case");
    EXPECT_EQ(text(reverse("abcde")), "edcba");
    EXPECT_EQ(text(reverse("")), "");
    struct Row {
        const char *in, *want;
    } rows[] = {
        {"hello world", "Hello World"},
        {"hELLO wORLD", "Hello World"},
        {"don't STOP", "Don't Stop"},
        {"9LIVES x", "9lives X"},
        {"a-b_c", "A-B_C"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(text(capitalize(row.in)), row.want);
    }
    Str s("abc");
    // The member upcase changes the string in place, while the free functions above return new
    // strings.
    s.upcase();
    EXPECT_EQ(text(s), "ABC");
}

TEST(StrTest, ReplicateJoinAndCommonParts) {
    EXPECT_EQ(text(replicate2('-', 3)), "---");
    EXPECT_EQ(text(replicate2(Str("ab"), 3)), "ababab");
    // A zero or negative count gives an empty result rather than an error.
    EXPECT_EQ(replicate2('x', 0).length(), 0);
    EXPECT_EQ(replicate2(Str("ab"), -2).length(), 0);

    Str parts[] = {"a", "", "c"};
    EXPECT_EQ(text(join(parts, 3, ", ")), "a, , c");
    EXPECT_EQ(text(join(parts, 1, ", ")), "a");
    EXPECT_EQ(join(parts, 0, ", ").length(), 0);

    EXPECT_EQ(text(common_prefix("abcdef", "abcxyz")), "abc");
    // Comparison starts at index 1, so the differing x and y are skipped and "ab" matches before
    // c/d.
    EXPECT_EQ(text(common_prefix("xabc", "yabd", 1)), "ab");
    EXPECT_EQ(text(common_prefix("abc", "abc", 5)), "");
    EXPECT_EQ(text(common_suffix("archive.tar.gz", "backup.gz")), ".gz");
    // The end index -2 leaves out the last characters X and Y, so matching runs back from c: "bc"
    // matches, then a and z differ.
    EXPECT_EQ(text(common_suffix("abcX", "zbcY", -2)), "bc");
    EXPECT_EQ(text(common_suffix("abc", "xyz")), "");
    EXPECT_EQ(text(common_suffix("abc", "abc", -10)), "");
}

// split ------------------------------------------------------------------------------------------

TEST(StrTest, SplitTable) {
    struct Row {
        const char *in, *sep;
        int maxn;
        std::vector<std::string> want;
        const char* why;
    } rows[] = {
        {"a,,b,", ",", 10, {"a", "", "b"}, "adjacent separators; none after the last"},
        {"a,b,c", ",", 2, {"a", "b"}, "stops after maxn pieces"},
        {"abc", "", 10, {"abc"}, "empty separator never matches"},
        {"", ",", 10, {}, "empty string gives nothing"},
        {",a", ",", 10, {"", "a"}, "leading separator gives an empty first piece"},
        {"a::b::c", "::", 10, {"a", "b", "c"}, "separator longer than one character"},
        {"abc", ",", 0, {}, "no room"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Ten slots, at least every row's maxn, so split never writes past the array.
        Str results[10];
        int n = split(row.in, results, row.maxn, Str(row.sep));
        std::vector<std::string> got;
        for (int i = 0; i < n; ++i)
            got.push_back(text(results[i]));
        EXPECT_EQ(got, row.want);
    }
}

TEST(StrTest, SplitIntoAResultThatIsTheSource) {
    Str results[3] = {"x,y,z", "", ""};
    // The source is results[0] itself, which receives the first piece while y and z are still to
    // be cut; the expected pieces show they come from the source as it was.
    int n = split(results[0], results, 3, Str(","));
    ASSERT_EQ(n, 3);
    EXPECT_EQ(text(results[0]), "x");
    EXPECT_EQ(text(results[1]), "y");
    EXPECT_EQ(text(results[2]), "z");
}

// Stream input and output ---------------------------------------------------------------------

TEST(StrTest, OutputStopsAtNulForStringsButNotForViews) {
    Str s("ab\0cd", 5);
    std::ostringstream out;
    // The whole Str stops at its NUL, while the view writes all five bytes, NUL included.
    out << s << '|' << s.at(0, 5);
    EXPECT_EQ(out.str(), std::string("ab|ab\0cd", 8));
}

namespace {

std::string fixture(const char* name) {
    // SVRINST_SOURCE_DIR is a macro for the source tree, so the fixture is found whatever the
    // working directory.
    return std::string(SVRINST_SOURCE_DIR) + "/tests/foundation/fixtures/" + name;
}

} // namespace

TEST(StrTest, ReadlineReadsAWholeFileFromTheFirstNonBlank) {
    std::ifstream in(fixture("leading_blank_lines.txt"), std::ios::binary);
    ASSERT_TRUE(in) << "missing fixture";
    Str s("previous");
    // The 0xFF terminator does not occur in the text, so reading runs to the end of the file, and
    // the return value equals the length read.
    int n = readline(in, s, char(0xFF), 1);
    EXPECT_EQ(text(s), "first line\n  second line\n\nlast line\n");
    EXPECT_EQ(n, s.length());
    EXPECT_TRUE(in.eof());
}

TEST(StrTest, ReadlineOnWhiteSpaceOnlyLeavesTheStringAlone) {
    std::ifstream in(fixture("white_space_only.txt"), std::ios::binary);
    ASSERT_TRUE(in) << "missing fixture";
    Str s("previous");
    // Only white space: the call returns 0, sets fail and eof, and a second call on the failed
    // stream still leaves s alone.
    EXPECT_EQ(readline(in, s, char(0xFF), 1), 0);
    EXPECT_EQ(text(s), "previous");
    EXPECT_TRUE(in.fail());
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(readline(in, s, char(0xFF), 1), 0);
    EXPECT_EQ(text(s), "previous");
}

TEST(StrTest, ReadlineStopsAtTheTerminatorByte) {
    // The explicit length 9 counts head, the 0xFF byte and tail.
    std::istringstream in(std::string("head\xff"
                                      "tail",
                                      9));
    Str s;
    // With discard 1 the terminator is consumed but not stored, and the stream is not at its end,
    // so the second call (discard 0) reads on from "tail".
    EXPECT_EQ(readline(in, s, char(0xFF), 1), 4);
    EXPECT_EQ(text(s), "head");
    EXPECT_FALSE(in.eof());
    Str rest;
    EXPECT_EQ(readline(in, rest, char(0xFF), 0), 4);
    EXPECT_EQ(text(rest), "tail");
}

TEST(StrTest, ReadlineKeepsTheTerminatorWithoutDiscard) {
    std::istringstream in("one\ntwo\n");
    Str s;
    // With discard 0 the '\n' stays in the result and counts in the return value: 4 for "one\n", 3
    // for "two" with discard 1.
    EXPECT_EQ(readline(in, s, '\n', 0), 4);
    EXPECT_EQ(text(s), "one\n");
    EXPECT_EQ(readline(in, s, '\n', 1), 3);
    EXPECT_EQ(text(s), "two");
}

TEST(StrTest, ReadlineGrowsForLongInput) {
    std::string big(100000, 'x');
    // A single different byte in the middle checks that content survives the many regrowths, not
    // just the length.
    big[50000] = 'y';
    std::istringstream in(big);
    Str s;
    EXPECT_EQ(readline(in, s, '\n', 1), 100000);
    EXPECT_EQ(text(s), big);
    expectTerminated(s);
}

TEST(StrTest, ExtractionReadsWords) {
    std::istringstream in("  alpha\tbeta  \n");
    in >> std::noskipws;
    // Even under noskipws, >> into a Str skips leading blanks, as "  alpha" yielding "alpha"
    // shows.
    Str a, b, c("untouched");
    in >> a >> b;
    EXPECT_EQ(text(a), "alpha");
    EXPECT_EQ(text(b), "beta");
    EXPECT_TRUE(in.good());
    in >> c;
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(text(c), "untouched");
}
