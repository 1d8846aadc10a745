// install/CommandTimeouts.cpp: the ConnectTimeout and CommandIdleTimeout settings.
#include "install/CommandTimeouts.h"

#include "install/Args.h"
#include "install/DebugLog.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

const double kDefaultConnectTimeout = 60;
const double kDefaultCommandIdleTimeout = 600;

namespace {

// About eleven days: longer waits are as good as forever, and stay within poll()'s range.
const double kLongestWait = 1e6;

double setting(const char* key, double fallback) {
    Str value;
    if (!argInfo.config.findSetting(nullptr, key, value))
        return fallback;
    std::string text(value.chars(), value.length());
    size_t first = text.find_first_not_of(" \t\n");
    if (first == std::string::npos)
        return fallback;
    size_t last = text.find_last_not_of(" \t\n");
    text = text.substr(first, last - first + 1);
    char* end = nullptr;
    double seconds = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0) {
        dbFile << key << " `" << text << "' is not a number of seconds above 0; waiting "
               << secondsPhrase(fallback) << std::endl;
        return fallback;
    }
    return seconds > kLongestWait ? kLongestWait : seconds;
}

} // namespace

double connectTimeoutSeconds() {
    return setting("ConnectTimeout", kDefaultConnectTimeout);
}

double commandIdleTimeoutSeconds() {
    return setting("CommandIdleTimeout", kDefaultCommandIdleTimeout);
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

std::string secondsPhrase(double seconds) {
    return secondsText(seconds) + (seconds == 1 ? " second" : " seconds");
}

bool waitUntilReadable(int fd, double seconds) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(seconds));
    for (;;) {
        double left = std::chrono::duration<double>(end - Clock::now()).count();
        int ms = left <= 0 ? 0 : static_cast<int>(std::ceil(left * 1000));
        pollfd wanted = {fd, POLLIN, 0};
        int ready = poll(&wanted, 1, ms);
        if (ready > 0)
            return true;
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return true; // let the read that follows report the error
    }
}
