// StrSplit.cpp: split, join, replicate2, common_prefix and common_suffix.
#include "foundation/Regex.h"
#include "foundation/Str.h"
#include "foundation/StrRep.h"

#include <algorithm>
#include <cstring>

namespace {

// Splits a copy of src, so that results may include src itself. findSeparator(x, from)
// gives the position and length of the next separator, or a negative position.
template <typename FindSeparator>
int splitWith(const Str& src, Str results[], int maxn, FindSeparator findSeparator) {
    const Str x = src;
    const long sl = x.length();
    int stored = 0;
    long pos = 0;
    // Adjacent separators give empty pieces, but a trailing one adds none: "a,,b," split on ","
    // gives "a", "", "b". An empty source gives no pieces, and at most maxn pieces are stored.
    while (stored < maxn && pos < sl) {
        long sepLength = 0;
        long p = findSeparator(x, pos, sepLength);
        // No separator remains, so the rest of the string becomes the last piece.
        if (p < 0) {
            p = sl;
            sepLength = 0;
        }
        results[stored++] = x.at(int(pos), int(p - pos));
        pos = p + sepLength;
    }
    return stored;
}

} // namespace

int split(const Str& x, Str results[], int maxn, const Str& sep) {
    return splitWith(x, results, maxn, [&sep](const Str& s, long from, long& sepLength) {
        // An empty sep makes index answer -1, so the whole rest of the string becomes one piece.
        sepLength = sep.length();
        return long(s.index(sep, int(from)));
    });
}

int split(const Str& x, Str results[], int maxn, const Regex& sep) {
    return splitWith(x, results, maxn, [&sep](const Str& s, long from, long& sepLength) {
        int matchlen = 0;
        int p = sep.search(s.chars(), s.length(), matchlen, int(from));
        // An empty match would never move the scan on: it counts as no separator.
        if (p < 0 || matchlen == 0)
            return -1L;
        sepLength = matchlen;
        return long(p);
    });
}

Str join(Str src[], int n, const Str& sep) {
    Str x;
    if (n < 1)
        return Str("");
    const Str separator = sep;
    // Summing first lets one Sgrow take the whole block: "a", "bc", "d" with "-" need 2 * 1 + 4 =
    // 6 characters, building "a-bc-d".
    uint64_t total = uint64_t(separator.length()) * uint64_t(n - 1);
    for (int i = 0; i < n; ++i)
        total += uint64_t(src[i].length());
    StrRep2*& rep = StrAccess::rep(x);
    rep = Sgrow(rep, total);
    char* out = rep->s;
    for (int i = 0; i < n; ++i) {
        if (i != 0) {
            std::memcpy(out, separator.chars(), size_t(separator.length()));
            out += separator.length();
        }
        std::memcpy(out, src[i].chars(), size_t(src[i].length()));
        out += src[i].length();
    }
    *out = 0;
    return x;
}

Str replicate2(char c, int n) {
    Str w;
    StrRep2*& rep = StrAccess::rep(w);
    // A zero or negative n gives the empty string.
    uint64_t count = n > 0 ? uint64_t(n) : 0;
    rep = Sgrow(rep, count);
    std::memset(rep->s, c, size_t(count));
    rep->s[count] = 0;
    return w;
}

Str replicate2(const Str& y, int n) {
    Str w;
    const Str piece = y;
    uint64_t count = n > 0 ? uint64_t(n) : 0;
    StrRep2*& rep = StrAccess::rep(w);
    rep = Sgrow(rep, count * uint64_t(piece.length()));
    char* out = rep->s;
    for (uint64_t i = 0; i < count; ++i) {
        std::memcpy(out, piece.chars(), size_t(piece.length()));
        out += piece.length();
    }
    *out = 0;
    return w;
}

Str common_prefix(const Str& x, const Str& y, int startpos) {
    if (startpos < 0 || startpos > x.length() || startpos > y.length())
        return Str("");
    const char* a = x.chars() + startpos;
    const char* b = y.chars() + startpos;
    long limit = std::min(x.length(), y.length()) - long(startpos);
    long l = 0;
    // Compares from startpos up to the shorter length: "abcd" and "abxd" from 0 give "ab". A
    // startpos past either length gives the empty string.
    while (l < limit && a[l] == b[l])
        ++l;
    return Str(a, int(l));
}

Str common_suffix(const Str& x, const Str& y, int startpos) {
    long xe = long(x.length()) + startpos; // last position compared in x
    long ye = long(y.length()) + startpos;
    // Only a negative startpos counts back from the ends. For "hello" and "jello" with -1,
    // comparison starts at index 4 and stops at h and j after 4 matches, giving "ello".
    if (startpos >= 0 || xe < -1 || ye < -1)
        return Str("");
    long l = 0;
    while (xe - l >= 0 && ye - l >= 0 && x.chars()[xe - l] == y.chars()[ye - l])
        ++l;
    // The l matched characters end at xe, so the copy starts at xe - l + 1.
    return Str(x.chars() + xe - l + 1, int(l));
}
