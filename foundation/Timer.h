// Timer.h: wall-clock and processor time of the installation's steps, for the debug log.
//
// A Timer measures laps between start() and stop() and writes one line per report to the
// stream it was given, which must outlive it; the totals grow over the whole run and are
// never reset. Nothing in the program reads the figures back. The clock is a small
// interface so that tests can drive the timer with a fake one; by default it is the
// system's time of day and the process's processor clock.
//
// No locking: the one run-wide timer is used by cooperative threads that never run a
// step at the same time.
#pragma once

#include <sys/time.h>

#include <ostream>

// Where a Timer reads the time. The clock must outlive every Timer that uses it.
class TimerClock {
public:
    virtual ~TimerClock() = default;
    // The current time of day.
    virtual timeval timeOfDay() = 0;
    // Processor time used by the process so far, in microseconds.
    virtual long processorMicros() = 0;

    // gettimeofday and clock.
    static TimerClock& system();
};

class Timer {
public:
    // A stopped timer with every figure 0, reporting to out.
    explicit Timer(std::ostream& out, TimerClock& clock = TimerClock::system());

    // Begins a lap.
    void start();

    // Ends the lap: the lap figures become its wall-clock and processor milliseconds, and
    // both are added to the totals. Processor time is counted in milliseconds, not rounded
    // down to whole seconds.
    void stop();

    // Writes label, " real ms=", lap/total, ", cpu ms=", lap/total and a line end, flushed:
    //     Exiting goodbye real ms=12/4711, cpu ms=0/3000
    // A stopped timer repeats the figures of its last stop and changes nothing. A running
    // timer first ends the lap, and after the line begins a new one. A null label is
    // written as an empty one.
    void report(const char* label);

private:
    int stopped = 1;
    long realTotalMs = 0;
    long realLapMs = 0;
    long cpuTotalMs = 0;
    long cpuLapMs = 0;
    timeval startTime{};
    timeval stopTime{};
    long cpuStart = 0;
    long cpuStop = 0;
    std::ostream* out;
    TimerClock* clock;
};
