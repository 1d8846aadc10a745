// Str.cpp: construction, assignment, appending, comparison and the whole-string changes.
#include "foundation/Str.h"

#include "foundation/LibError.h"
#include "foundation/StrRep.h"

#include <cctype>
#include <cstdint>
#include <cstring>

Str _nilStr;

// Scopy and Salloc with a null first argument start a new rep. A length of -1 asks Salloc to
// measure a NUL-terminated t.
Str::Str(const Str& x) : rep(Scopy(nullptr, x.rep)) {}
Str::Str(const SubStr& x) : rep(Salloc(nullptr, x.chars(), x.length())) {}
Str::Str(const char* t) : rep(Salloc(nullptr, t, -1)) {}
Str::Str(const char* t, int len) : rep(Salloc(nullptr, t, len)) {}
Str::Str(char c) : rep(Salloc(nullptr, &c, 1)) {}
Str::~Str() {
    Sfree(rep);
}

Str& Str::operator=(const Str& y) {
    // The rep handed back may differ from the old one, so every assignment and append stores it
    // again in rep.
    rep = Scopy(rep, y.rep);
    return *this;
}
Str& Str::operator=(const char* y) {
    rep = Salloc(rep, y, -1);
    return *this;
}
Str& Str::operator=(char c) {
    rep = Salloc(rep, &c, 1);
    return *this;
}
Str& Str::operator=(const SubStr& y) {
    rep = Salloc(rep, y.chars(), y.length());
    return *this;
}

Str& Str::operator+=(const Str& y) {
    // The string's own text and length go in as the first operand. Appending a string to itself
    // therefore passes the same text twice.
    rep = Scat(rep, chars(), length(), y.chars(), y.length());
    return *this;
}
Str& Str::operator+=(const SubStr& y) {
    rep = Scat(rep, chars(), length(), y.chars(), y.length());
    return *this;
}
Str& Str::operator+=(const char* t) {
    rep = Scat(rep, chars(), length(), t, -1);
    return *this;
}
Str& Str::operator+=(char c) {
    rep = Scat(rep, chars(), length(), &c, 1);
    return *this;
}

Str& Str::prepend(const Str& y) {
    rep = Sprepend(rep, y.chars(), y.length());
    return *this;
}
Str& Str::prepend(const SubStr& y) {
    rep = Sprepend(rep, y.chars(), y.length());
    return *this;
}
Str& Str::prepend(const char* t) {
    rep = Sprepend(rep, t, -1);
    return *this;
}
Str& Str::prepend(char c) {
    rep = Sprepend(rep, &c, 1);
    return *this;
}

void Str::alloc(int n) {
    // Sgrow may change len, so the old length is put back and the terminator rewritten. Only the
    // capacity grows; a negative n asks for 0.
    uint32_t oldLength = rep->len;
    rep = Sgrow(rep, n > 0 ? uint64_t(n) : 0);
    rep->len = oldLength;
    rep->s[oldLength] = 0;
}

void Str::wipe() {
    // The shared nil rep is never written here.
    if (rep == &_nilStrRep2)
        return;
    // Zeros the whole capacity plus the terminator. explicit_bzero is not dropped as a dead store.
    explicit_bzero(rep->s, size_t(rep->sz) + 1);
    rep->len = 0;
}

void Str::error(const char* message) const {
    lib_fatal_error("Str", message);
}

int Str::OK() const {
    // The report goes through lib_report_error and returns only if the hook does; the result is 1
    // either way.
    if (rep == nullptr || rep->len > rep->sz || rep->s[rep->len] != 0)
        lib_report_error("Str", "invariant failure");
    return 1;
}

// Comparison --------------------------------------------------------------------------------

namespace {

// The difference of two bytes read unsigned, as a signed 8-bit value: 0xFF - 0x01 is -2.
int byteDifference(char a, char b) {
    // 'a' - 'b' gives -1. A difference beyond 127 wraps: 0x01 - 0xFF gives +2.
    return static_cast<signed char>(static_cast<unsigned char>(a) - static_cast<unsigned char>(b));
}

int compareTerminated(const char* a, const char* b) {
    // A null b counts as the empty text: 1 when a is nonempty, else 0.
    if (b == nullptr)
        return *a != 0;
    for (;; ++a, ++b) {
        int diff = byteDifference(*a, *b);
        if (diff != 0 || *a == 0)
            return diff;
    }
}

int compareCounted(const char* a, long al, const char* b, long bl) {
    long n = al < bl ? al : bl;
    for (long i = 0; i < n; ++i) {
        int diff = byteDifference(a[i], b[i]);
        if (diff != 0)
            return diff;
    }
    // Once the common prefix matches, the shorter sorts first: "ab" against "abc" gives -1.
    return int(al - bl);
}

char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

} // namespace

