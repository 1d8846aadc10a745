// install/CommandTimeouts.cpp: the ConnectTimeout and CommandIdleTimeout settings.
#include "install/CommandTimeouts.h"

#include "install/Args.h"
#include "install/DebugLog.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

// Declared extern in the header, so these constants have external linkage despite being const;
// setting() falls back to them when a value is missing, blank or rejected.
const double kDefaultConnectTimeout = 60;
const double kDefaultCommandIdleTimeout = 600;

namespace {

// About eleven days: longer waits are as good as forever, and stay within poll()'s range.
const double kLongestWait = 1e6;

// Looks key up in the run's configuration, trims blanks, tabs and newlines at both ends, and
// requires strtod to use up the whole rest. For example, " 2.5\n" gives 2.5, "30s" stops at 's'
// and falls back, "0", "-1", "inf" and "nan" fall back, and "1e9" is capped to kLongestWait.
double setting(const char* key, double fallback) {
    Str value;
    if (!argInfo.config.findSetting(nullptr, key, value))
        return fallback;
    std::string text(value.chars(), value.length());
    size_t first = text.find_first_not_of(" \t\n");
    // A value of only blanks falls back without a log line; malformed text is logged below.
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
    // The cap keeps the milliseconds that Deadline::msLeft computes within int: 1e6 seconds is 1e9
    // ms, below INT_MAX (about 2.1e9).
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
    // %g gives at most six significant digits, so 600 prints as "600", 0.5 as "0.5" and 1234567 as
    // "1.23457e+06". 32 bytes hold any such text.
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

std::string secondsPhrase(double seconds) {
    // Only exactly 1 is singular: 1 gives "1 second", 0.5 gives "0.5 seconds".
    return secondsText(seconds) + (seconds == 1 ? " second" : " seconds");
}

std::string idleStopText(const std::string& what, const std::string& notEnded) {
    // The setting is read again here, so the message shows its value at the time the message is
    // built.
    std::string text = what + " for " + secondsPhrase(commandIdleTimeoutSeconds()) +
                       " and was stopped (setting CommandIdleTimeout).";
    if (!notEnded.empty())
        text += " Its end on the host is not confirmed: " + notEnded + ".";
    return text;
}

// The fractional seconds are converted to steady_clock ticks. The steady clock is not moved by
// changes of the wall clock.
Deadline::Deadline(double seconds)
    : end_(std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(seconds))) {}

int Deadline::msLeft() const {
    double left = std::chrono::duration<double>(end_ - std::chrono::steady_clock::now()).count();
    // Rounding up means 0.0004 s left still gives 1 ms, not an immediate return. Once the end has
    // passed, poll() is given 0 and only checks.
    return left <= 0 ? 0 : static_cast<int>(std::ceil(left * 1000));
}

int waitFor(int fd, short events, const Deadline& deadline) {
    for (;;) {
        pollfd wanted = {fd, events, 0};
        // Each pass recomputes the time left from the same deadline. A poll() cut short by a
        // signal (EINTR) is retried without the total wait growing. revents may also carry
        // POLLERR, POLLHUP or POLLNVAL, which were not asked for.
        int ready = poll(&wanted, 1, deadline.msLeft());
        if (ready > 0)
            return wanted.revents;
        if (ready == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

bool waitUntilReadable(int fd, double seconds) {
    // An error of poll() is left to the read that follows to report.
    return waitFor(fd, POLLIN, Deadline(seconds)) != 0;
}
