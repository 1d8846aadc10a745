// bench/engine_bench.cpp: the file-package engine `fpdrive -u` against `tar -x` of the same
// files (the package's own ustar archive, the package without its header line), each run from
// a shell in an empty directory on a tmpfs, quiet (the engine's progress and log to /dev/null).
//
// Two baselines: `tar -x --no-same-owner --no-same-permissions -m`, which does the engine's
// work (the goal is held against it), and a plain `tar -x`, which as root also restores the
// owner, mode and time of every file. Every run is checked afterwards, untimed: every file
// there with the very bytes packed, and no other.
//
// Three trees: 64 MB in 4,096 files (goal: the engine within 1.2x of tar), 100,000 small files
// and one file of 256 MB (the checksum's share). Prints the ratios of google-benchmark's
// medians, then those of the medians of runs taken in turns, the side that goes first
// changing from round to round (the steadier figure on a shared machine), with the load
// average before and after.
#include "bench/RandomPackage.h"
#include "bench/RatioReporter.h"
#include "bench/ScratchDir.h"
#include "bench/ShellCommand.h"
#include "bench/TarBaseline.h"
#include "bench/TurnFigures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

const unsigned long kTmpfsMagic = 0x01021994;

struct TreeShape {
    const char* name;
    RandomTreeShape tree;
    double goal; // the ratio to the engine's-work tar aimed at; 0 for none
};

const TreeShape kShapes[] = {
    {"64MB_4096_files", {64, 64, 16384}, 1.2},
    {"100000_small_files", {100, 1000, 100}, 0},
    {"one_256MB_file", {1, 1, 256u << 20}, 0},
};
const int kShapeCount = sizeof kShapes / sizeof kShapes[0];

// The sides measured: the engine and the two baselines.
enum Side { kEngine, kTarEnginesWork, kTarRestoring, kSides };
const char* const kSideNames[kSides] = {
    "fpdrive -u", "tar -x --no-same-owner --no-same-permissions -m", "tar -x"};
const char* const kSideDirs[kSides] = {"engine", "tar-engines-work", "tar-restoring"};

