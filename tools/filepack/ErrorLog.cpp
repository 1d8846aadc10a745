// ErrorLog.cpp: the engine's error log on its standard error.
#include "tools/filepack/ErrorLog.h"

#include <cerrno>
#include <unistd.h>

namespace filepack {

namespace {
constexpr std::size_t kKeptLineLength = 1024;
}

ErrorLog::ErrorLog(int fd, std::size_t keptLines) : fd_(fd), keptLines_(keptLines) {}

void ErrorLog::writeOut(std::string_view text) {
    // Unbuffered, so that the log and what a script writes to the same descriptor stay in
    // order. A log that cannot be written is lost; there is nowhere else to report that.
    while (!text.empty()) {
        ssize_t n = ::write(fd_, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ErrorLog::write(std::string_view text) {
    if (text.empty())
        return;
    writeOut(text);
    for (char c : text) {
        if (c != '\n') {
            // A line without end (a script's binary output, say) is kept only in part.
            if (partial_.size() < kKeptLineLength)
                partial_ += c;
            continue;
        }
        lastLines_.push_back(std::move(partial_));
        partial_.clear();
        if (lastLines_.size() > keptLines_)
            lastLines_.pop_front();
    }
    atLineStart_ = text.back() == '\n';
}

void ErrorLog::line(std::string_view text) {
    write(std::string(text) + "\n");
}

void ErrorLog::fatal(std::string_view reason) {
    if (!atLineStart())
        write("\n");
    line(reason);
    std::string summary = "\nFATAL.\nFailure: the last few lines of the error log:\n";
    for (const std::string& kept : lastLines_)
        summary += kept + "\n";
    writeOut(summary);
}

} // namespace filepack
