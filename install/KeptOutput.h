// install/KeptOutput.h: what is kept of one output stream of a command while it is read: all of
// it up to a bound, else its beginning and its end.
//
// A command may write far more than the engine can hold (a script that prints a gigabyte, a host
// that floods its answer); the text kept here stays within the bound and a short note however
// much arrives, and cut() tells that the text is not the whole stream. The object owns its text.
#ifndef INSTALL_KEPTOUTPUT_H
#define INSTALL_KEPTOUTPUT_H

#include <cstddef>
#include <limits>
#include <string>

class KeptOutput {
public:
    /// Bytes of each stream of a command kept at most: the first half and the last half.
    static const size_t kStreamLimit = 4 << 20;

    /// limit below 2 counts as 2, so that one byte of each end is kept.
    explicit KeptOutput(size_t limit = kStreamLimit);

    /// Adds what the stream brought next.
    void append(const char* data, size_t length);
    void append(const std::string& data) { append(data.data(), data.size()); }

    /// Whether more than the limit arrived, so that text() has left bytes out.
    bool cut() const { return total_ > limit_; }
    /// Every byte that arrived, kept or not.
    unsigned long long total() const { return total_; }
    size_t limit() const { return limit_; }

    /// All that arrived when it was not cut. Otherwise the first limit/2 bytes, the line
    /// "\n[... N bytes left out here ...]\n" (the note of the condensed texts shown to the user),
    /// and the last limit - limit/2 bytes.
    std::string text() const;

    static constexpr char kNoteOpening[] = "\n[... ";
    static constexpr char kNoteMore[] = "more than ";
    static constexpr char kNoteClosing[] = " bytes left out here ...]\n";
    /// The digits of the largest count, ULLONG_MAX (20).
    static constexpr size_t kMostNoteDigits = std::numeric_limits<unsigned long long>::digits10 + 1;
    /// The note that stands for leftOut bytes in a condensed text:
    /// "\n[... N bytes left out here ...]\n", or, when more than leftOut bytes were left out
    /// (counts whose sum does not fit), "\n[... more than N bytes left out here ...]\n".
    static std::string note(unsigned long long leftOut, bool more = false);
    /// When such a note begins at position at of text: sets leftOut to its count and more to
    /// whether it says "more than", and returns the position just after it. Otherwise npos,
    /// and leftOut and more are left alone. A count above ULLONG_MAX makes no note.
    static size_t noteAt(const std::string& text, size_t at, unsigned long long& leftOut,
                         bool& more);
    /// The length of the longest note: its opening, "more than ", the digits of the largest
    /// count and its closing.
    static constexpr size_t kLongestNote =
        sizeof kNoteOpening - 1 + sizeof kNoteMore - 1 + kMostNoteDigits + sizeof kNoteClosing - 1;

private:
    size_t headLimit() const { return limit_ / 2; }
    size_t tailLimit() const { return limit_ - limit_ / 2; }

    size_t limit_;
    unsigned long long total_ = 0;
    std::string head_;
    // Everything after the head while the stream fits; once it grew past twice the tail's
    // limit it is trimmed to its last tailLimit() bytes, so trimming costs O(1) a byte.
    std::string tail_;
};

#endif
