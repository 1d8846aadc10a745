// StrSearch.cpp: searching (index, contains, matches, freq) and extraction of views.
//
// Views are built by _substr, the one place that decides between a view and the nil view.
#include "foundation/Regex.h"
#include "foundation/Str.h"
#include "foundation/StrRep.h"

#include <cstring>

// The search rule -----------------------------------------------------------------------------

int Str::search(int start, int sl, char c) const {
    // A non-negative start scans forward from start up to sl - 1. A negative start scans backward
    // from sl + start, so -1 begins at the last character. A start at or past sl, or below -sl,
    // finds nothing.
    const char* s = chars();
    if (sl <= 0)
        return -1;
    if (start >= 0) {
        for (int i = start; i < sl; ++i)
            if (s[i] == c)
                return i;
    } else {
        for (long i = long(sl) + start; i >= 0; --i)
            if (s[i] == c)
                return int(i);
    }
    return -1;
}

int Str::search(int start, int sl, const char* t, int tl) const {
    if (tl < 0)
        tl = int(Slength(t));
    if (sl <= 0 || tl <= 0)
        return -1;
    const char* s = chars();
    if (start >= 0) {
        // Candidate starts run from start to sl - tl; for example, sl 10 and tl 3 try 0 through 7,
        // and memchr jumps to the next place where the first character of t appears.
        if (long(start) > long(sl) - tl)
            return -1;
        const char* last = s + (sl - tl);
        for (const char* p = s + start; p <= last; ++p) {
            p = static_cast<const char*>(std::memchr(p, t[0], size_t(last - p) + 1));
            if (p == nullptr)
                break;
            if (std::memcmp(p + 1, t + 1, size_t(tl) - 1) == 0)
                return int(p - s);
        }
    } else {
        // Backwards over end positions sl + start down to tl - 1.
        for (long q = long(sl) + start; q >= tl - 1; --q)
            if (s[q] == t[tl - 1] && std::memcmp(s + q - tl + 1, t, size_t(tl)) == 0)
                return int(q - tl + 1);
    }
    return -1;
}

int Str::match(int start, int sl, int exact, const char* t, int tl) const {
    if (tl < 0)
        tl = int(Slength(t));
    // first is where t must begin. For a negative start, t must end at sl + start: sl 6, tl 2 and
    // start -1 give first 4. With exact, a forward t must run to the end and a backward t must
    // begin at 0.
    long first = start;
    if (start < 0) {
        first = long(sl) + start - tl + 1;
        if (first < 0 || (exact && first != 0))
            return -1;
    } else if (exact && long(sl) - start != tl) {
        return -1;
    }
    if (sl == 0 || tl == 0 || long(sl) - first < tl || first >= sl)
        return -1;
    // Returns tl on a match, so callers test only the sign.
    return std::memcmp(chars() + first, t, size_t(tl)) == 0 ? tl : -1;
}

// index, contains, matches, freq ----------------------------------------------------------------

int Str::index(char c, int startpos) const {
    // A negative startpos makes each index search backward, giving the last occurrence that ends
    // at or before length() + startpos.
    return search(startpos, length(), c);
}
int Str::index(const Str& y, int startpos) const {
    return search(startpos, length(), y.chars(), y.length());
}
int Str::index(const SubStr& y, int startpos) const {
    return search(startpos, length(), y.chars(), y.length());
}
int Str::index(const char* t, int startpos) const {
    return search(startpos, length(), t);
}
int Str::index(const Regex& r, int startpos) const {
    int matchlen;
    return r.search(chars(), length(), matchlen, startpos);
}

int Str::contains(char c) const {
    return search(0, length(), c) >= 0;
}
int Str::contains(const Str& y) const {
    return search(0, length(), y.chars(), y.length()) >= 0;
}
int Str::contains(const SubStr& y) const {
    return search(0, length(), y.chars(), y.length()) >= 0;
}
int Str::contains(const char* t) const {
    return search(0, length(), t) >= 0;
}
int Str::contains(const Regex& r) const {
    int matchlen;
    return r.search(chars(), length(), matchlen, 0) >= 0;
}

