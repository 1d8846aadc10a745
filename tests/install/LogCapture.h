// LogCapture.h: collects what is written to the debug log while it lives, and puts the
// previous target back afterwards.
#pragma once

#include "install/DebugLog.h"

#include <sstream>
#include <string>

class LogCapture {
public:
    LogCapture() : previous_(dbFile.attach(&buffer_)) {}
    ~LogCapture() { dbFile.attach(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() {
        dbFile.flush();
        return buffer_.str();
    }
    void clear() {
        dbFile.flush();
        buffer_.str("");
    }
    // Occurrences of needle in the log so far.
    int count(const std::string& needle) {
        std::string all = text();
        int n = 0;
        for (auto at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1))
            n++;
        return n;
    }

private:
    std::stringbuf buffer_;
    std::streambuf* previous_;
};
