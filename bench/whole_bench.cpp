// bench/whole_bench.cpp: a whole installation of the sample media without the dialog, locally
// and to one test host, against the plainest way to unpack the same files: one `tar -x` of all
// the sample packages' trees, locally and through `rsh host 'cd DIR && tar -x'`.
//
// Every run is checked afterwards, untimed: every file of the packages pushed there with its
// bytes, and the registry.
//
// An installation is taken in the steps the dialog's entry points run, each timed on its own:
// start-up (prepareServerInstall on the sample media), identification (the check step's
// arguments, the outside values and the server host's identification: zevGetArgs,
// refusedOutsideValues, zevBuildHost), scout (figureOutWhatToDo and the plan's text), push
// (doToDo), registration (registerInstallation) and goodbye (gui_zev_goodbye). The debug log
// numbers every command it starts ("executing following command #N on HOST:"); the commands
// of each step are counted per host from it. Every round installs into fresh directories, so
// every package is pushed.
//
// Those steps run in this process, which has already identified this machine and the media
// host in earlier rounds. An installation as the program makes it starts a process: the
// benchmark also runs each whole installation in a fresh process of its own (itself, with
// --fresh-installation) and times that process from start to exit.
//
// Two baselines: `tar -x --no-same-owner --no-same-permissions -m`, which does the engine's
// work (the goals are held against it), and a plain `tar -x`, which as root also restores the
// owner, mode and time of every file.
//
// Run as root on a machine with the test-host packages, the benchmark re-runs itself inside a
// testhosts namespace and measures the remote pair too; otherwise only the local pair runs.
// The installations and the baselines are taken in turns (WHOLE_BENCH_ROUNDS rounds, 3 by
// default), the side that goes first changing from round to round, so that the load of a
// shared machine falls on all alike; the medians are printed with the load average. Goals:
// the whole installation within 1 s locally and 1.5 s remotely. Beside the fresh process's
// time stands the count of programs one such installation starts (successful execve calls,
// counted with strace in a run of its own); the goal for the local installation is 120.
#include "bench/BaselineBench.h"
#include "bench/RatioReporter.h"
#include "bench/ScratchDir.h"
#include "bench/ShellCommand.h"
#include "bench/TarBaseline.h"
#include "bench/TestHostsBench.h"
#include "bench/TreeContents.h"
#include "bench/TurnFigures.h"
#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/HostFailure.h"
#include "install/HostGroup.h"
#include "install/HostIdentity.h"
#include "install/InstallType.h"
#include "install/InstalledLocations.h"
#include "install/OutsideValues.h"
#include "install/Status.h"
#include "server/ServerCheck.h"
#include "server/ServerInstall.h"
#include "server/ServerStartup.h"
#include "tests/server/ArgVector.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kSource = SVRINST_SOURCE_DIR;
// The build's copy of the sample media, whose install bundle holds the engine.
const std::string kSample = std::string(SVRINST_BINARY_DIR) + "/media/sample";

// The locations of the installation, each with the sample package an installation on this
// machine pushes there.
struct Location {
    const char* type;
    const char* dir; // below the installation's root
    int package;
};
const Location kLocations[] = {{"BIN", "bin", 1},           {"LIB", "lib", 3},
                               {"ZEVDB", "db", 4},          {"MAN", "man", 5},
                               {"APPD", "app-defaults", 6}, {"CAT", "msg_cat", 7}};

std::string packageTree(int package) {
    return kSource + "/media/sample/package-src/FILE" + std::to_string(package);
}

enum Step { kStartUp, kIdentification, kScout, kPush, kRegistration, kGoodbye, kSteps };
const char* const kStepNames[kSteps] = {"start-up", "identification", "scout",
                                        "push",     "registration",   "goodbye"};

int quietStatus(const char*) {
    return 0;
}

bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The scratch tree: one tar archive of the trees of the packages an installation pushes, the
// debug log, targets.
struct Scratch {
    ScratchDir tmp{"/tmp", "whole-bench"};
    std::string archive;
    std::string log;
    bool ready = false;

    Scratch() {
        if (!tmp.made())
            return;
        archive = tmp.path() + "/sample-trees.tar";
        log = tmp.path() + "/debug.log";
        std::string command = "tar -cf " + q(archive);
        for (const Location& location : kLocations)
            command += " -C " + q(packageTree(location.package)) + " .";
        ready = sh(command) && isFile(kSample + "/install_bundle/bin/linux-x86_64/fpdrive");
        if (!ready)
            fprintf(stderr, "whole_bench: build the project first (the install bundle)\n");
    }

