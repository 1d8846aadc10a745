// Str.h: the program's string value, Str, and SubStr, a view of part of a Str.
//
// A Str owns one heap block (StrRep2: length, capacity, characters, NUL) exclusively; copies
// copy the characters. The one shared block is _nilStrRep2, the empty representation of every
// default-constructed string; it is never written or freed. Blocks grow by powers of two and
// never shrink while their string lives. The characters may contain NUL bytes: operations on
// lengths keep them, operations on NUL-terminated text stop at the first one.
//
// A SubStr refers to its Str without owning it: it is meaningful only while that string lives
// and is not changed by other means. An impossible view is the nil view (a view of _nilStr
// with position and length 0): it reads as empty text and assigning to it changes nothing.
// An empty view inside a string is not nil: assigning to it inserts text there.
//
// Errors ("Requested length out of range", "invalid index") go through the error hook of
// LibError.h with the kind "Str" and end the process.
#pragma once

#include <cstdint>
#include <iosfwd>

class Regex;
class Str;
class SubStr;

struct StrRep2 {
    uint32_t len; // characters in use
    uint32_t sz;  // capacity, the terminator not counted
    char s[1];    // len characters and a NUL; the block holds sz + 1 bytes here
};

/// The shared empty representation: {0, 1, ""}.
extern StrRep2 _nilStrRep2;

class Str {
    friend class SubStr;

public:
    /// Longest length a string can have; longer results are reported as out of range.
    static constexpr int kMaxLength = (1 << 30) - 10;

    // Construction. A null const char* gives an empty string with a block of its own.
    constexpr Str() noexcept : rep(&_nilStrRep2) {}
    Str(const Str& x);
    Str(const SubStr& x);
    Str(const char* t);
    /// Exactly len bytes from t (NULs included); a negative len takes t up to its NUL.
    Str(const char* t, int len);
    Str(char c);
    ~Str();

    // Assignment; each is safe when the source is this string or lies in its characters.
    Str& operator=(const Str& y);
    Str& operator=(const char* y);
    Str& operator=(char c);
    Str& operator=(const SubStr& y);

    // Appending; s += s doubles s.
    Str& operator+=(const Str& y);
    Str& operator+=(const SubStr& y);
    Str& operator+=(const char* t);
    Str& operator+=(char c);

    // Prepending; s.prepend(s) doubles s.
    Str& prepend(const Str& y);
    Str& prepend(const SubStr& y);
    Str& prepend(const char* t);
    Str& prepend(char c);

    // Searching. startpos >= 0 searches forwards from there; startpos < 0 searches backwards
    // from length() + startpos (-1: the last occurrence). An empty pattern is never found.

    /// Position of the pattern, or -1.
    int index(char c, int startpos = 0) const;
    int index(const Str& y, int startpos = 0) const;
    int index(const SubStr& y, int startpos = 0) const;
    int index(const char* t, int startpos = 0) const;
    int index(const Regex& r, int startpos = 0) const;

    /// 1 when the pattern occurs anywhere, else 0.
    int contains(char c) const;
    int contains(const Str& y) const;
    int contains(const SubStr& y) const;
    int contains(const char* t) const;
    int contains(const Regex& r) const;

    /// 1 when the pattern occurs exactly at pos (pos >= 0) or ends at length() + pos (pos < 0;
    /// -1: a suffix); with a Regex, when it matches anchored at pos.
    int contains(char c, int pos) const;
    int contains(const Str& y, int pos) const;
    int contains(const SubStr& y, int pos) const;
    int contains(const char* t, int pos) const;
    int contains(const Regex& r, int pos) const;

    /// 1 when the pattern equals all of the string from pos (pos >= 0) or its first
    /// length() + pos + 1 characters (pos < 0); matches(y) is equality by length and bytes.
    /// A Regex must match exactly that text, anchored at its start.
    int matches(char c, int pos = 0) const;
    int matches(const Str& y, int pos = 0) const;
    int matches(const SubStr& y, int pos = 0) const;
    int matches(const char* t, int pos = 0) const;
    int matches(const Regex& r, int pos = 0) const;