// contains with pos asks whether the pattern occurs exactly at pos, or ends at length() + pos when
// pos is negative; matches below also requires the pattern to cover the rest.
int Str::contains(char c, int pos) const {
    return match(pos, length(), 0, &c, 1) >= 0;
}
int Str::contains(const Str& y, int pos) const {
    return match(pos, length(), 0, y.chars(), y.length()) >= 0;
}
int Str::contains(const SubStr& y, int pos) const {
    return match(pos, length(), 0, y.chars(), y.length()) >= 0;
}
int Str::contains(const char* t, int pos) const {
    return match(pos, length(), 0, t) >= 0;
}
int Str::contains(const Regex& r, int pos) const {
    return r.match(chars(), length(), pos) >= 0;
}

int Str::matches(char c, int pos) const {
    return match(pos, length(), 1, &c, 1) >= 0;
}
int Str::matches(const Str& y, int pos) const {
    return match(pos, length(), 1, y.chars(), y.length()) >= 0;
}
int Str::matches(const SubStr& y, int pos) const {
    return match(pos, length(), 1, y.chars(), y.length()) >= 0;
}
int Str::matches(const char* t, int pos) const {
    return match(pos, length(), 1, t) >= 0;
}
int Str::matches(const Regex& r, int pos) const {
    if (pos < 0) {
        // The first length() + pos + 1 characters, as for a text pattern.
        long wanted = long(length()) + pos + 1;
        if (wanted < 0)
            return 0;
        // True only when the match from 0 is exactly wanted characters long.
        return r.match(chars(), int(wanted), 0) == wanted;
    }
    int got = r.match(chars(), length(), pos);
    // A forward match from pos must run to the end; with length 8 and pos 3 it must be 5 long.
    return got >= 0 && got == long(length()) - pos;
}

int Str::freq(char c) const {
    int found = 0;
    for (int i = 0; i < length(); ++i)
        if (rep->s[i] == c)
            ++found;
    return found;
}
int Str::freq(const Str& y) const {
    return countOccurrences(y.chars(), y.length());
}
int Str::freq(const SubStr& y) const {
    return countOccurrences(y.chars(), y.length());
}
int Str::freq(const char* t) const {
    return countOccurrences(t, int(Slength(t)));
}

// Every position where t occurs, overlaps included: each search resumes one past the last find.
int Str::countOccurrences(const char* t, int tl) const {
    int found = 0;
    // For "aaaa" and "aa" the finds are at 0, 1 and 2, giving 3. An empty pattern never matches in
    // search, so it counts 0.
    for (int at = search(0, length(), t, tl); at >= 0; at = search(at + 1, length(), t, tl))
        ++found;
    return found;
}

// Views on the string: SubStr searches ------------------------------------------------------------

int SubStr::contains(char c) const {
    // Passing pos + len as the search length keeps matches inside the view, while positions stay
    // relative to S; only the sign of the result is used.
    return S.search(int(pos), int(pos + len), c) >= 0;
}
int SubStr::contains(const Str& y) const {
    return S.search(int(pos), int(pos + len), y.chars(), y.length()) >= 0;
}
int SubStr::contains(const SubStr& y) const {
    return S.search(int(pos), int(pos + len), y.chars(), y.length()) >= 0;
}
int SubStr::contains(const char* t) const {
    return S.search(int(pos), int(pos + len), t) >= 0;
}
int SubStr::contains(const Regex& r) const {
    int matchlen;
    // The regex sees only the view's len characters, starting at the view's first character.
    return r.search(chars(), int(len), matchlen, 0) >= 0;
}
int SubStr::matches(const Regex& r) const {
    // The match from the view's start must cover all len characters.
    return r.match(chars(), int(len), 0) == int(len);
}