    // A fresh, empty directory.
    std::string fresh(const std::string& name) const { return tmp.fresh(name); }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

// The debug log, a file as in the program; each step reads what it added.
class LogReader {
public:
    explicit LogReader(const std::string& path) : path_(path) { openDebugLogAt(path.c_str()); }

    // The commands started since the last call, per host.
    std::map<std::string, int> commandsSince() {
        dbFile.flush();
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset_));
        std::map<std::string, int> commands;
        std::string line;
        const std::string marker = "executing following command #";
        while (std::getline(in, line)) {
            offset_ += line.size() + 1;
            if (line.compare(0, marker.size(), marker) != 0)
                continue;
            size_t on = line.find(" on ", marker.size());
            if (on != std::string::npos && line.back() == ':')
                ++commands[line.substr(on + 4, line.size() - on - 5)];
        }
        return commands;
    }

private:
    std::string path_;
    size_t offset_ = 0;
};

struct Figures {
    bool ok = false;
    std::string failedStep;
    double seconds[kSteps] = {};
    std::map<std::string, int> commands[kSteps];

    double total() const {
        double sum = 0;
        for (double s : seconds)
            sum += s;
        return sum;
    }
};

// What is missing from dir of the package tree tree: "" when every file of the tree is in dir
// with its bytes.
std::string treeFault(const std::string& tree, const std::string& dir) {
    return treeContentFault(tree, dir);
}

// What is missing of the files of the packages an installation pushes: each package's files
// below root in the package's location, or all of them in root itself (a baseline's unpack).
std::string packagesFault(const std::string& root, bool inTheirLocations) {
    for (const Location& location : kLocations) {
        std::string dir = inTheirLocations ? root + "/" + location.dir : root;
        std::string fault = treeFault(packageTree(location.package), dir);
        if (!fault.empty())
            return fault;
    }
    return "";
}

// What is wrong with the installation into root: "" when every package is in its location and
// the registry was written.
std::string installationFault(const std::string& root) {
    std::string fault = packagesFault(root, true);
    if (fault.empty() && !isFile(root + "/db/registry"))
        fault = root + "/db/registry is missing";
    return fault;
}

std::string baselineFault(const std::string& dir) {
    return packagesFault(dir, false);
}

// Whether the run into dir left what it should (fault says what is wrong, on standard error
// when something is).
bool checked(const RunFault& fault, const std::string& dir) {
    std::string wrong = fault(dir);
    if (!wrong.empty())
        fprintf(stderr, "whole_bench: %s\n", wrong.c_str());
    return wrong.empty();
}

// Marks the installation into root failed at its check when it did not leave what it should.
void checkInstallation(Figures& f, const std::string& root) {
    if (f.ok && !checked(installationFault, root)) {
        f.ok = false;
        f.failedStep = "its check";
    }
}

// The dialog's vector for a server and a target root (title first).
std::vector<std::string> dialogVector(const std::string& server, const std::string& root) {
    std::vector<std::string> v = {"Kestal Server Install", "ZEV_NAME=" + server,
                                  "RN=kestal-region",      "Port=94",
                                  "IP=bench-install-key",  "CreatePaths=1"};
    for (const Location& location : kLocations)
        v.push_back(std::string(location.type) + "=" + root + "/" + location.dir);
    return v;
}

// The scout step's seconds of every installation to a server that this process made, in order
// from the process's first, by server.
std::vector<double>& scoutsOfThisProcess(const std::string& server) {
    static std::map<std::string, std::vector<double>> scouts;
    return scouts[server];
}

// The state a fresh process starts with, as far as start-up reads it.
void freshProcessState() {
    argInfo.config = Configuration();
    argInfo.platformIndex = OperationInfo();
    argInfo.host = "";
    argInfo.hosts = Array<Str>();
    argInfo.rootPassword = "";
    argInfo.installPassword = "";
    InstallType::data = Array<InstallTypeData>();
    installedLocations = Array<InstalledLocation>();
}