    /// Number of positions where the pattern occurs (overlaps count; an empty pattern: 0).
    int freq(char c) const;
    int freq(const Str& y) const;
    int freq(const SubStr& y) const;
    int freq(const char* t) const;

    // Extraction by position: the nil view when the range does not lie inside the string.

    /// [first, first + len); nil when first < 0, len < 0 or first + len > length().
    SubStr at(int first, int len);
    SubStr operator()(int first, int len);
    /// [0, pos); before(length()) is the whole string.
    SubStr before(int pos);
    /// [0, pos + 1); through(-1) is an empty view at the start.
    SubStr through(int pos);
    /// [pos, length()); from(length()) is an empty view at the end.
    SubStr from(int pos);
    /// [pos + 1, length()); after(-1) is the whole string.
    SubStr after(int pos);

    // Extraction by pattern, for a match at e of length m; the nil view when none is found.
    // If found: before(p) + at(p) + after(p) == the whole string.

    /// [e, e + m)
    SubStr at(char c, int startpos = 0);
    SubStr at(const Str& y, int startpos = 0);
    SubStr at(const SubStr& y, int startpos = 0);
    SubStr at(const char* t, int startpos = 0);
    SubStr at(const Regex& r, int startpos = 0);
    /// [0, e)
    SubStr before(char c, int startpos = 0);
    SubStr before(const Str& y, int startpos = 0);
    SubStr before(const SubStr& y, int startpos = 0);
    SubStr before(const char* t, int startpos = 0);
    SubStr before(const Regex& r, int startpos = 0);
    /// [0, e + m)
    SubStr through(char c, int startpos = 0);
    SubStr through(const Str& y, int startpos = 0);
    SubStr through(const SubStr& y, int startpos = 0);
    SubStr through(const char* t, int startpos = 0);
    SubStr through(const Regex& r, int startpos = 0);
    /// [e, length())
    SubStr from(char c, int startpos = 0);
    SubStr from(const Str& y, int startpos = 0);
    SubStr from(const SubStr& y, int startpos = 0);
    SubStr from(const char* t, int startpos = 0);
    SubStr from(const Regex& r, int startpos = 0);
    /// [e + m, length())
    SubStr after(char c, int startpos = 0);
    SubStr after(const Str& y, int startpos = 0);
    SubStr after(const SubStr& y, int startpos = 0);
    SubStr after(const char* t, int startpos = 0);
    SubStr after(const Regex& r, int startpos = 0);

    // The same views of a const string; they can be read but not assigned to.
    const SubStr at(int first, int len) const;
    const SubStr operator()(int first, int len) const;
    const SubStr before(int pos) const;
    const SubStr through(int pos) const;
    const SubStr from(int pos) const;
    const SubStr after(int pos) const;
    const SubStr at(char c, int startpos = 0) const;
    const SubStr at(const Str& y, int startpos = 0) const;
    const SubStr at(const SubStr& y, int startpos = 0) const;
    const SubStr at(const char* t, int startpos = 0) const;
    const SubStr at(const Regex& r, int startpos = 0) const;
    const SubStr before(char c, int startpos = 0) const;
    const SubStr before(const Str& y, int startpos = 0) const;
    const SubStr before(const SubStr& y, int startpos = 0) const;
    const SubStr before(const char* t, int startpos = 0) const;
    const SubStr before(const Regex& r, int startpos = 0) const;
    const SubStr through(char c, int startpos = 0) const;
    const SubStr through(const Str& y, int startpos = 0) const;
    const SubStr through(const SubStr& y, int startpos = 0) const;
    const SubStr through(const char* t, int startpos = 0) const;
    const SubStr through(const Regex& r, int startpos = 0) const;
    const SubStr from(char c, int startpos = 0) const;
    const SubStr from(const Str& y, int startpos = 0) const;
    const SubStr from(const SubStr& y, int startpos = 0) const;
    const SubStr from(const char* t, int startpos = 0) const;
    const SubStr from(const Regex& r, int startpos = 0) const;
    const SubStr after(char c, int startpos = 0) const;
    const SubStr after(const Str& y, int startpos = 0) const;
    const SubStr after(const SubStr& y, int startpos = 0) const;
    const SubStr after(const char* t, int startpos = 0) const;
    const SubStr after(const Regex& r, int startpos = 0) const;

