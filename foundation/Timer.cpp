// Timer.cpp: laps of wall-clock and processor time, reported one line each.
#include "foundation/Timer.h"

#include <ctime>

namespace {

class SystemClock : public TimerClock {
public:
    timeval timeOfDay() override {
        timeval now{};
        gettimeofday(&now, nullptr);
        return now;
    }

    // clock() answers -1 when the processor time is not available; count that as none.
    long processorMicros() override {
        std::clock_t used = std::clock();
        if (used == static_cast<std::clock_t>(-1))
            return 0;
        // Multiplying in long long before dividing keeps the tick count from overflowing; with
        // CLOCKS_PER_SEC at 1000000, the ticks are already microseconds.
        return static_cast<long>(static_cast<long long>(used) * 1000000 / CLOCKS_PER_SEC);
    }
};

} // namespace

TimerClock& TimerClock::system() {
    // One clock, built on first use and shared by every caller.
    static SystemClock clock;
    return clock;
}

Timer::Timer(std::ostream& out, TimerClock& clock) : out(&out), clock(&clock) {}

void Timer::start() {
    stopped = 0;
    startTime = clock->timeOfDay();
    cpuStart = clock->processorMicros();
}

void Timer::stop() {
    stopped = 1;
    stopTime = clock->timeOfDay();
    // The microsecond part may be negative: going from 1.900000 s to 3.100000 s gives 2000 +
    // (-800) = 1200 ms.
    realLapMs = (stopTime.tv_sec - startTime.tv_sec) * 1000L +
                (stopTime.tv_usec - startTime.tv_usec) / 1000L;
    realTotalMs += realLapMs;

    cpuStop = clock->processorMicros();
    // Each lap is truncated to whole ms before it joins the total.
    cpuLapMs = (cpuStop - cpuStart) / 1000L;
    cpuTotalMs += cpuLapMs;
}

void Timer::report(const char* label) {
    // A running timer is stopped to take the lap and restarted after printing, so time spent
    // writing is not counted; a stopped timer prints its last lap again.
    bool running = stopped == 0;
    if (running)
        stop();
    *out << (label ? label : "") << " real ms=" << realLapMs << "/" << realTotalMs
         << ", cpu ms=" << cpuLapMs << "/" << cpuTotalMs << std::endl;
    if (running)
        start();
}
