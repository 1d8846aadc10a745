// StrEdit.cpp: replacement (gsub), deletion (del) and assignment through a view.
#include "foundation/LibError.h"
#include "foundation/Regex.h"
#include "foundation/Str.h"
#include "foundation/StrRep.h"

#include <cstring>

namespace {

// The result of a replacement, built in a block of its own so that patterns and replacement
// text may lie in the string being changed.
class ReplacementBuilder {
public:
    ~ReplacementBuilder() { Sfree(work); }

    /// Appends s[from, to) and the replacement; rest is what follows `to` in the source.
    void add(const char* s, long from, long to, const char* repl, long rl, long rest) {
        uint64_t needed = uint64_t(built) + uint64_t(to - from) + uint64_t(rl) + uint64_t(rest);
        if (work == nullptr || needed >= work->sz) {
            if (work != nullptr)
                work->len = uint32_t(built);
            work = Sgrow(work, needed);
        }
        std::memcpy(work->s + built, s + from, size_t(to - from));
        built += to - from;
        if (rl != 0)
            std::memcpy(work->s + built, repl, size_t(rl));
        built += rl;
    }

    /// Appends the tail and stores the result in rep: copied into rep's own block when it
    /// fits there, else the work block takes its place.
    void finish(StrRep2*& rep, const char* tail, long tailLength) {
        std::memcpy(work->s + built, tail, size_t(tailLength));
        built += tailLength;
        work->s[built] = 0;
        work->len = uint32_t(built);
        if (uint64_t(built) <= rep->sz) {
            std::memcpy(rep->s, work->s, size_t(built) + 1);
            rep->len = uint32_t(built);
        } else {
            Sfree(rep);
            rep = work;
            work = nullptr;
        }
    }

private:
    StrRep2* work = nullptr;
    long built = 0;
};

// Replaces, left to right, every match that find(si, matchlen) reports at or after si: its
// position (a negative one when there is none left) and its length, never 0. The replacement
// text is never searched again. Returns the number of replacements; rep is untouched when 0.
template <typename Find> int replaceEach(StrRep2*& rep, const char* repl, long rl, Find find) {
    const long sl = rep->len;
    const char* s = rep->s;
    ReplacementBuilder result;
    int count = 0;
    long si = 0;
    while (si < sl) {
        long matchlen = 0;
        long p = find(si, matchlen);
        if (p < 0)
            break;
        result.add(s, si, p, repl, rl, sl - p - matchlen);
        ++count;
        si = p + matchlen;
    }
    if (count != 0)
        result.finish(rep, s + si, sl - si);
    return count;
}

} // namespace

int Str::_gsub(const char* pat, int pl, const char* repl, int rl) {
    if (pl < 0)
        pl = int(Slength(pat));
    if (rl < 0)
        rl = int(Slength(repl));
    if (length() == 0 || pl <= 0 || length() < pl)
        return 0;
    return replaceEach(rep, repl, rl, [&](long si, long& matchlen) {
        matchlen = pl;
        return search(int(si), length(), pat, pl);
    });
}

int Str::_gsub(const Regex& pat, const char* repl, int rl) {
    if (rl < 0)
        rl = int(Slength(repl));
    return replaceEach(rep, repl, rl, [&](long si, long& matchlen) {
        int len = 0;
        int p = pat.search(chars(), length(), len, int(si));
        matchlen = len;
        // An empty match would never move the scan on: replacing stops there.
        return len == 0 ? -1 : p;
    });
}

int Str::gsub(const Str& pat, const Str& repl) {
    return _gsub(pat.chars(), pat.length(), repl.chars(), repl.length());
}
int Str::gsub(const SubStr& pat, const Str& repl) {
    return _gsub(pat.chars(), pat.length(), repl.chars(), repl.length());
}
int Str::gsub(const char* pat, const Str& repl) {
    return _gsub(pat, -1, repl.chars(), repl.length());
}
int Str::gsub(const char* pat, const char* repl) {
    return _gsub(pat, -1, repl, -1);
}
int Str::gsub(const Regex& pat, const Str& repl) {
    return _gsub(pat, repl.chars(), repl.length());
}

void Str::del(int pos, int len) {
    if (pos < 0 || len <= 0 || long(pos) + len > long(length()))
        return;
    // Move the rest down together with its terminator.
    std::memmove(rep->s + pos, rep->s + pos + len, size_t(length() - pos - len) + 1);
    rep->len -= uint32_t(len);
}

void Str::del(char c, int startpos) {
    del(search(startpos, length(), c), 1);
}
void Str::del(const Str& y, int startpos) {
    del(search(startpos, length(), y.chars(), y.length()), y.length());
}
void Str::del(const SubStr& y, int startpos) {
    del(search(startpos, length(), y.chars(), y.length()), y.length());
}
void Str::del(const char* t, int startpos) {
    int tl = int(Slength(t));
    del(search(startpos, length(), t, tl), tl);
}
void Str::del(const Regex& r, int startpos) {
    int matchlen = 0;
    int first = r.search(chars(), length(), matchlen, startpos);
    del(first, matchlen);
}

// Assignment through a view -----------------------------------------------------------------

void SubStr::assign(const StrRep2* srcRep, const char* text, int textLength) {
    if (&S == &_nilStr)
        return;
    StrRep2* target = S.rep;
    if (uint64_t(pos) + len > target->len) {
        // The string changed under the view; writing would land outside it.
        lib_report_error("Str", "SubStr invariant failure");
        return;
    }
    uint64_t tl = textLength < 0 ? uint64_t(Slength(text)) : uint64_t(textLength);
    uint64_t newLength = uint64_t(target->len) - len + tl;
    uint64_t tailLength = uint64_t(target->len) - pos - len;
    bool fromSelf = srcRep == target || Sholds(target, text);
    if (target == &_nilStrRep2 || fromSelf || newLength >= target->sz) {
        // A fresh block, filled from the old one before that is freed.
        StrRep2* fresh = Sgrow(nullptr, newLength);
        std::memcpy(fresh->s, target->s, pos);
        if (tl != 0)
            std::memcpy(fresh->s + pos, text, size_t(tl));
        std::memcpy(fresh->s + pos + tl, target->s + pos + len, size_t(tailLength) + 1);
        Sfree(target);
        S.rep = fresh;
        return;
    }
    char* at = target->s + pos;
    if (tl != len)
        std::memmove(at + tl, at + len, size_t(tailLength) + 1);
    if (tl != 0)
        std::memcpy(at, text, size_t(tl));
    target->len = uint32_t(newLength);
}

SubStr& SubStr::operator=(const Str& y) {
    assign(y.rep, y.chars(), y.length());
    return *this;
}
SubStr& SubStr::operator=(const SubStr& y) {
    assign(y.S.rep, y.chars(), y.length());
    return *this;
}
SubStr& SubStr::operator=(const char* t) {
    assign(nullptr, t, -1);
    return *this;
}
SubStr& SubStr::operator=(char c) {
    assign(nullptr, &c, 1);
    return *this;
}

int SubStr::OK() const {
    bool valid = S.length() != 0 && S.OK() && uint64_t(pos) + len <= uint64_t(S.length());
    if (!valid)
        lib_report_error("Str", "SubStr invariant failure");
    return valid;
}
