// bench/growth_bench.cpp: costs that must grow linearly with their input, each measured at
// sizes ten times apart (the scout script also at a third size) and printed as the ratio of
// the times with its exponent (1 for linear growth, 2 for quadratic), also less the fixed cost
// measured at a size of (nearly) nothing:
//   - start-up (prepareServerInstall) on an index with 2,000 and 20,000 `gui` lines, each of
//     its own install type: every line looks its type up by name and is checked against the
//     items before it (and its dialog item argument is built, looking the type up again);
//   - the stand-in tool objinvoke taking a catalog of 2,000 and 20,000 lines on its input;
//   - the scout script of a host for an index of 1,600, 16,000 and 64,000 install types, each
//     with its own `id` and `fp` line: every type looks up its file package (the host's variant
//     first, then the plain one), as the planning does once per type per host.
#include "bench/RatioReporter.h"
#include "bench/ScratchDir.h"
#include "bench/ShellCommand.h"
#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/InstallHost.h"
#include "install/InstallType.h"
#include "install/ScoutScript.h"
#include "server/ServerStartup.h"
#include "tests/server/ArgVector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kSource = SVRINST_SOURCE_DIR;

struct Scratch {
    ScratchDir tmp{"/tmp", "growth-bench"};
    std::string root = tmp.path();

    // A copy of the sample media's index with lines more `gui` lines, each of a type of its
    // own; the directory that holds it.
    std::string mediaWithGuiLines(int lines) const {
        std::string dir = root + "/media" + std::to_string(lines);
        mkdir(dir.c_str(), 0755);
        std::ifstream sample(kSource + "/media/sample/KRX.IND");
        std::ofstream index(dir + "/KRX.IND");
        index << sample.rdbuf();
        for (int i = 0; i < lines; ++i)
            index << "KRX:gui:L:GT" << i << ":server:\n";
        return dir;
    }

    // A catalog of lines lines as the registration script hands it to objinvoke: one tool
    // string over all of them.
    std::string catalog(int lines) const {
        std::string path = root + "/catalog" + std::to_string(lines);
        std::ofstream out(path);
        out << '"';
        for (int i = 0; i < lines; ++i)
            out << "KRX:id:T" << i << ":Label \\\"" << i << "\\\":both::default=/opt/t" << i
                << "::\n";
        out << "\"\n";
        return path;
    }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

void BM_StartUp_GuiLines(benchmark::State& state) {
    std::string media = scratch().mediaWithGuiLines(static_cast<int>(state.range(0)));
    ArgVector args({"svrinst_gui", "-Z", kSource + "/config/linux.cfg", "-c", media});
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        argInfo.config = Configuration();
        argInfo.platformIndex = OperationInfo();
        InstallType::data = Array<InstallTypeData>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(prepareServerInstall(args.count(), args.argv(), &count));
    }
    if (count < state.range(0))
        state.SkipWithError("the dialog items are missing");
}

void BM_Objinvoke_Catalog(benchmark::State& state) {
    std::string db = scratch().root + "/db";
    sh("mkdir -p " + q(db + "/db") + " && : > " + q(db + "/db/region.tmpl"));
    std::string catalog = scratch().catalog(static_cast<int>(state.range(0)));
    std::string command = "DBD=" + q(db) + " /bin/sh " + q(kSource + "/tools/objinvoke") +
                          " 1.1.7 _set_catalog < " + q(catalog) + " && rm " + q(db + "/registry");
    for (auto _ : state) {
        if (!sh(command))
            state.SkipWithError("objinvoke refused the catalog");
    }
}

// An index of types install types, each declared by an `id` line and with an `fp` line.
std::string indexOfTypes(int types) {
    std::string text;
    for (int i = 0; i < types; ++i) {
        std::string name = "T" + std::to_string(i);
        text += "KRX:id:" + name + ":Label " + name + ":both::default=/opt/" + name + "::\n";
        text += "KRX:fp:" + name + ":linux:bin/" + name + ":1:" + std::to_string(i + 1) + "\n";
    }
    return text;
}

void BM_ScoutScript_TypesPerIndex(benchmark::State& state) {
    int types = static_cast<int>(state.range(0));
    argInfo.phase = PHASE_SERVER;
    argInfo.host = "growth-server";
    argInfo.config = Configuration("generic defaultPath\nDP\n%%\n"
                                   "generic probeForInstall\nPROBE\n%%\n");
    InstallType::data = Array<InstallTypeData>();
    argInfo.platformIndex = OperationInfo(indexOfTypes(types).c_str(), Str("KRX"));
    for (int i = 0; i < InstallType::data.length(); ++i)
        InstallType(i).setPath(Str(("/opt/T" + std::to_string(i)).c_str()));
    InstallHost host(Str("growth-target"), "linux", nullptr, ACCESS_DEFAULT);
    for (auto _ : state)
        benchmark::DoNotOptimize(scoutScript(host));
    // Every type asked about, each with its package's file as the installed file.
    std::string last = "T" + std::to_string(types - 1);
    Str script = scoutScript(host);
    bool lastThere =
        types == 0 || script.contains(Str(("/opt/" + last + " EMPTY bin/" + last + ";").c_str()));
    if (host.scoutSelected.length() != types || !lastThere)
        state.SkipWithError("the scout script does not ask about every type");
}

// Size 0 (1 for objinvoke) measures the fixed cost, which the growth leaves out.
BENCHMARK(BM_StartUp_GuiLines)
    ->Arg(0)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_Objinvoke_Catalog)
    ->Arg(1)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

BENCHMARK(BM_ScoutScript_TypesPerIndex)
    ->Arg(0)
    ->Arg(1600)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The growth of the time from the small to the large size (factor times the input), as
// measured and above the fixed cost (which a loaded machine makes noisy: that figure is left
// out when it is not positive).
void printGrowth(const RatioReporter& reporter, const char* what, const std::string& name,
                 const char* fixed, const char* small, const char* large, double factor = 10) {
    auto time = [&](const char* size) {
        return reporter.time(name + "/" + size + "/iterations:5");
    };
    double f = time(fixed), s = time(small), l = time(large);
    if (f <= 0 || s <= 0 || l <= 0) {
        printf("%s: not measured\n", what);
        return;
    }
    auto exponent = [factor](double ratio) { return std::log(ratio) / std::log(factor); };
    printf("%s: %.1fx the time for %gx the input (exponent %.2f; 1 is linear, 2 quadratic)", what,
           l / s, factor, exponent(l / s));
    if (s > f && l > f)
        printf("; above the fixed %.1f ms: %.1fx (exponent %.2f)", f, (l - f) / (s - f),
               exponent((l - f) / (s - f)));
    printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printGrowth(reporter, "start-up, 20,000 against 2,000 gui lines", "BM_StartUp_GuiLines", "0",
                "2000", "20000");
    printGrowth(reporter, "objinvoke, a catalog of 20,000 against 2,000 lines",
                "BM_Objinvoke_Catalog", "1", "2000", "20000");
    printGrowth(reporter, "scout script, an index of 16,000 against 1,600 types",
                "BM_ScoutScript_TypesPerIndex", "0", "1600", "16000");
    printGrowth(reporter, "scout script, an index of 64,000 against 16,000 types",
                "BM_ScoutScript_TypesPerIndex", "0", "16000", "64000", 4);
    benchmark::Shutdown();
    return 0;
}
