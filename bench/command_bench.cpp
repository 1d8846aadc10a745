// bench/command_bench.cpp: the cost of running a command through commandOnHost against the
// plainest way to run the same command: popen of the same "sh -c" locally, the C library's
// rcmd(3) over the remote shell service and its rexec(3) over the remote execution service
// (with the root password), each called in this process as the engine makes its own
// connections. Prints the ratios; the goal is within 1.2x of each. The rexec command is
// measured once, interleaved, with the parts of its time beyond rexec(3) (the stop watcher's
// shell on the host and the engine's own client), which add up to it.
//
// Run as root on a machine with the test-host packages, the benchmark re-runs itself inside a
// testhosts namespace and measures rsh and rexec too; otherwise only the local pair runs.
#include "bench/RatioReporter.h"
#include "bench/ShellCommand.h"
#include "bench/TestHostsBench.h"
#include "bench/TurnFigures.h"
#include "install/Args.h"
#include "install/CommandExecution.h"
#include "install/CommandStarter.h"
#include "install/CommandStarterStop.h"
#include "install/Configuration.h"
#include "install/HostIdentity.h"
#include "install/RemoteStop.h"
#include "install/ShellWord.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const int kLocalCommands = 200;
const int kRemoteCommands = 50;

const char* const kConfig = "generic defaultPath\n"
                            "PATH=\"/bin:/usr/bin:/usr/ucb:$PATH\"; umask 022\n"
                            "%%\n";

const char* remoteHost() {
    const char* hosts = getenv("TESTHOSTS_HOSTS");
    return hosts && *hosts ? "127.0.0.2" : nullptr;
}

std::string readAll(FILE* stream) {
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, stream)) > 0)
        text.append(buffer, n);
    return text;
}

// The test hosts' root password, which the remote execution service asks for.
const char* rootPassword() {
    const char* password = getenv("TESTHOSTS_PASSWORD");
    return password ? password : "";
}

bool engineOnce(const char* host, const Str& wrapped, AccessMethod access = ACCESS_TRUSTED_HOST) {
    Str output, error;
    const char* password = access == ACCESS_ROOT_PASSWORD ? rootPassword() : "";
    commandOnHost(host, wrapped, access, password, "", output, error, InstallHost::INPUT_STRING);
    return output == "hello\n";
}

// Reads a command's output from fd until its end and closes fd and secondary (its standard
// error, when it has a connection of its own); true when the output says hello. For a watched
// command (remoteExecCommand) the watcher is let go once the output has ended, and the
// standard error read to its end, as the engine does.
bool saysHello(int fd, int secondary, bool watched = false) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    if (watched && releaseRemoteWatcher(secondary) == 0) {
        while (read(secondary, buffer, sizeof buffer) > 0) {
        }
    }
    close(fd);
    if (secondary >= 0)
        close(secondary);
    return text.find("hello") != std::string::npos;
}

// One command through rexec(3), its standard error on a connection of its own as the engine
// has it; true when its output says hello. watched as for saysHello.
bool rexecOnce(const char* host, const char* command, bool watched = false) {
    static const int port = getservbyname("exec", "tcp")->s_port; // network byte order
    char* name = const_cast<char*>(host);
    int secondary = -1;
    int fd = rexec(&name, port, "root", rootPassword(), command, &secondary);
    return fd >= 0 && saysHello(fd, secondary, watched);
}

// One command through rcmd(3) as root, its standard error on a connection of its own as the
// engine has it; true when its output says hello.
bool rcmdOnce(const char* host, const char* command) {
    static const int port = getservbyname("shell", "tcp")->s_port; // network byte order
    char* name = const_cast<char*>(host);
    int secondary = -1;
    int fd = rcmd(&name, static_cast<unsigned short>(port), "root", "root", command, &secondary);
    return fd >= 0 && saysHello(fd, secondary);
}

