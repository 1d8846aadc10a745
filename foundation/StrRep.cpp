// StrRep.cpp: block sizing and the representation workers of Str.
//
// Aliasing is settled here, where storage is replaced: a source inside the target block is
// either moved with memmove (when it stays ahead of what is written) or read from the old
// block before that block is freed.
#include "foundation/StrRep.h"

#include "foundation/LibError.h"

#include <cstdint>
#include <cstring>
#include <new>

StrRep2 _nilStrRep2 = {0, 1, {0}};

namespace {

constexpr size_t kHeaderBytes = offsetof(StrRep2, s);
constexpr size_t kSlackBytes = 10; // header, terminator and one spare byte
constexpr size_t kFirstBlockBytes = 16;

bool isShared(const StrRep2* rep) {
    return rep == nullptr || rep == &_nilStrRep2;
}

uint64_t resolvedLength(const char* t, long len) {
    return len < 0 ? uint64_t(Slength(t)) : uint64_t(len);
}

void copyBytes(char* to, const char* from, uint64_t n) {
    if (n != 0 && to != from)
        std::memmove(to, from, n);
}

} // namespace

static_assert(kHeaderBytes == 8, "a block header is two 32-bit words");

long Slength(const char* t) {
    return t ? long(std::strlen(t)) : 0;
}

size_t Sblocksize(uint64_t n) {
    if (n > uint64_t(Str::kMaxLength))
        return 0;
    size_t bytes = kFirstBlockBytes;
    while (bytes < n + kSlackBytes)
        bytes <<= 1;
    return bytes;
}

StrRep2* Snew(uint64_t n) {
    size_t bytes = Sblocksize(n);
    if (bytes == 0)
        lib_fatal_error("Str", "Requested length out of range");
    StrRep2* rep = static_cast<StrRep2*>(::operator new(bytes));
    rep->sz = uint32_t(bytes - kSlackBytes);
    rep->len = 0;
    return rep;
}

void Sfree(StrRep2* rep) {
    if (!isShared(rep))
        ::operator delete(rep);
}

bool Sholds(const StrRep2* rep, const char* p) {
    if (isShared(rep) || p == nullptr)
        return false;
    auto at = reinterpret_cast<uintptr_t>(p);
    auto first = reinterpret_cast<uintptr_t>(rep->s);
    return at >= first && at < first + rep->len;
}

StrRep2* Salloc(StrRep2* old, const char* src, long srclen) {
    uint64_t n = resolvedLength(src, srclen);
    StrRep2* rep = (!isShared(old) && n <= old->sz) ? old : Snew(n);
    copyBytes(rep->s, src, n);
    rep->len = uint32_t(n);
    rep->s[n] = 0;
    if (rep != old)
        Sfree(old);
    return rep;
}

StrRep2* Scopy(StrRep2* old, const StrRep2* src) {
    if (old == src || (isShared(old) && isShared(src)))
        return old ? old : &_nilStrRep2;
    if (isShared(src)) {
        old->len = 0;
        old->s[0] = 0;
        return old;
    }
    StrRep2* rep = (!isShared(old) && src->len <= old->sz) ? old : Snew(src->len);
    std::memcpy(rep->s, src->s, size_t(src->len) + 1);
    rep->len = src->len;
    if (rep != old)
        Sfree(old);
    return rep;
}

StrRep2* Scat(StrRep2* old, const char* s, long sl, const char* t, long tl) {
    return Scat(old, s, sl, t, tl, nullptr, 0);
}

StrRep2* Scat(StrRep2* old, const char* s, long sl, const char* t, long tl, const char* u,
              long ul) {
    uint64_t sn = resolvedLength(s, sl);
    uint64_t tn = resolvedLength(t, tl);
    uint64_t un = resolvedLength(u, ul);
    uint64_t total = sn + tn + un;
    bool reuse = !isShared(old) && total <= old->sz && !Sholds(old, t) && !Sholds(old, u);
    StrRep2* rep = reuse ? old : Snew(total);
    // A first source inside a reused block lies at or after its front: the forward move
    // cannot overwrite what it has yet to read, and t and u lie outside the block.
    copyBytes(rep->s, s, sn);
    copyBytes(rep->s + sn, t, tn);
    copyBytes(rep->s + sn + tn, u, un);
    rep->len = uint32_t(total);
    rep->s[total] = 0;
    if (rep != old)
        Sfree(old);
    return rep;
}

StrRep2* Sprepend(StrRep2* old, const char* t, long tl) {
    uint64_t tn = resolvedLength(t, tl);
    uint64_t oldLength = isShared(old) ? 0 : old->len;
    uint64_t total = tn + oldLength;
    bool reuse = !isShared(old) && total <= old->sz && !Sholds(old, t);
    StrRep2* rep = reuse ? old : Snew(total);
    if (oldLength != 0)
        std::memmove(rep->s + tn, old->s, oldLength);
    copyBytes(rep->s, t, tn);
    rep->len = uint32_t(total);
    rep->s[total] = 0;
    if (rep != old)
        Sfree(old);
    return rep;
}

StrRep2* Sgrow(StrRep2* old, uint64_t n) {
    StrRep2* rep;
    if (isShared(old)) {
        rep = Snew(n);
    } else if (n > old->sz) {
        rep = Snew(n);
        std::memcpy(rep->s, old->s, size_t(old->len) + 1);
        Sfree(old);
    } else {
        rep = old;
    }
    rep->len = uint32_t(n);
    return rep;
}