// One whole installation to server into root, step by step, with its debug log in logPath;
// what it left is not checked here.
Figures install(const std::string& server, const std::string& root, const std::string& logPath) {
    Figures f;
    freshProcessState();
    LogReader log(logPath);
    ArgVector startup({"svrinst_gui", "-Z", kSource + "/config/linux.cfg", "-Z",
                       kSample + "/KRX.cfg", "-c", kSample});
    ArgVector dialog(dialogVector(server, root));
    std::ostringstream plan;

    const std::function<bool()> steps[kSteps] = {
        [&] {
            int count = 0;
            return prepareServerInstall(startup.count(), startup.argv(), &count) != nullptr;
        },
        [&] {
            zevGetArgs(dialog.count(), dialog.argv());
            Array<Str> refusals = refusedOutsideValues();
            for (int i = 0; i < refusals.length(); ++i)
                fprintf(stderr, "whole_bench: %s\n", refusals[i].chars());
            if (!refusals.empty())
                return false;
            zevBuildHost();
            return hostGroups.getHost(argInfo.host) != nullptr;
        },
        [&] {
            hostGroups.figureOutWhatToDo();
            hostFailures.logReasons(plan);
            hostGroups.tellToDo(plan);
            return hostFailures.failures.length() == 0;
        },
        [&] { return hostGroups.doToDo() == 1; },
        [&] { return registerInstallation() == 1; },
        [&] {
            gui_zev_goodbye();
            return hostGroups.entries.length() == 0;
        },
    };
    f.ok = true;
    for (int s = 0; s < kSteps; ++s) {
        auto start = std::chrono::steady_clock::now();
        bool done = steps[s]();
        f.seconds[s] = secondsBetween(start, std::chrono::steady_clock::now());
        f.commands[s] = log.commandsSince();
        if (!done && f.ok) {
            std::ostringstream failures;
            hostFailures.logReasons(failures);
            fprintf(stderr, "whole_bench: %s failed:%s\n", kStepNames[s], failures.str().c_str());
            f.ok = false;
            f.failedStep = kStepNames[s];
            if (s < kGoodbye) { // leave the run clean for the next round
                gui_zev_goodbye();
                break;
            }
        }
    }
    dbFile.discard();
    if (f.ok)
        scoutsOfThisProcess(server).push_back(f.seconds[kScout]);
    return f;
}

Baseline localTar(TarWork work) {
    return ::localTar(scratch().archive, work);
}

Baseline rshTar(TarWork work) {
    return ::rshTar(testHostName(), scratch().archive, work);
}

// The exit status of the fresh process when the installation failed.
const int kFreshInstallationFailed = 3;

// The path of this program.
std::string ownPath() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("whole_bench");
}

// One whole installation in a fresh process: this program run with --fresh-installation; the
// seconds from its start to its exit, or -1 when it failed or did not leave what it should.
double freshInstallation(const std::string& server, const std::string& root) {
    static const std::string self = ownPath();
    std::string command =
        q(self) + " --fresh-installation " + q(server) + " " + q(root) + " " + q(scratch().log);
    auto start = std::chrono::steady_clock::now();
    int status = system(command.c_str());
    double seconds = secondsBetween(start, std::chrono::steady_clock::now());
    if (status != 0 || !checked(installationFault, root))
        return -1;
    return seconds;
}

// The programs that one whole installation in a fresh process starts: the successful execve
// calls of its process tree (its own start included), as strace counts them, in a run of its
// own that is not timed (tracing slows every process down). LeakSanitizer cannot stop a
// traced process, so the traced run goes without it. -1 when strace is missing or the run
// failed.
int programsOfAFreshInstallation(const std::string& server, const std::string& root) {
    const std::string trace = scratch().tmp.path() + "/execve.trace";
    std::string command =
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -qq -e "
        "trace=execve -o " +
        q(trace) + " " + q(ownPath()) + " --fresh-installation " + q(server) + " " + q(root) + " " +
        q(scratch().log) + " 2>/dev/null";
    if (!sh(command) || !checked(installationFault, root))
        return -1;
    std::ifstream in(trace);
    int programs = 0;
    const std::string done = "= 0";
    for (std::string line; std::getline(in, line);) {
        if (line.find("execve") != std::string::npos && line.size() >= done.size() &&
            line.compare(line.size() - done.size(), done.size(), done) == 0)
            ++programs;
    }
    return programs;
}

