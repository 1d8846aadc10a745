// StrViews.cpp: extraction of views by position and by pattern.
//
// A const string hands out the same views through a const SubStr, which cannot be assigned
// to, so the const_casts below never lead to a write.
#include "foundation/Regex.h"
#include "foundation/Str.h"
#include "foundation/StrRep.h"

// Bounds are checked in long so that first + len cannot overflow int. With length 5, (3, 2) is
// accepted, while (3, 3) or any negative part gives the nil view on _nilStr rather than a view on
// this string.
SubStr Str::_substr(long first, long len) const {
    if (first < 0 || len < 0 || first + len > long(length()))
        return StrAccess::view(_nilStr, 0, 0);
    return StrAccess::view(const_cast<Str&>(*this), uint32_t(first), uint32_t(len));
}

namespace {

// Position and length of the first match of a pattern from startpos; position -1 if none.
struct Found {
    long at;
    long len;
};

// A char pattern always spans one character.
Found find(const Str& x, char c, int startpos) {
    return {x.index(c, startpos), 1};
}
Found find(const Str& x, const Str& y, int startpos) {
    return {x.index(y, startpos), y.length()};
}
Found find(const Str& x, const SubStr& y, int startpos) {
    return {x.index(y, startpos), y.length()};
}
Found find(const Str& x, const char* t, int startpos) {
    // A null t has length 0, which index never matches, so the result is not found.
    return {x.index(t, startpos), Slength(t)};
}
Found find(const Str& x, const Regex& r, int startpos) {
    int matchlen = 0;
    int at = r.search(x.chars(), x.length(), matchlen, startpos);
    // Any negative search result becomes -1. matchlen may be 0, which still yields a zero-length
    // view at the match rather than the nil one.
    return {at < 0 ? -1 : at, matchlen};
}

// An empty view on _nilStr, distinct from a zero-length view on x itself.
SubStr nilView() {
    return StrAccess::view(_nilStr, 0, 0);
}

// The five helpers cut around one find: in "key=value" with "=", found at 3 with length 1, they
// give "=", "key", "key=", "=value" and "value".
template <typename P> SubStr viewAt(const Str& x, const P& p, int startpos) {
    Found f = find(x, p, startpos);
    return f.at < 0 ? nilView() : StrAccess::substr(x, f.at, f.len);
}
template <typename P> SubStr viewBefore(const Str& x, const P& p, int startpos) {
    Found f = find(x, p, startpos);
    // before ends just ahead of the match, so a match at 0 gives an empty view, not the nil one.
    return f.at < 0 ? nilView() : StrAccess::substr(x, 0, f.at);
}
template <typename P> SubStr viewThrough(const Str& x, const P& p, int startpos) {
    Found f = find(x, p, startpos);
    return f.at < 0 ? nilView() : StrAccess::substr(x, 0, f.at + f.len);
}
template <typename P> SubStr viewFrom(const Str& x, const P& p, int startpos) {
    Found f = find(x, p, startpos);
    // from and after always reach the end of x; with a negative startpos the search runs backward,
    // so they cut around the last occurrence.
    return f.at < 0 ? nilView() : StrAccess::substr(x, f.at, x.length() - f.at);
}
template <typename P> SubStr viewAfter(const Str& x, const P& p, int startpos) {
    Found f = find(x, p, startpos);
    // after starts past the match, so a match that ends the string gives an empty view at
    // length().
    return f.at < 0 ? nilView() : StrAccess::substr(x, f.at + f.len, x.length() - f.at - f.len);
}

} // namespace

// By position.
SubStr Str::at(int first, int len) {
    // Positional views leave all range checks to _substr.
    return _substr(first, len);
}
SubStr Str::operator()(int first, int len) {
    return _substr(first, len);
}
SubStr Str::before(int pos) {
    // A negative pos gives a negative length and so the nil view.
    return _substr(0, pos);
}
SubStr Str::through(int pos) {
    // pos + 1 is taken in long so that the largest int pos does not overflow.
    return _substr(0, long(pos) + 1);
}
SubStr Str::from(int pos) {
    // A pos equal to length() gives an empty view at the end; a larger pos makes the length
    // negative and gives the nil view.
    return _substr(pos, long(length()) - pos);
}
SubStr Str::after(int pos) {
    // With length 5, pos 1 gives (2, 3), and pos -1 gives (0, 5), the whole string.
    return _substr(long(pos) + 1, long(length()) - (long(pos) + 1));
}
// The const overloads give the same views as those above, returned as const SubStr.
const SubStr Str::at(int first, int len) const {
    return _substr(first, len);
}
const SubStr Str::operator()(int first, int len) const {
    return _substr(first, len);
}
const SubStr Str::before(int pos) const {
    return _substr(0, pos);
}
const SubStr Str::through(int pos) const {
    return _substr(0, long(pos) + 1);
}
const SubStr Str::from(int pos) const {
    return _substr(pos, long(length()) - pos);
}
const SubStr Str::after(int pos) const {
    return _substr(long(pos) + 1, long(length()) - (long(pos) + 1));
}

