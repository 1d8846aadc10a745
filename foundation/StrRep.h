// StrRep.h: the representation workers behind Str and SubStr (internal to foundation/).
//
// Each worker takes the target's current block (or _nilStrRep2, treated as no block) and
// returns the block the target must hold afterwards; the caller stores it. A worker that
// takes a new block frees the old one after copying from it, never _nilStrRep2. A negative
// length stands for the length of the text up to its NUL (0 for a null pointer).
#pragma once

#include "foundation/Str.h"

#include <cstddef>
#include <cstdint>

/// Bytes of the block for a string of n characters: the least power of two from 16 up that
/// is at least n + 10 (capacity = bytes - 10); 0 when n exceeds Str::kMaxLength.
size_t Sblocksize(uint64_t n);

/// A fresh block able to hold n characters (len not set); reports "Requested length out of
/// range" when n is too long.
StrRep2* Snew(uint64_t n);

/// Frees a block unless it is the shared empty one.
void Sfree(StrRep2* rep);

/// Whether p points into rep's current characters [s, s + len).
bool Sholds(const StrRep2* rep, const char* p);

/// The text src (srclen bytes), reusing old when it is big enough; src may lie in old.
StrRep2* Salloc(StrRep2* old, const char* src, long srclen);

/// A copy of src's characters; an empty-shared src empties old in place.
StrRep2* Scopy(StrRep2* old, const StrRep2* src);

/// s followed by t (and u). s may lie in old; when t or u does, a new block is taken.
StrRep2* Scat(StrRep2* old, const char* s, long sl, const char* t, long tl);
StrRep2* Scat(StrRep2* old, const char* s, long sl, const char* t, long tl, const char* u, long ul);

/// t followed by old's characters; when t lies in old, a new block is taken.
StrRep2* Sprepend(StrRep2* old, const char* t, long tl);

/// old with length n: reused when big enough, else a new block holding old's characters
/// (up to its former length). The caller fills the characters and the terminator.
StrRep2* Sgrow(StrRep2* old, uint64_t n);

/// Reaches the private parts of Str and SubStr from the workers' files.
struct StrAccess {
    static StrRep2*& rep(Str& x) { return x.rep; }
    static const StrRep2* rep(const Str& x) { return x.rep; }
    static SubStr view(Str& x, uint32_t pos, uint32_t len) { return SubStr(x, pos, len); }
    static SubStr substr(const Str& x, long first, long len) { return x._substr(first, len); }
};

/// A run of characters taken from any of the text sources (len < 0: up to the NUL).
struct StrText {
    const char* s;
    long len;
};
inline StrText textOf(const Str& x) {
    return {x.chars(), x.length()};
}
inline StrText textOf(const SubStr& x) {
    return {x.chars(), x.length()};
}
inline StrText textOf(const char* t) {
    return {t, -1};
}
inline StrText textOf(const char& c) {
    return {&c, 1};
}

/// Length of the text up to its NUL; 0 for a null pointer.
long Slength(const char* t);