void runInstallations(benchmark::State& state, const std::string& server) {
    if (!scratch().ready) {
        state.SkipWithError("no scratch tree");
        return;
    }
    Figures sum;
    int rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string root = scratch().fresh("install");
        state.ResumeTiming();
        Figures f = install(server, root, scratch().log);
        state.PauseTiming();
        checkInstallation(f, root);
        state.ResumeTiming();
        if (!f.ok) {
            state.SkipWithError(("the installation failed at " + f.failedStep).c_str());
            return;
        }
        for (int s = 0; s < kSteps; ++s)
            sum.seconds[s] += f.seconds[s];
        ++rounds;
    }
    for (int s = 0; s < kSteps; ++s)
        state.counters[std::string(kStepNames[s]) + "_s"] = sum.seconds[s] / rounds;
}

void runBaseline(benchmark::State& state, const Baseline& command) {
    if (!scratch().ready) {
        state.SkipWithError("no scratch tree");
        return;
    }
    ::runBaseline(state, scratch().tmp, command, baselineFault);
}

void BM_WholeInstall_Local(benchmark::State& state) {
    runInstallations(state, stdString(localName()));
}

void BM_TarEnginesWork_Local(benchmark::State& state) {
    runBaseline(state, localTar(TarWork::EnginesWork));
}

void BM_TarRestoring_Local(benchmark::State& state) {
    runBaseline(state, localTar(TarWork::Restoring));
}

void BM_WholeInstall_Rsh(benchmark::State& state) {
    if (!skippedWithoutTestHosts(state))
        runInstallations(state, testHostName());
}

void BM_RshTarEnginesWork(benchmark::State& state) {
    if (!skippedWithoutTestHosts(state))
        runBaseline(state, rshTar(TarWork::EnginesWork));
}

void BM_RshTarRestoring(benchmark::State& state) {
    if (!skippedWithoutTestHosts(state))
        runBaseline(state, rshTar(TarWork::Restoring));
}

BENCHMARK(BM_WholeInstall_Local)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TarEnginesWork_Local)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TarRestoring_Local)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WholeInstall_Rsh)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RshTarEnginesWork)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RshTarRestoring)->Unit(benchmark::kMillisecond)->Iterations(5);

std::string commandText(const std::map<std::string, int>& commands) {
    if (commands.empty())
        return "-";
    std::string text;
    for (const auto& hostCount : commands)
        text +=
            (text.empty() ? "" : ", ") + hostCount.first + ": " + std::to_string(hostCount.second);
    return text;
}

int roundsWanted() {
    int rounds = 3;
    if (const char* text = getenv("WHOLE_BENCH_ROUNDS"))
        rounds = std::max(1, atoi(text));
    return rounds;
}

// The sides of a round: the installation (in this process or a fresh one) and the baselines.
enum Side { kInstallation, kTarEnginesWork, kTarRestoring, kSides };

// Runs the sides of round r in turn, the first changing from round to round: install() gives
// the installation's seconds (-1 when it failed or did not leave what it should). The
// baselines' seconds go into plain; false when a baseline failed.
bool oneRound(int r, const std::function<double(const std::string&)>& install,
              const Baseline& enginesWork, const Baseline& restoring,
              std::vector<double> plain[kSides]) {
    return inTurns(r, kSides, [&](int side) {
        if (side == kInstallation)
            return install(scratch().fresh("install")) >= 0;
        std::string dir = scratch().fresh("tar");
        std::string command = (side == kTarEnginesWork ? enginesWork : restoring)(dir);
        auto t0 = std::chrono::steady_clock::now();
        bool ok = sh(command);
        plain[side].push_back(secondsBetween(t0, std::chrono::steady_clock::now()));
        return ok && checked(baselineFault, dir);
    });
}

void printBaselines(double whole, std::vector<double> plain[kSides]) {
    double fair = median(plain[kTarEnginesWork]), restoring = median(plain[kTarRestoring]);
    printf("  %-22s %9.3f  the whole installation is %.1fx this\n", "tar -x, engine's work", fair,
           fair > 0 ? whole / fair : 0.0);
    printf("  %-22s %9.3f  the whole installation is %.1fx this\n", "tar -x", restoring,
           restoring > 0 ? whole / restoring : 0.0);
}

