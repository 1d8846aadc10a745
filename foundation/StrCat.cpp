// StrCat.cpp: concatenation into a fresh string (operator+) and into a given one (cat).
//
// cat's result may be one of its own sources; Scat sorts that out.
#include "foundation/Str.h"
#include "foundation/StrRep.h"

namespace {

// Builds x followed by y in a fresh string. r starts on the shared empty representation, so Scat
// is handed that block as its destination, and Scat's result becomes r's representation before r
// is returned.
template <typename X, typename Y> Str concatenated(const X& x, const Y& y) {
    Str r;
    StrText a = textOf(x), b = textOf(y);
    // StrAccess::rep yields a reference to r's private rep pointer. That is how code outside the
    // class stores the block Scat returns.
    StrAccess::rep(r) = Scat(StrAccess::rep(r), a.s, a.len, b.s, b.len);
    return r;
}

// Writes x followed by y into r. Both texts are read through textOf before r's representation is
// replaced, so a source that is r itself is captured as it was before the call.
template <typename X, typename Y> void catInto(const X& x, const Y& y, Str& r) {
    StrText a = textOf(x), b = textOf(y);
    StrRep2*& rep = StrAccess::rep(r);
    rep = Scat(rep, a.s, a.len, b.s, b.len);
}

// The same for three parts, in the order x, y, z. For example, cat("a", s, 'c', s) with s holding
// "b" leaves s holding "abc".
template <typename X, typename Y, typename Z>
void catInto(const X& x, const Y& y, const Z& z, Str& r) {
    StrText a = textOf(x), b = textOf(y), c = textOf(z);
    StrRep2*& rep = StrAccess::rep(r);
    rep = Scat(rep, a.s, a.len, b.s, b.len, c.s, c.len);
}

} // namespace

// Each operator+ overload only fixes the operand types and leaves the work to concatenated. So
// "ab" + Str("c") and Str("ab") + 'c' both give a new string "abc", and neither operand changes.
Str operator+(const Str& x, const Str& y) {
    return concatenated(x, y);
}
Str operator+(const Str& x, const SubStr& y) {
    return concatenated(x, y);
}
Str operator+(const Str& x, const char* y) {
    return concatenated(x, y);
}
Str operator+(const Str& x, char y) {
    return concatenated(x, y);
}
Str operator+(const SubStr& x, const Str& y) {
    return concatenated(x, y);
}
Str operator+(const SubStr& x, const SubStr& y) {
    return concatenated(x, y);
}
Str operator+(const SubStr& x, const char* y) {
    return concatenated(x, y);
}
Str operator+(const SubStr& x, char y) {
    return concatenated(x, y);
}
Str operator+(const char* x, const Str& y) {
    return concatenated(x, y);
}
Str operator+(const char* x, const SubStr& y) {
    return concatenated(x, y);
}

// Each two-part cat forwards to catInto, and r's old content is replaced rather than appended to.
// Since r may be one of the sources, cat(s, s, s) with s holding "ab" leaves s holding "abab".
void cat(const Str& x, const Str& y, Str& r) {
    catInto(x, y, r);
}
void cat(const Str& x, const SubStr& y, Str& r) {
    catInto(x, y, r);
}
void cat(const Str& x, const char* y, Str& r) {
    catInto(x, y, r);
}
void cat(const Str& x, char y, Str& r) {
    catInto(x, y, r);
}
void cat(const SubStr& x, const Str& y, Str& r) {
    catInto(x, y, r);
}
void cat(const SubStr& x, const SubStr& y, Str& r) {
    catInto(x, y, r);
}
void cat(const SubStr& x, const char* y, Str& r) {
    catInto(x, y, r);
}
void cat(const SubStr& x, char y, Str& r) {
    catInto(x, y, r);
}
void cat(const char* x, const Str& y, Str& r) {
    catInto(x, y, r);
}
void cat(const char* x, const SubStr& y, Str& r) {
    catInto(x, y, r);
}
void cat(const char* x, const char* y, Str& r) {
    catInto(x, y, r);
}
void cat(const char* x, char y, Str& r) {
    catInto(x, y, r);
}

// Each three-part cat forwards to catInto with the parts in their written order. r may again be
// any of x, y or z.
void cat(const Str& x, const Str& y, const Str& z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const Str& x, const Str& y, const SubStr& z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const Str& x, const Str& y, const char* z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const Str& x, const Str& y, char z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const Str& x, const SubStr& y, const Str& z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const Str& x, const SubStr& y, const SubStr& z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const Str& x, const SubStr& y, const char* z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const Str& x, const SubStr& y, char z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const Str& x, const char* y, const Str& z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const Str& x, const char* y, const SubStr& z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const Str& x, const char* y, const char* z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const Str& x, const char* y, char z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const char* x, const Str& y, const Str& z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const char* x, const Str& y, const SubStr& z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const char* x, const Str& y, const char* z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const char* x, const Str& y, char z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const char* x, const SubStr& y, const Str& z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const char* x, const SubStr& y, const SubStr& z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const char* x, const SubStr& y, const char* z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const char* x, const SubStr& y, char z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const char* x, const char* y, const Str& z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const char* x, const char* y, const SubStr& z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const char* x, const char* y, const char* z, Str& r) {
    catInto(x, y, z, r);
}
void cat(const char* x, const char* y, char z, Str& r) {
    catInto(x, y, z, r);
}