// A tmpfs to work in: /dev/shm when it is one, else /tmp.
std::string scratchBase() {
    struct statfs fs;
    if (statfs("/dev/shm", &fs) == 0 && static_cast<unsigned long>(fs.f_type) == kTmpfsMagic &&
        access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return "/tmp";
}

// One tree's package and archive, made once.
struct Media {
    ScratchDir tmp{scratchBase(), "engine-bench"};
    RandomTreeShape shape;
    std::string package;
    std::string archive;
    bool ready = false;

    explicit Media(const TreeShape& s) : shape(s.tree) {
        if (!tmp.made())
            return;
        package = tmp.path() + "/FILE1.PKT";
        archive = tmp.path() + "/same-files.tar";
        ready = makeRandomPackage(tmp.path() + "/tree", shape, package, archive);
    }

    // A fresh, empty directory for side to unpack into.
    std::string target(Side side) const { return tmp.fresh(kSideDirs[side]); }

    std::string command(Side side, const std::string& dir) const {
        if (side == kEngine)
            return "cd " + q(dir) + " && " + q(SVRINST_BINARY_DIR "/tools/fpdrive") + " -u " +
                   q(package) + " > /dev/null 2>&1";
        return localTarCommand(dir, archive,
                               side == kTarRestoring ? TarWork::Restoring : TarWork::EnginesWork);
    }

    // Runs side into a fresh directory; the seconds it took, or -1 when it failed or did not
    // leave the whole tree (said on standard error).
    double timedRun(Side side) const {
        std::string dir = target(side);
        std::string text = command(side, dir);
        auto start = std::chrono::steady_clock::now();
        bool ok = sh(text);
        double seconds = secondsBetween(start, std::chrono::steady_clock::now());
        std::string fault = ok ? randomTreeFault(dir, shape) : "the command failed";
        if (fault.empty())
            return seconds;
        fprintf(stderr, "engine_bench: %s: %s\n", kSideNames[side], fault.c_str());
        return -1;
    }
};

Media& media(int shape) {
    static Media* made[kShapeCount] = {};
    if (!made[shape])
        made[shape] = new Media(kShapes[shape]);
    return *made[shape];
}

void freeMedia() {
    for (int i = 0; i < kShapeCount; ++i)
        delete &media(i);
}

void runUnpacks(benchmark::State& state, Side side) {
    Media& m = media(static_cast<int>(state.range(0)));
    if (!m.ready) {
        state.SkipWithError("no package");
        return;
    }
    for (auto _ : state) {
        double seconds = m.timedRun(side);
        if (seconds < 0) {
            state.SkipWithError("the unpack failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetLabel(kShapes[state.range(0)].name);
}

void BM_Engine(benchmark::State& state) {
    runUnpacks(state, kEngine);
}
void BM_TarEnginesWork(benchmark::State& state) {
    runUnpacks(state, kTarEnginesWork);
}
void BM_TarRestoring(benchmark::State& state) {
    runUnpacks(state, kTarRestoring);
}

const int kRepetitions = 5;
#define ENGINE_BENCH(function)                                                                     \
    BENCHMARK(function)                                                                            \
        ->DenseRange(0, kShapeCount - 1)                                                           \
        ->UseManualTime()                                                                          \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Iterations(1)                                                                            \
        ->Repetitions(kRepetitions)                                                                \
        ->ReportAggregatesOnly(true)
ENGINE_BENCH(BM_Engine);
ENGINE_BENCH(BM_TarEnginesWork);
ENGINE_BENCH(BM_TarRestoring);

// The three sides in turns, the first of each round changing from round to round, so that the
// load of a shared machine falls on all alike.
void interleaved(int shape, int rounds) {
    Media& m = media(shape);
    std::vector<double> seconds[kSides];
    auto once = [&](int side) {
        seconds[side].push_back(m.timedRun(static_cast<Side>(side)));
        return seconds[side].back() >= 0;
    };
    bool ok = m.ready;
    for (int i = 0; ok && i < rounds; ++i)
        ok = inTurns(i, kSides, once);
    for (int side = 0; side < kSides; ++side)
        m.target(static_cast<Side>(side));
    const TreeShape& s = kShapes[shape];
    if (!ok) {
        printf("%s, interleaved: failed\n", s.name);
        return;
    }
    double e = median(seconds[kEngine]), fair = median(seconds[kTarEnginesWork]),
           restoring = median(seconds[kTarRestoring]);
    printf("%s, interleaved medians of %d, every file checked: fpdrive -u %.4f s; %s %.4f s: "
           "%.3fx",
           s.name, rounds, e, kSideNames[kTarEnginesWork], fair, e / fair);
    if (s.goal > 0)
        printf(" (goal <= %.1fx)", s.goal);
    printf("; tar -x %.4f s: %.3fx\n", restoring, e / restoring);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    printf("working on %s; load average before: %s\n", scratchBase().c_str(),
           loadAverage().c_str());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int shape = 0; shape < kShapeCount; ++shape) {
        std::string suffix = "/" + std::to_string(shape) +
                             "/iterations:1/repeats:" + std::to_string(kRepetitions) +
                             "/manual_time";
        double e = reporter.time("BM_Engine" + suffix),
               fair = reporter.time("BM_TarEnginesWork" + suffix),
               restoring = reporter.time("BM_TarRestoring" + suffix);
        if (e > 0 && fair > 0 && restoring > 0)
            printf("%s, google-benchmark medians: %.3fx the engine's-work tar, %.3fx tar -x\n",
                   kShapes[shape].name, e / fair, e / restoring);
    }
    interleaved(0, 15);
    interleaved(1, 7);
    interleaved(2, 7);
    printf("load average after: %s\n", loadAverage().c_str());
    freeMedia();
    benchmark::Shutdown();
    return 0;
}
