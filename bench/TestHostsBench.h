// bench/TestHostsBench.h: the benchmarks' side of the test hosts: re-running the benchmark
// inside a testhosts namespace when the machine can host one, and finding out inside it
// which test host to aim at.
#pragma once

#include "tests/install/TestHostsRerun.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <unistd.h>

/// Replaces this process by itself run inside new test hosts, when it runs as root outside
/// them on a machine that has what they need; otherwise returns and the benchmark runs here,
/// without the remote measurements.
inline void enterTestHosts(int argc, char** argv) {
    if (getenv("TESTHOSTS_NS") || getuid() != 0 || !testhosts::missingPrerequisites().empty())
        return;
    testhosts::rerunInTestHosts(argc, argv);
}

/// The name of the first test host ("hosta"); nullptr outside the test hosts.
inline const char* testHostName() {
    const char* names = getenv("TESTHOSTS_NAMES");
    return names && *names ? "hosta" : nullptr;
}

/// Marks the benchmark skipped, and returns true, when it runs outside the test hosts.
inline bool skippedWithoutTestHosts(benchmark::State& state) {
    if (testHostName())
        return false;
    state.SkipWithError("no test hosts");
    return true;
}
