// install/KeptOutput.cpp: keeping both ends of a command's output.
#include "install/KeptOutput.h"

#include <algorithm>

KeptOutput::KeptOutput(size_t limit) : limit_(std::max<size_t>(limit, 2)) {}

void KeptOutput::append(const char* data, size_t length) {
    total_ += length;
    size_t toHead = std::min(length, headLimit() - head_.size());
    head_.append(data, toHead);
    data += toHead;
    length -= toHead;
    if (length == 0)
        return;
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
    unsigned long long leftOut = total_ - head_.size() - tailLimit();
    std::string kept = head_;
    kept += "\n[... " + std::to_string(leftOut) + " bytes left out here ...]\n";
    kept.append(tail_, tail_.size() - tailLimit(), tailLimit());
    return kept;
}