    // Replacement of every occurrence, left to right, without searching the replacement
    // again. Returns the number of replacements; an empty pattern or string changes nothing.
    int gsub(const Str& pat, const Str& repl);
    int gsub(const SubStr& pat, const Str& repl);
    int gsub(const char* pat, const Str& repl);
    int gsub(const char* pat, const char* repl);
    int gsub(const Regex& pat, const Str& repl);

    /// Removes [pos, pos + len); nothing when pos < 0, len <= 0 or pos + len > length().
    void del(int pos, int len);
    /// Removes the first match found from startpos; nothing when none or when it is empty.
    void del(char c, int startpos = 0);
    void del(const Str& y, int startpos = 0);
    void del(const SubStr& y, int startpos = 0);
    void del(const char* t, int startpos = 0);
    void del(const Regex& r, int startpos = 0);

    // In-place changes. Case follows the C library's classification.
    void reverse();
    void upcase();
    void downcase();
    /// Upper-cases a lower-case letter starting a word (a run of letters, digits and
    /// apostrophes starting at a letter or digit) and lower-cases the rest of the word.
    void capitalize();

    // Access.
    int length() const { return int(rep->len); }
    int empty() const { return rep->len == 0; }
    /// The characters, NUL-terminated; valid until the string next changes.
    const char* chars() const { return rep->s; }
    operator const char*() const { return rep->s; }
    int allocation() const { return int(rep->sz); }
    /// Makes room for at least n characters; content and length stay.
    void alloc(int n);
    /// Overwrites the whole block, capacity included, with NULs and leaves the string empty in
    /// that block: what a secret held must not outlive it in memory freed later.
    void wipe();

    /// The character at i; an index outside [0, length()) reports "invalid index".
    char& operator[](int i) {
        if (unsigned(i) >= rep->len)
            error("invalid index");
        return rep->s[i];
    }
    const char& operator[](int i) const {
        if (unsigned(i) >= rep->len)
            error("invalid index");
        return rep->s[i];
    }
    char elem(int i) const { return (*this)[i]; }
    /// First and last character; "invalid index" on an empty string.
    char firstchar() const { return elem(0); }
    char lastchar() const { return elem(length() - 1); }

    /// Reports ("Str", message) through the error hook; does not return.
    [[noreturn]] void error(const char* message) const;
    /// Reports ("Str", "invariant failure") when the representation is broken; returns 1.
    int OK() const;

private:
    StrRep2* rep;

    // Text-pattern search over [0, sl) and anchored test behind the operations above.
    int search(int start, int sl, char c) const;
    int search(int start, int sl, const char* t, int tl = -1) const;
    int match(int start, int sl, int exact, const char* t, int tl = -1) const;
    int countOccurrences(const char* t, int tl) const;

    int _gsub(const char* pat, int pl, const char* repl, int rl);
    int _gsub(const Regex& pat, const char* repl, int rl);
    SubStr _substr(long first, long len) const;

    friend struct StrAccess;
};

class SubStr {
    friend class Str;

public:
    SubStr(const SubStr& x) = default;
    ~SubStr() = default;

    /// Replace the viewed characters in the string by the text; on the nil view nothing
    /// happens. The view keeps its position and length.
    SubStr& operator=(const Str& y);
    SubStr& operator=(const SubStr& y);
    SubStr& operator=(const char* t);
    SubStr& operator=(char c);