int compare(const Str& x, const Str& y) {
    // NUL-terminated comparison, so an embedded NUL ends it early.
    return compareTerminated(x.chars(), y.chars());
}
int compare(const Str& x, const char* y) {
    if (y == nullptr)
        return x.length() != 0;
    return compareTerminated(x.chars(), y);
}

int compare(const Str& x, const SubStr& y) {
    return compareCounted(x.chars(), x.length(), y.chars(), y.length());
}
int compare(const SubStr& x, const Str& y) {
    return compareCounted(x.chars(), x.length(), y.chars(), y.length());
}
int compare(const SubStr& x, const SubStr& y) {
    return compareCounted(x.chars(), x.length(), y.chars(), y.length());
}

int compare(const SubStr& x, const char* y) {
    if (y == nullptr)
        return x.length();
    const char* a = x.chars();
    for (int i = 0; i < x.length(); ++i) {
        // The text ends at a NUL the view holds too: nothing lies beyond it to compare, and
        // the view goes on by the characters left.
        if (y[i] == 0 && a[i] == 0)
            return x.length() - i;
        int diff = byteDifference(a[i], y[i]);
        if (diff != 0)
            return diff;
    }
    // Every byte of the view matched, so it is equal only if y also ends here; a longer y gives
    // -1.
    return y[x.length()] == 0 ? 0 : -1;
}

int fcompare(const Str& x, const Str& y) {
    const char* a = x.chars();
    const char* b = y.chars();
    int n = x.length() < y.length() ? x.length() : y.length();
    for (int i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        // Only ASCII letters are folded, so 'a' against 'B' compares 'A' with 'B' and gives -1. A
        // shared prefix is decided by length.
        int diff = byteDifference(asciiUpper(a[i]), asciiUpper(b[i]));
        if (diff != 0)
            return diff;
    }
    return x.length() - y.length();
}

// Whole-string changes ------------------------------------------------------------------------

namespace {

bool isLower(char c) {
    return std::islower(static_cast<unsigned char>(c));
}
bool isUpper(char c) {
    return std::isupper(static_cast<unsigned char>(c));
}
bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c));
}
char toUpper(char c) {
    return char(std::toupper(static_cast<unsigned char>(c)));
}
char toLower(char c) {
    return char(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

void Str::reverse() {
    if (rep->len < 2)
        return;
    for (char *a = rep->s, *b = rep->s + rep->len - 1; a < b; ++a, --b) {
        char c = *a;
        *a = *b;
        *b = c;
    }
}

void Str::upcase() {
    for (uint32_t i = 0; i < rep->len; ++i)
        if (isLower(rep->s[i]))
            rep->s[i] = toUpper(rep->s[i]);
}

void Str::downcase() {
    for (uint32_t i = 0; i < rep->len; ++i)
        if (isUpper(rep->s[i]))
            rep->s[i] = toLower(rep->s[i]);
}

// A word starts at a letter or digit. A lowercase first letter is raised, and later capitals are
// lowered. The word runs on through lowercase letters, digits and apostrophes. Thus "hELLO o'neil
// 3d" becomes "Hello O'neil 3d".
void Str::capitalize() {
    char* p = rep->s;
    char* end = rep->s + rep->len;
    while (p < end) {
        bool wordStart = isLower(*p) || isUpper(*p) || isDigit(*p);
        if (!wordStart) {
            ++p;
            continue;
        }
        if (isLower(*p))
            *p = toUpper(*p);
        for (++p; p < end; ++p) {
            if (isUpper(*p))
                *p = toLower(*p);
            else if (!isLower(*p) && !isDigit(*p) && *p != '\'')
                break;
        }
    }
}

Str reverse(const Str& x) {
    // Each free function changes a copy and leaves x alone.
    Str y = x;
    y.reverse();
    return y;
}
Str upcase(const Str& x) {
    Str y = x;
    y.upcase();
    return y;
}
Str downcase(const Str& x) {
    Str y = x;
    y.downcase();
    return y;
}
Str capitalize(const Str& x) {
    Str y = x;
    y.capitalize();
    return y;
}