// By pattern.
SubStr Str::at(char c, int startpos) {
    // Pattern views look for c, y, t or r from startpos, and a miss gives the nil view.
    return viewAt(*this, c, startpos);
}
SubStr Str::at(const Str& y, int startpos) {
    return viewAt(*this, y, startpos);
}
SubStr Str::at(const SubStr& y, int startpos) {
    return viewAt(*this, y, startpos);
}
SubStr Str::at(const char* t, int startpos) {
    return viewAt(*this, t, startpos);
}
// A regex view spans whatever length the search reported for the match.
SubStr Str::at(const Regex& r, int startpos) {
    return viewAt(*this, r, startpos);
}
SubStr Str::before(char c, int startpos) {
    return viewBefore(*this, c, startpos);
}
SubStr Str::before(const Str& y, int startpos) {
    return viewBefore(*this, y, startpos);
}
SubStr Str::before(const SubStr& y, int startpos) {
    return viewBefore(*this, y, startpos);
}
SubStr Str::before(const char* t, int startpos) {
    return viewBefore(*this, t, startpos);
}
SubStr Str::before(const Regex& r, int startpos) {
    return viewBefore(*this, r, startpos);
}
SubStr Str::through(char c, int startpos) {
    return viewThrough(*this, c, startpos);
}
SubStr Str::through(const Str& y, int startpos) {
    return viewThrough(*this, y, startpos);
}
SubStr Str::through(const SubStr& y, int startpos) {
    return viewThrough(*this, y, startpos);
}
SubStr Str::through(const char* t, int startpos) {
    return viewThrough(*this, t, startpos);
}
SubStr Str::through(const Regex& r, int startpos) {
    return viewThrough(*this, r, startpos);
}
SubStr Str::from(char c, int startpos) {
    return viewFrom(*this, c, startpos);
}
SubStr Str::from(const Str& y, int startpos) {
    return viewFrom(*this, y, startpos);
}
SubStr Str::from(const SubStr& y, int startpos) {
    return viewFrom(*this, y, startpos);
}
SubStr Str::from(const char* t, int startpos) {
    return viewFrom(*this, t, startpos);
}
SubStr Str::from(const Regex& r, int startpos) {
    return viewFrom(*this, r, startpos);
}
SubStr Str::after(char c, int startpos) {
    return viewAfter(*this, c, startpos);
}
SubStr Str::after(const Str& y, int startpos) {
    return viewAfter(*this, y, startpos);
}
SubStr Str::after(const SubStr& y, int startpos) {
    return viewAfter(*this, y, startpos);
}
SubStr Str::after(const char* t, int startpos) {
    return viewAfter(*this, t, startpos);
}
SubStr Str::after(const Regex& r, int startpos) {
    return viewAfter(*this, r, startpos);
}
// The same pattern views, for a const string.
const SubStr Str::at(char c, int startpos) const {
    return viewAt(*this, c, startpos);
}
const SubStr Str::at(const Str& y, int startpos) const {
    return viewAt(*this, y, startpos);
}
const SubStr Str::at(const SubStr& y, int startpos) const {
    return viewAt(*this, y, startpos);
}
const SubStr Str::at(const char* t, int startpos) const {
    return viewAt(*this, t, startpos);
}
const SubStr Str::at(const Regex& r, int startpos) const {
    return viewAt(*this, r, startpos);
}
const SubStr Str::before(char c, int startpos) const {
    return viewBefore(*this, c, startpos);
}
const SubStr Str::before(const Str& y, int startpos) const {
    return viewBefore(*this, y, startpos);
}
const SubStr Str::before(const SubStr& y, int startpos) const {
    return viewBefore(*this, y, startpos);
}
const SubStr Str::before(const char* t, int startpos) const {
    return viewBefore(*this, t, startpos);
}
const SubStr Str::before(const Regex& r, int startpos) const {
    return viewBefore(*this, r, startpos);
}
const SubStr Str::through(char c, int startpos) const {
    return viewThrough(*this, c, startpos);
}
const SubStr Str::through(const Str& y, int startpos) const {
    return viewThrough(*this, y, startpos);
}
const SubStr Str::through(const SubStr& y, int startpos) const {
    return viewThrough(*this, y, startpos);
}
const SubStr Str::through(const char* t, int startpos) const {
    return viewThrough(*this, t, startpos);
}
const SubStr Str::through(const Regex& r, int startpos) const {
    return viewThrough(*this, r, startpos);
}
const SubStr Str::from(char c, int startpos) const {
    return viewFrom(*this, c, startpos);
}
const SubStr Str::from(const Str& y, int startpos) const {
    return viewFrom(*this, y, startpos);
}
const SubStr Str::from(const SubStr& y, int startpos) const {
    return viewFrom(*this, y, startpos);
}
const SubStr Str::from(const char* t, int startpos) const {
    return viewFrom(*this, t, startpos);
}
const SubStr Str::from(const Regex& r, int startpos) const {
    return viewFrom(*this, r, startpos);
}
const SubStr Str::after(char c, int startpos) const {
    return viewAfter(*this, c, startpos);
}
const SubStr Str::after(const Str& y, int startpos) const {
    return viewAfter(*this, y, startpos);
}
const SubStr Str::after(const SubStr& y, int startpos) const {
    return viewAfter(*this, y, startpos);
}
const SubStr Str::after(const char* t, int startpos) const {
    return viewAfter(*this, t, startpos);
}
const SubStr Str::after(const Regex& r, int startpos) const {
    return viewAfter(*this, r, startpos);
}
