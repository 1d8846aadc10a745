// StrIO.cpp: stream output and input of strings (operator<<, operator>>, readline).
#include "foundation/Str.h"
#include "foundation/StrRep.h"

#include <cctype>
#include <istream>
#include <ostream>
#include <streambuf>

// Writes chars() as a C string, so output ends at the first NUL; the SubStr overload below writes
// exactly length() bytes, so it needs no terminator at the view's end.
std::ostream& operator<<(std::ostream& s, const Str& x) {
    return s << x.chars();
}

std::ostream& operator<<(std::ostream& s, const SubStr& x) {
    return s.write(x.chars(), x.length());
}

namespace {

constexpr uint64_t kLineStartSize = 80;
constexpr uint64_t kWordStartSize = 20;

bool isSpace(int ch) {
    return std::isspace(ch) != 0;
}

// Characters are stored into rep one at a time, growing it as they come. Sgrow keeps the
// characters only up to the length it last set, so that length is brought up to date first.
class CharSink {
public:
    CharSink(StrRep2*& rep, uint64_t startSize) : rep(rep) { rep = Sgrow(rep, startSize); }

    void put(char c) {
        // Keeps one byte free for the terminator that finish writes. Before growing, len and the
        // terminator are set to the stored count because Sgrow copies only len + 1 bytes into a
        // new block.
        if (stored + 1 >= rep->sz) {
            rep->len = stored;
            rep->s[stored] = 0;
            rep = Sgrow(rep, uint64_t(stored) + 1);
        }
        rep->s[stored++] = c;
    }

    uint32_t finish() {
        rep->s[stored] = 0;
        rep->len = stored;
        return stored;
    }

private:
    StrRep2*& rep;
    uint32_t stored = 0;
};

} // namespace

int readline(std::istream& s, Str& x, char terminator, int discard) {
    // The default sentry skips leading whitespace when the stream has skipws set; if it fails, x
    // is left as it was and 0 is returned.
    std::istream::sentry prefix(s);
    if (!prefix)
        return 0;
    std::streambuf* in = s.rdbuf();
    const int end = std::char_traits<char>::eof();
    // Cast through unsigned char so that a terminator above 127 compares equal to the non-negative
    // value sbumpc returns.
    const int stop = static_cast<unsigned char>(terminator);
    StrRep2*& rep = StrAccess::rep(x);
    CharSink sink(rep, kLineStartSize);
    int ch;
    while ((ch = in->sbumpc()) != end) {
        // The terminator is always consumed, but it is stored and counted in the return value only
        // when discard is zero.
        if (ch != stop || !discard)
            sink.put(char(ch));
        if (ch == stop)
            break;
    }
    int stored = int(sink.finish());
    if (ch == end)
        s.setstate(std::ios::eofbit);
    return stored;
}

std::istream& operator>>(std::istream& s, Str& x) {
    std::istream::sentry prefix(s, true);
    if (!prefix)
        return s;
    std::streambuf* in = s.rdbuf();
    const int end = std::char_traits<char>::eof();
    int ch = in->sgetc();
    while (ch != end && isSpace(ch))
        ch = in->snextc();
    // Input holding only whitespace sets failbit and eofbit and leaves x unchanged.
    if (ch == end) {
        s.setstate(std::ios::eofbit | std::ios::failbit);
        return s;
    }
    CharSink sink(StrAccess::rep(x), kWordStartSize);
    // The whitespace that ends the word is consumed along with it.
    while ((ch = in->sbumpc()) != end && !isSpace(ch))
        sink.put(char(ch));
    std::ios::iostate state = std::ios::goodbit;
    if (sink.finish() == 0)
        state |= std::ios::failbit;
    if (ch == end)
        state |= std::ios::eofbit;
    s.setstate(state);
    return s;
}