    /// 1 when the pattern occurs in the viewed range of the string.
    int contains(char c) const;
    int contains(const Str& y) const;
    int contains(const SubStr& y) const;
    int contains(const char* t) const;
    int contains(const Regex& r) const;
    /// 1 when the expression, anchored at the view's start, covers exactly the view.
    int matches(const Regex& r) const;

    int length() const { return int(len); }
    int empty() const { return len == 0; }
    /// The viewed characters; there is no terminator at the view's end.
    const char* chars() const { return S.rep->s + pos; }

    /// Reports ("Str", "SubStr invariant failure") unless the viewed string is non-empty and
    /// valid and the view lies within it; returns whether all held.
    int OK() const;

private:
    SubStr(Str& x, uint32_t first, uint32_t length) : S(x), pos(first), len(length) {}
    void assign(const StrRep2* srcRep, const char* text, int textLength = -1);
    friend struct StrAccess;

    Str& S;
    uint32_t pos;
    uint32_t len;
};

/// The string behind every nil view; empty for the whole run.
extern Str _nilStr;

// Concatenation into a fresh string.
Str operator+(const Str& x, const Str& y);
Str operator+(const Str& x, const SubStr& y);
Str operator+(const Str& x, const char* y);
Str operator+(const Str& x, char y);
Str operator+(const SubStr& x, const Str& y);
Str operator+(const SubStr& x, const SubStr& y);
Str operator+(const SubStr& x, const char* y);
Str operator+(const SubStr& x, char y);
Str operator+(const char* x, const Str& y);
Str operator+(const char* x, const SubStr& y);

// r = x + y, and r = x + y + z; r may be any of the sources.
void cat(const Str& x, const Str& y, Str& r);
void cat(const Str& x, const SubStr& y, Str& r);
void cat(const Str& x, const char* y, Str& r);
void cat(const Str& x, char y, Str& r);
void cat(const SubStr& x, const Str& y, Str& r);
void cat(const SubStr& x, const SubStr& y, Str& r);
void cat(const SubStr& x, const char* y, Str& r);
void cat(const SubStr& x, char y, Str& r);
void cat(const char* x, const Str& y, Str& r);
void cat(const char* x, const SubStr& y, Str& r);
void cat(const char* x, const char* y, Str& r);
void cat(const char* x, char y, Str& r);

void cat(const Str& x, const Str& y, const Str& z, Str& r);
void cat(const Str& x, const Str& y, const SubStr& z, Str& r);
void cat(const Str& x, const Str& y, const char* z, Str& r);
void cat(const Str& x, const Str& y, char z, Str& r);
void cat(const Str& x, const SubStr& y, const Str& z, Str& r);
void cat(const Str& x, const SubStr& y, const SubStr& z, Str& r);
void cat(const Str& x, const SubStr& y, const char* z, Str& r);
void cat(const Str& x, const SubStr& y, char z, Str& r);
void cat(const Str& x, const char* y, const Str& z, Str& r);
void cat(const Str& x, const char* y, const SubStr& z, Str& r);
void cat(const Str& x, const char* y, const char* z, Str& r);
void cat(const Str& x, const char* y, char z, Str& r);
void cat(const char* x, const Str& y, const Str& z, Str& r);
void cat(const char* x, const Str& y, const SubStr& z, Str& r);
void cat(const char* x, const Str& y, const char* z, Str& r);
void cat(const char* x, const Str& y, char z, Str& r);
void cat(const char* x, const SubStr& y, const Str& z, Str& r);
void cat(const char* x, const SubStr& y, const SubStr& z, Str& r);
void cat(const char* x, const SubStr& y, const char* z, Str& r);
void cat(const char* x, const SubStr& y, char z, Str& r);
void cat(const char* x, const char* y, const Str& z, Str& r);
void cat(const char* x, const char* y, const SubStr& z, Str& r);
void cat(const char* x, const char* y, const char* z, Str& r);
void cat(const char* x, const char* y, char z, Str& r);

