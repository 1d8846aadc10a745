// bench/engine_bench.cpp: the file-package engine `fpdrive -u` against `tar -x` of the same
// files (the package's own ustar archive, the package without its header line), both run from
// a shell in an empty directory on a tmpfs, quiet (the engine's progress and log to /dev/null).
//
// Three trees: 64 MB in 4,096 files (goal: the engine within 1.2x of tar), 100,000 small files
// and one file of 256 MB (the checksum's share). Prints the ratio of google-benchmark's
// medians, then the ratio of the medians of runs taken in turns (the steadier figure on a
// shared machine), with the load average before and after.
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
    double goal; // the ratio aimed at; 0 for none
};

const TreeShape kShapes[] = {
    {"64MB_4096_files", {64, 64, 16384}, 1.2},
    {"100000_small_files", {100, 1000, 100}, 0},
    {"one_256MB_file", {1, 1, 256u << 20}, 0},
};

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
    std::string package;
    std::string archive;
    bool ready = false;

    explicit Media(const TreeShape& shape) {
        if (!tmp.made())
            return;
        package = tmp.path() + "/FILE1.PKT";
        archive = tmp.path() + "/same-files.tar";
        ready = makeRandomPackage(tmp.path() + "/tree", shape.tree, package, archive);
    }

    // A fresh, empty directory to unpack into.
    std::string target(const char* name) const { return tmp.fresh(name); }

    std::string engineCommand(const std::string& dir) const {
        return "cd " + q(dir) + " && " + q(SVRINST_BINARY_DIR "/tools/fpdrive") + " -u " +
               q(package) + " > /dev/null 2>&1";
    }
    std::string tarCommand(const std::string& dir) const { return localTarCommand(dir, archive); }
};

Media& media(int shape) {
    static Media* made[sizeof kShapes / sizeof kShapes[0]] = {};
    if (!made[shape])
        made[shape] = new Media(kShapes[shape]);
    return *made[shape];
}

void freeMedia() {
    for (size_t i = 0; i < sizeof kShapes / sizeof kShapes[0]; ++i)
        delete &media(static_cast<int>(i));
}

void runUnpacks(benchmark::State& state, bool engine) {
    Media& m = media(static_cast<int>(state.range(0)));
    if (!m.ready) {
        state.SkipWithError("no package");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::string dir = m.target(engine ? "engine" : "tar");
        std::string command = engine ? m.engineCommand(dir) : m.tarCommand(dir);
        state.ResumeTiming();
        if (!sh(command))
            state.SkipWithError("the unpack failed");
    }
    state.SetLabel(kShapes[state.range(0)].name);
}

void BM_Engine(benchmark::State& state) {
    runUnpacks(state, true);
}
void BM_Tar(benchmark::State& state) {
    runUnpacks(state, false);
}

const int kRepetitions = 5;
BENCHMARK(BM_Engine)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Tar)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// Engine and tar runs in turns, the first of each pair alternating, so that the load of a
// shared machine falls on both alike.
void interleaved(int shape, int pairs) {
    Media& m = media(shape);
    std::vector<double> engine, tar;
    bool ok = m.ready;
    for (int i = 0; ok && i < pairs; ++i) {
        for (int turn = 0; ok && turn < 2; ++turn) {
            bool engineTurn = (turn == 0) == (i % 2 == 0);
            std::string dir = m.target(engineTurn ? "engine" : "tar");
            std::string command = engineTurn ? m.engineCommand(dir) : m.tarCommand(dir);
            auto t0 = std::chrono::steady_clock::now();
            ok = sh(command);
            (engineTurn ? engine : tar)
                .push_back(secondsBetween(t0, std::chrono::steady_clock::now()));
        }
    }
    m.target("engine");
    m.target("tar");
    const TreeShape& s = kShapes[shape];
    if (!ok) {
        printf("%s, interleaved: failed\n", s.name);
        return;
    }
    double e = median(engine), t = median(tar);
    printf("%s, interleaved medians of %d: fpdrive -u %.4f s, tar -x %.4f s: %.3fx", s.name, pairs,
           e, t, e / t);
    if (s.goal > 0)
        printf(" (goal <= %.1fx)", s.goal);
    printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    printf("working on %s; load average before: %s\n", scratchBase().c_str(),
           loadAverage().c_str());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int shape = 0; shape < 3; ++shape) {
        std::string suffix =
            "/" + std::to_string(shape) + "/iterations:1/repeats:" + std::to_string(kRepetitions);
        double e = reporter.time("BM_Engine" + suffix), t = reporter.time("BM_Tar" + suffix);
        if (e > 0 && t > 0)
            printf("%s, google-benchmark medians: %.3fx\n", kShapes[shape].name, e / t);
    }
    interleaved(0, 15);
    interleaved(1, 7);
    interleaved(2, 7);
    printf("load average after: %s\n", loadAverage().c_str());
    freeMedia();
    benchmark::Shutdown();
    return 0;
}