bool popenOnce(const char* command) {
    FILE* p = popen(command, "r");
    std::string text = readAll(p);
    pclose(p);
    return text.find("hello") != std::string::npos;
}

const char* localHost() {
    static char name[256] = {0};
    if (!name[0])
        gethostname(name, sizeof name - 1);
    return name;
}

// Median seconds per command of the engine and of its baseline (locally a command line for
// popen, on a host the command for rcmd(3)), measured alternately (the side that goes first
// changing from command to command) so that the load of a shared machine falls on both alike.
// Returns engine / baseline, or 0.
double interleavedRatio(const char* host, const char* baseline, int commands) {
    argInfo.config = Configuration(kConfig);
    Str wrapped = genericRemoteWrapper("echo hello");
    std::vector<double> seconds[2]; // the engine's, the baseline's
    auto once = [&](int side) {
        auto start = std::chrono::steady_clock::now();
        bool ok = side == 0       ? engineOnce(host, wrapped)
                  : isLocal(host) ? popenOnce(baseline)
                                  : rcmdOnce(host, baseline);
        seconds[side].push_back(secondsBetween(start, std::chrono::steady_clock::now()));
        return ok;
    };
    for (int i = 0; i < commands; ++i)
        if (!inTurns(i, 2, once))
            return 0;
    return median(seconds[0]) / median(seconds[1]);
}

// The rexec command's cost, medians of commands per side taken in turns: the engine's whole
// command against rexec(3) of the plain command; and where the time beyond rexec(3)'s goes: the
// stop watcher's shell on the host (rexec(3) of the engine's remote text, remoteExecCommand,
// its watcher let go as the engine does, against the plain command), and the engine's client
// (the whole command against rexec(3) of that remote text). The parts add up to the whole in
// milliseconds, and their ratios multiply to its ratio.
// The watcher's shell forks five processes that rexec(3)'s shell does not, one of them cat: the
// command's standard error goes through a pipe that cat copies, so that the shell lasts, and a
// stop reaches the command, for as long as anything of it holds that error; the command runs in
// a subshell of its own from a pipeline's first process, and its status comes back through a
// command substitution.
void printRexecShares(const char* host, int commands) {
    argInfo.config = Configuration(kConfig);
    Str wrapped = genericRemoteWrapper("echo hello");
    std::string plain = stdString(remoteShellCommand(wrapped));
    std::string watched = stdString(remoteExecCommand(wrapped));
    enum { kEngine, kWatched, kPlain, kSides };
    std::vector<double> seconds[kSides];
    auto once = [&](int side) {
        auto start = std::chrono::steady_clock::now();
        bool ok = side == kEngine    ? engineOnce(host, wrapped, ACCESS_ROOT_PASSWORD)
                  : side == kWatched ? rexecOnce(host, watched.c_str(), true)
                                     : rexecOnce(host, plain.c_str());
        seconds[side].push_back(secondsBetween(start, std::chrono::steady_clock::now()));
        return ok;
    };
    for (int i = 0; i < commands; ++i) {
        if (!inTurns(i, kSides, once)) {
            printf("remote execution, interleaved: a command failed\n");
            return;
        }
    }
    double engine = median(seconds[kEngine]), shell = median(seconds[kWatched]),
           bare = median(seconds[kPlain]);
    printf("remote execution, interleaved medians of %d: %.3fx (goal <= 1.2x; load average "
           "%s):\n",
           commands, engine / bare, loadAverage().c_str());
    printf("  %-42s %8.1f ms\n", "rexec(3) of the plain command", bare * 1000);
    printf("  %-42s %+8.1f ms  %.3fx\n", "+ the stop watcher's shell on the host",
           (shell - bare) * 1000, shell / bare);
    printf("  %-42s %+8.1f ms  %.3fx\n", "+ the engine's client (start, pump, log)",
           (engine - shell) * 1000, engine / shell);
    printf("  %-42s %8.1f ms  %.3fx\n", "= commandOnHost", engine * 1000, engine / bare);
}