// Three-way comparison.
// Str with Str or const char*: byte by byte up to the first difference or the common NUL;
// the signed 8-bit difference of the differing bytes (0xFF against 0x01 gives -2). Lengths
// are not consulted. A null const char* compares equal to a string of length 0, else 1.
int compare(const Str& x, const Str& y);
int compare(const Str& x, const char* y);
// With a view on either side: the signed 8-bit difference of the first differing bytes over
// the shorter length, else the difference of the lengths.
int compare(const Str& x, const SubStr& y);
int compare(const SubStr& x, const Str& y);
int compare(const SubStr& x, const SubStr& y);
// View with text: over the view's length; then -1 when the text goes on, else 0. A null
// pointer gives the view's length, and a text that ends at a NUL inside the view gives the
// number of viewed characters from that NUL on.
int compare(const SubStr& x, const char* y);
/// Like the length-based comparison, with ASCII letters of different case counting as equal.
int fcompare(const Str& x, const Str& y);

#define SVRINST_STR_COMPARISONS(X, Y, CMP)                                                         \
    inline bool operator==(X x, Y y) {                                                             \
        return CMP == 0;                                                                           \
    }                                                                                              \
    inline bool operator!=(X x, Y y) {                                                             \
        return CMP != 0;                                                                           \
    }                                                                                              \
    inline bool operator<(X x, Y y) {                                                              \
        return CMP < 0;                                                                            \
    }                                                                                              \
    inline bool operator<=(X x, Y y) {                                                             \
        return CMP <= 0;                                                                           \
    }                                                                                              \
    inline bool operator>(X x, Y y) {                                                              \
        return CMP > 0;                                                                            \
    }                                                                                              \
    inline bool operator>=(X x, Y y) {                                                             \
        return CMP >= 0;                                                                           \
    }
SVRINST_STR_COMPARISONS(const Str&, const Str&, compare(x, y))
SVRINST_STR_COMPARISONS(const Str&, const SubStr&, compare(x, y))
SVRINST_STR_COMPARISONS(const Str&, const char*, compare(x, y))
SVRINST_STR_COMPARISONS(const SubStr&, const Str&, -compare(y, x))
SVRINST_STR_COMPARISONS(const SubStr&, const SubStr&, compare(x, y))
SVRINST_STR_COMPARISONS(const SubStr&, const char*, compare(x, y))
#undef SVRINST_STR_COMPARISONS

// Changed copies.
Str reverse(const Str& x);
Str upcase(const Str& x);
Str downcase(const Str& x);
Str capitalize(const Str& x);

/// n copies of c, or of y (n <= 0: empty).
Str replicate2(char c, int n);
Str replicate2(const Str& y, int n);

/// Splits x at each separator into at most maxn pieces stored in results[0..]; returns the
/// number stored. Adjacent separators give empty pieces; a separator at the very end gives
/// no empty last piece; an empty separator (or an empty match) keeps x whole.
int split(const Str& x, Str results[], int maxn, const Str& sep);
int split(const Str& x, Str results[], int maxn, const Regex& sep);

/// src[0..n) with sep between each two; n < 1 gives an empty string.
Str join(Str src[], int n, const Str& sep);

/// Longest run on which x and y agree, starting at startpos in both.
Str common_prefix(const Str& x, const Str& y, int startpos = 0);
/// Longest run on which x and y agree, ending at length + startpos in each (-1: the ends).
Str common_suffix(const Str& x, const Str& y, int startpos = -1);

/// Writes the characters up to the first NUL.
std::ostream& operator<<(std::ostream& s, const Str& x);
/// Writes all the viewed characters.
std::ostream& operator<<(std::ostream& s, const SubStr& x);
/// Reads a white-space-delimited word (leading white space skipped); fail state when none.
std::istream& operator>>(std::istream& s, Str& x);
/// Reads characters up to end of input or terminator (an unsigned byte), which is stored
/// unless discard is set. Leading white space is skipped when the stream skips it. Returns
/// the number stored; on a stream that is not good, or holds only white space, returns 0
/// and leaves x unchanged.
int readline(std::istream& s, Str& x, char terminator = '\n', int discard = 1);
