// LogCapture.h: collects what is written to the debug log while it lives.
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

private:
    std::stringbuf buffer_;
    std::streambuf* previous_;
};
