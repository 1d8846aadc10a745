// Regex.h: a compiled regular expression (GNU Emacs syntax) with search and anchored match.
//
// A Regex owns the engine's compiled pattern buffer and its match registers; the registers
// describe the last successful search or match (register 0 the whole match, 1.. the groups).
// It cannot be copied. One thread at a time may use an object: searching writes its registers.
#pragma once

#include <memory>

struct re_pattern_buffer;
struct re_registers;

class Regex {
public:
    /// Compiles pattern (a null pointer is the empty pattern). With fast set a fast map is
    /// built. translation, when given, must outlive the object; it is never freed here.
    /// A pattern that does not compile is reported through the error hook (kind "Regex",
    /// the engine's message), which ends the process.
    explicit Regex(const char* pattern, int fast = 0, int bufsize = 40,
                   const char* translation = nullptr);
    ~Regex();

    /// pattern compiled as the constructor does it (no fast map), or null with *failure set to
    /// the engine's message when it does not compile: for expressions that come from outside,
    /// which a caller skips instead of ending the process. failure may be null.
    static std::unique_ptr<Regex> compiled(const char* pattern, const char** failure);

    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    /// Searches s[0, len) for a match beginning at or after startpos (startpos >= 0, searching
    /// forwards) or at or before len + startpos (startpos < 0, searching backwards, so -1 finds
    /// the rightmost match). Returns the match position and sets matchlen to its length, or
    /// returns a negative value and sets matchlen to 0.
    int search(const char* s, int len, int& matchlen, int startpos = 0) const;

    /// Anchored match: at pos over all of s[0, len) for pos >= 0 (-1 when pos > len); for
    /// pos < 0 anchored at 0 over the first len + pos characters (-1 when that is negative).
    /// Returns the match length, or a negative value when there is none.
    int match(const char* s, int len, int pos = 0) const;

    /// Start and length of register nth of the last search or match. Returns 0 and leaves the
    /// outputs alone when nth is outside 0..29 or beyond the registers the engine filled
    /// (including before any search); otherwise sets them and returns 1 when both are >= 0.
    int match_info(int& start, int& length, int nth = 0) const;

    /// Reports ("Regex", "invariant failure") unless the pattern is compiled; returns whether
    /// it is.
    int OK() const;

private:
    // Compiles pattern; on failure leaves the object empty (no buffer) with *failure set.
    Regex(const char* pattern, int fast, int bufsize, const char* translation,
          const char** failure);

    re_pattern_buffer* buf;
    re_registers* reg;
};

extern const Regex RXwhite;      // "[ \n\t\r\v\f]+"
extern const Regex RXint;        // "-?[0-9]+"
extern const Regex RXdouble;     // optional sign, digits with fraction, optional exponent
extern const Regex RXalpha;      // "[A-Za-z]+"
extern const Regex RXlowercase;  // "[a-z]+"
extern const Regex RXuppercase;  // "[A-Z]+"
extern const Regex RXalphanum;   // "[0-9A-Za-z]+"
extern const Regex RXidentifier; // "[A-Za-z_][A-Za-z0-9_]*"
