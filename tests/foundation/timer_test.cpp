// timer_test.cpp: Timer laps and report lines, driven by a fake clock.
#include "foundation/Timer.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

namespace {

// A clock that stands still until the test moves it.
class FakeClock : public TimerClock {
public:
    // Both readings stand still, so each lap covers exactly the span between two set calls.
    timeval timeOfDay() override { return now; }
    long processorMicros() override { return cpu; }

    void set(long sec, long usec, long cpuMicros) {
        now.tv_sec = sec;
        now.tv_usec = usec;
        cpu = cpuMicros;
    }

    timeval now{};
    long cpu = 0;
};

// clock and out are declared before timer, so both exist when it is built from them.
struct TimerTest : testing::Test {
    FakeClock clock;
    std::ostringstream out;
    Timer timer{out, clock};

    // Clears the stream after reading, so each check sees only the lines written since the last
    // call.
    std::string lines() {
        std::string s = out.str();
        out.str("");
        return s;
    }
};

TEST_F(TimerTest, NewTimerReportsZeros) {
    timer.report("Entering ZEV install check");
    EXPECT_EQ(lines(), "Entering ZEV install check real ms=0/0, cpu ms=0/0\n");
}

struct LapCase {
    const char* why;
    long startSec, startUsec, startCpu;
    long stopSec, stopUsec, stopCpu;
    const char* want;
};

TEST_F(TimerTest, LapFigures) {
    // Lines read "<label> real ms=lap/total, cpu ms=lap/total"; e.g. 10.900000 s to 11.100000 s is
    // 200 ms, and 1999 µs of wall time or 999 µs of processor time truncate to 1 ms and 0 ms.
    const LapCase cases[] = {
        {"wall clock across a second boundary", 10, 900000, 0, 11, 100000, 0,
         "x real ms=200/200, cpu ms=0/0\n"},
        {"processor time in milliseconds, not whole seconds", 0, 0, 0, 2, 0, 1500000,
         "x real ms=2000/2000, cpu ms=1500/1500\n"},
        {"under a second of processor time still counts", 0, 0, 100000, 0, 999, 1000000,
         "x real ms=0/0, cpu ms=900/900\n"},
        {"partial milliseconds truncate", 5, 1999, 7, 5, 3998, 1006, "x real ms=1/1, cpu ms=0/0\n"},
    };
    for (const LapCase& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh clock and timer per case keep totals from carrying over.
        FakeClock fresh;
        std::ostringstream text;
        Timer t(text, fresh);
        fresh.set(c.startSec, c.startUsec, c.startCpu);
        t.start();
        fresh.set(c.stopSec, c.stopUsec, c.stopCpu);
        t.stop();
        t.report("x");
        EXPECT_EQ(text.str(), c.want);
    }
}

TEST_F(TimerTest, ReportOnStoppedTimerRepeatsLastStop) {
    clock.set(100, 0, 0);
    timer.start();
    clock.set(100, 250000, 40000);
    timer.stop();
    // The clock moves on after stop, yet both reports repeat the stopped lap; an empty label
    // leaves the line starting with a space.
    clock.set(500, 0, 9000000);
    timer.report("a");
    timer.report("");
    EXPECT_EQ(lines(), "a real ms=250/250, cpu ms=40/40\n real ms=250/250, cpu ms=40/40\n");
}

TEST_F(TimerTest, ReportOnRunningTimerTakesLapAndRestarts) {
    clock.set(10, 900000, 1000);
    timer.start();
    clock.set(11, 100000, 501000);
    // A report on a running timer ends the lap and starts the next: 10.9 s to 11.1 s gives 200 ms,
    // then 11.1 s to 13.1 s gives 2000 ms with total 2200, and stop adds 500 ms for a total of
    // 2700.
    timer.report("Before Command");
    clock.set(13, 100000, 2501000);
    timer.report("Command on host hosta finished.");
    clock.set(13, 600000, 2501000);
    timer.stop();
    timer.report("Exiting goodbye");
    EXPECT_EQ(lines(), "Before Command real ms=200/200, cpu ms=500/500\n"
                       "Command on host hosta finished. real ms=2000/2200, cpu ms=2000/2500\n"
                       "Exiting goodbye real ms=500/2700, cpu ms=0/2500\n");
}

TEST_F(TimerTest, TotalsGrowAcrossStartStopCycles) {
    for (long sec = 0; sec < 3; ++sec) {
        clock.set(sec * 10, 0, sec * 1000000);
        timer.start();
        clock.set(sec * 10 + 1, 0, sec * 1000000 + 300000);
        timer.stop();
    }
    // A null label prints like an empty one; each cycle lasts 1 s of wall time and 300 ms of
    // processor time, so three give 3000/900.
    timer.report(nullptr);
    EXPECT_EQ(lines(), " real ms=1000/3000, cpu ms=300/900\n");
}

TEST_F(TimerTest, SystemClockGivesWellFormedLine) {
    std::ostringstream text;
    Timer onSystemClock(text);
    onSystemClock.start();
    // volatile keeps the loop from being optimized away, so some processor time passes; the values
    // vary, so only the line's format is checked.
    volatile unsigned long sink = 0;
    for (unsigned long i = 0; i < 1000000; ++i)
        sink = sink + i;
    onSystemClock.report("step");
    onSystemClock.stop();
    std::regex line("step real ms=(\\d+)/(\\d+), cpu ms=(\\d+)/(\\d+)\n");
    EXPECT_TRUE(std::regex_match(text.str(), line)) << text.str();
}

} // namespace
