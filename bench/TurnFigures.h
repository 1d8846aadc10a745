// bench/TurnFigures.h: benchmarks that take their measured runs and their baseline runs in
// turns, so that the load of a shared machine falls on both alike: the turns of a round, the
// seconds one run took, the median of a round's seconds, and the load average to print beside
// them.
#pragma once

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

/// Seconds from from to to (negative when to is earlier).
inline double secondsBetween(std::chrono::steady_clock::time_point from,
                             std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

/// Runs each side of a round once, run(side) for side 0 to sides - 1, starting with side
/// round % sides, so that the side that goes first changes from round to round; stops at the
/// first run that returns false and returns false then.
template <class Run> bool inTurns(int round, int sides, Run run) {
    for (int turn = 0; turn < sides; ++turn)
        if (!run((round + turn) % sides))
            return false;
    return true;
}

/// The middle value of values (the upper middle of an even count); 0 when values is empty.
inline double median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// The load averages over 1, 5 and 15 minutes as /proc/loadavg gives them ("0.52 0.61 0.70");
/// "  " when it cannot be read.
inline std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}