void runThroughEngine(benchmark::State& state, const char* host, int commands) {
    argInfo.config = Configuration(kConfig);
    Str wrapped = genericRemoteWrapper("echo hello");
    for (auto _ : state) {
        for (int i = 0; i < commands; ++i) {
            if (!engineOnce(host, wrapped))
                state.SkipWithError("unexpected output");
        }
    }
}

void BM_CommandOnHost_Local(benchmark::State& state) {
    runThroughEngine(state, localHost(), kLocalCommands);
}

void BM_Popen_Local(benchmark::State& state) {
    argInfo.config = Configuration(kConfig);
    Str wrapped = genericRemoteWrapper("echo hello");
    for (auto _ : state) {
        for (int i = 0; i < kLocalCommands; ++i) {
            if (!popenOnce(wrapped.chars()))
                state.SkipWithError("unexpected output");
        }
    }
}

void BM_CommandOnHost_Rsh(benchmark::State& state) {
    if (!remoteHost()) {
        state.SkipWithError("no test hosts");
        return;
    }
    runThroughEngine(state, remoteHost(), kRemoteCommands);
}

void BM_RcmdCall(benchmark::State& state) {
    if (!remoteHost()) {
        state.SkipWithError("no test hosts");
        return;
    }
    argInfo.config = Configuration(kConfig);
    std::string command = stdString(remoteShellCommand(genericRemoteWrapper("echo hello")));
    for (auto _ : state) {
        for (int i = 0; i < kRemoteCommands; ++i) {
            if (!rcmdOnce(remoteHost(), command.c_str()))
                state.SkipWithError("unexpected output");
        }
    }
}

BENCHMARK(BM_CommandOnHost_Local)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Popen_Local)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// One pass each: every rsh command takes two reserved ports (512 to 1023), which stay in
// TIME_WAIT for a minute, so a longer run would measure port exhaustion.
BENCHMARK(BM_CommandOnHost_Rsh)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RcmdCall)->Unit(benchmark::kMillisecond)->Iterations(1);

// Names as the reporter sees them: the benchmark's name with its settings appended.
const char* const kEngineLocal = "BM_CommandOnHost_Local/min_time:1.000";
const char* const kPopenLocal = "BM_Popen_Local/min_time:1.000";
const char* const kEngineRsh = "BM_CommandOnHost_Rsh/iterations:1";
const char* const kRcmdCall = "BM_RcmdCall/iterations:1";

void printRatio(const RatioReporter& reporter, const char* what, const char* measured,
                const char* baseline) {
    double m = reporter.time(measured), b = reporter.time(baseline);
    if (m <= 0 || b <= 0) {
        printf("%s: not measured\n", what);
        return;
    }
    printf("%s: %.3fx (%s / %s; goal <= 1.2x)\n", what, m / b, measured, baseline);
}

} // namespace

int main(int argc, char** argv) {
    enterTestHosts(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "local, whole runs: commandOnHost against popen", kEngineLocal,
               kPopenLocal);
    printRatio(reporter, "remote shell, whole runs: commandOnHost against rcmd(3)", kEngineRsh,
               kRcmdCall);

    argInfo.config = Configuration(kConfig);
    Str wrapped = genericRemoteWrapper("echo hello");
    printf("local, interleaved medians of %d: %.3fx (goal <= 1.2x)\n", kLocalCommands,
           interleavedRatio(localHost(), wrapped.chars(), kLocalCommands));
    if (remoteHost()) {
        std::string command = stdString(remoteShellCommand(wrapped));
        printf("remote shell, interleaved medians of %d: %.3fx (goal <= 1.2x)\n", kRemoteCommands,
               interleavedRatio(remoteHost(), command.c_str(), kRemoteCommands));
        printRexecShares(remoteHost(), kRemoteCommands);
    }
    benchmark::Shutdown();
    return 0;
}