// Installations in this process and baseline runs taken in turns; prints the medians per
// step, the commands of each step per host (the same in every round), and the ratios to the
// baselines.
void interleaved(const char* what, const std::string& server, const Baseline& enginesWork,
                 const Baseline& restoring, double goal) {
    int rounds = roundsWanted();
    std::vector<double> steps[kSteps], totals, plain[kSides];
    Figures last;
    auto installHere = [&](const std::string& root) {
        last = install(server, root, scratch().log);
        checkInstallation(last, root);
        if (!last.ok)
            return -1.0;
        for (int s = 0; s < kSteps; ++s)
            steps[s].push_back(last.seconds[s]);
        totals.push_back(last.total());
        return last.total();
    };
    for (int r = 0; r < rounds; ++r) {
        if (!oneRound(r, installHere, enginesWork, restoring, plain)) {
            printf("%s: %s failed\n", what,
                   last.ok ? "tar -x" : ("the installation at " + last.failedStep).c_str());
            return;
        }
    }
    double total = median(totals);
    printf("\n%s in this process, medians of %d interleaved rounds (load average %s):\n", what,
           rounds, loadAverage().c_str());
    printf("  %-22s %9s  %s\n", "step", "seconds", "commands per host");
    for (int s = 0; s < kSteps; ++s)
        printf("  %-22s %9.3f  %s\n", kStepNames[s], median(steps[s]),
               commandText(last.commands[s]).c_str());
    printf("  %-22s %9.3f  (goal <= %.1f s)\n", "whole", total, goal);
    // Installations one after another in this process take as long as its first ones did: the
    // median scout of the first half of its installations to server (from the process's first,
    // the benchmark's own run included) against that of the last half.
    const std::vector<double>& scouts = scoutsOfThisProcess(server);
    size_t half = std::max<size_t>(1, scouts.size() / 2);
    double first = median({scouts.begin(), scouts.begin() + static_cast<long>(half)});
    double later = median({scouts.end() - static_cast<long>(half), scouts.end()});
    printf("  %-22s %8.2fx  (medians of the scouts of this process's first %zu and last %zu "
           "installations to this host: %.3f s, %.3f s)\n",
           "scout, last/first", later / first, half, half, first, later);
    printBaselines(total, plain);
}

// Whole installations each in a fresh process, as the program runs, and baseline runs taken
// in turns; prints the medians, and beside them the programs one such installation starts
// (programsOfAFreshInstallation, with its goal when programGoal is not 0).
void interleavedFresh(const char* what, const std::string& server, const Baseline& enginesWork,
                      const Baseline& restoring, double goal, int programGoal) {
    int rounds = roundsWanted();
    std::vector<double> processes, plain[kSides];
    auto installFresh = [&](const std::string& root) {
        double seconds = freshInstallation(server, root);
        if (seconds >= 0)
            processes.push_back(seconds);
        return seconds;
    };
    for (int r = 0; r < rounds; ++r) {
        if (!oneRound(r, installFresh, enginesWork, restoring, plain)) {
            printf("%s in a fresh process each: failed\n", what);
            return;
        }
    }
    double whole = median(processes);
    int programs = programsOfAFreshInstallation(server, scratch().fresh("install"));
    printf("\n%s in a fresh process each, medians of %d interleaved rounds (load average %s):\n",
           what, rounds, loadAverage().c_str());
    // Over rsh the target's own programs are started by its rshd, which is not traced.
    std::string counted = programs < 0 ? "programs not counted (strace)"
                                       : std::to_string(programs) + " programs started" +
                                             (programGoal > 0 ? "" : " on this machine");
    if (programs >= 0 && programGoal > 0)
        counted += " (goal <= " + std::to_string(programGoal) + ")";
    printf("  %-22s %9.3f  (goal <= %.1f s), %s\n", "whole process", whole, goal, counted.c_str());
    printBaselines(whole, plain);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--fresh-installation") {
        // One installation in this fresh process, for freshInstallation.
        set_status_callback(quietStatus);
        return install(argv[2], argv[3], argv[4]).ok ? 0 : kFreshInstallationFailed;
    }
    enterTestHosts(argc, argv);
    set_status_callback(quietStatus);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (scratch().ready) {
        std::string local = stdString(localName());
        interleaved("local installation", local, localTar(TarWork::EnginesWork),
                    localTar(TarWork::Restoring), 1.0);
        interleavedFresh("local installation", local, localTar(TarWork::EnginesWork),
                         localTar(TarWork::Restoring), 1.0, 120);
        if (testHostName()) {
            interleaved("installation to a test host", testHostName(), rshTar(TarWork::EnginesWork),
                        rshTar(TarWork::Restoring), 1.5);
            interleavedFresh("installation to a test host", testHostName(),
                             rshTar(TarWork::EnginesWork), rshTar(TarWork::Restoring), 1.5, 0);
        }
    }
    benchmark::Shutdown();
    return 0;
}
