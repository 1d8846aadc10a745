// install/KeptOutput.cpp: keeping both ends of a command's output.
#include "install/KeptOutput.h"

#include <algorithm>

// A limit of 7 splits into a head of 3 and a tail of 4 bytes; a limit of 1 becomes 2, one byte for
// each end.
KeptOutput::KeptOutput(size_t limit) : limit_(std::max<size_t>(limit, 2)) {}

void KeptOutput::append(const char* data, size_t length) {
    total_ += length;
    // The head fills first; only what does not fit there goes on toward the tail.
    size_t toHead = std::min(length, headLimit() - head_.size());
    head_.append(data, toHead);
    data += toHead;
    length -= toHead;
    if (length == 0)
        return;
    // A remainder at least as long as the tail replaces the tail with its own last tailLimit()
    // bytes, since nothing older could survive anyway.
    if (length >= tailLimit()) {
        tail_.assign(data + length - tailLimit(), tailLimit());
        return;
    }
    tail_.append(data, length);
    if (tail_.size() > 2 * tailLimit())
        tail_.erase(0, tail_.size() - tailLimit());
}

std::string KeptOutput::text() const {
    if (!cut())
        return head_ + tail_;
    // Being cut means the head is full and the tail holds at least tailLimit() bytes. With limit
    // 10 and 23 bytes: head 5, tail 5, N = 23 - 5 - 5 = 13.
    unsigned long long leftOut = total_ - head_.size() - tailLimit();
    std::string kept = head_;
    kept += note(leftOut);
    kept.append(tail_, tail_.size() - tailLimit(), tailLimit());
    return kept;
}

std::string KeptOutput::note(unsigned long long leftOut, bool more) {
    return kNoteOpening + std::string(more ? kNoteMore : "") + std::to_string(leftOut) +
           kNoteClosing;
}

size_t KeptOutput::noteAt(const std::string& text, size_t at, unsigned long long& leftOut,
                          bool& more) {
    const size_t opening = sizeof kNoteOpening - 1, closing = sizeof kNoteClosing - 1;
    if (at > text.size() || text.compare(at, opening, kNoteOpening) != 0)
        return std::string::npos;
    size_t digits = at + opening;
    const bool saysMore = text.compare(digits, sizeof kNoteMore - 1, kNoteMore) == 0;
    if (saysMore)
        digits += sizeof kNoteMore - 1;
    const unsigned long long most = std::numeric_limits<unsigned long long>::max();
    size_t end = digits;
    unsigned long long count = 0;
    // At most kMostNoteDigits digits are read, and the test below stops any count past ULLONG_MAX.
    // A longer digit run then fails the closing test and gives npos.
    while (end < text.size() && end - digits < kMostNoteDigits && text[end] >= '0' &&
           text[end] <= '9') {
        unsigned digit = static_cast<unsigned>(text[end++] - '0');
        if (count > (most - digit) / 10)
            return std::string::npos;
        count = count * 10 + digit;
    }
    if (end == digits || text.compare(end, closing, kNoteClosing) != 0)
        return std::string::npos;
    leftOut = count;
    more = saysMore;
    return end + closing;
}
