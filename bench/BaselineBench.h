// bench/BaselineBench.h: a baseline as google-benchmark runs it: the command unpacks into a
// fresh directory in every iteration, only the command is timed, and every run's directory
// is checked afterwards, untimed.
#pragma once

#include "bench/ScratchDir.h"
#include "bench/ShellCommand.h"
#include "bench/TarBaseline.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>

/// What is wrong with what a run left in a directory: "" when nothing is.
using RunFault = std::function<std::string(const std::string& dir)>;

/// Runs command into scratch's fresh directory "tar" in every iteration; a failed command or
/// a fault that fault finds (said on standard error) ends the benchmark with an error.
inline void runBaseline(benchmark::State& state, const ScratchDir& scratch, const Baseline& command,
                        const RunFault& fault) {
    for (auto _ : state) {
        state.PauseTiming();
        std::string dir = scratch.fresh("tar");
        std::string text = command(dir);
        state.ResumeTiming();
        bool ran = sh(text);
        state.PauseTiming();
        std::string wrong = ran ? fault(dir) : "the command failed";
        state.ResumeTiming();
        if (!wrong.empty()) {
            fprintf(stderr, "%s: %s\n", text.c_str(), wrong.c_str());
            state.SkipWithError("tar -x failed");
            break;
        }
    }
}
