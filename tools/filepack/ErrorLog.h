// ErrorLog.h: the engine's error log, written to its standard error as things happen.
//
// The log's shape is what the installer reads back: an opening "messages:" line, one
// "temp script: <path>" line per post-unpack script kept, and for each script run
//
//     starting script: <name>
//     script stderr: [
//     <the script's own standard error, ending in a newline when not empty>
//     ]
//     script complete: <name> (exit status <n> | killed by signal <n>)
//
// Anything else is a message for the user. A fatal error ends the log with its reason,
// "\nFATAL.\n" and "Failure: the last few lines of the error log:", followed by the log's
// last lines. When the unpack had begun, lines in front of the reason tell what it took back:
//
//     fpdrive: removed what this unpack had made: <n> files, <n> directories
//     fpdrive: left in place: <path> (cannot remove it: <reason>)
//     fpdrive: left in place: <path> (it was there before this unpack, which replaced it)
//     fpdrive: left in place: <n> more
//
// the "left in place" lines naming five entries at most.
// The log does not own its descriptor.
#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace filepack {

class ErrorLog {
public:
    // A log written to fd, keeping its last keptLines lines for a fatal error's summary.
    explicit ErrorLog(int fd, std::size_t keptLines = 10);

    // Appends text as it stands (a script's error output, say).
    void write(std::string_view text);
    // Appends text and a newline.
    void line(std::string_view text);
    // True when nothing was written yet or the last text ended a line.
    bool atLineStart() const { return partial_.empty() && atLineStart_; }

    // Logs reason as a line, then the fatal markers and the last lines of the log.
    void fatal(std::string_view reason);

private:
    void writeOut(std::string_view text);

    int fd_;
    std::size_t keptLines_;
    std::deque<std::string> lastLines_;
    std::string partial_;
    bool atLineStart_ = true;
};

} // namespace filepack
