// StartedSignals.h: for the tests of the signals that a started program begins with: the mask
// and the ignored signals as /proc/<pid>/status shows them, and bash in the place of /bin/sh.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace startedsignals {

/// A command whose program prints its own signal mask and ignored signals.
inline const char kReport[] = "grep -E '^Sig(Blk|Ign):' /proc/self/status";

/// The lines of text that kReport prints, in their order, without the rest. The C library's
/// posix_spawn (and so popen) starts every program with the library's own two signals (32 and
/// 33, below SIGRTMIN) ignored, which no program built on that library can use: they are left
/// out.
inline std::string reportLines(const std::string& text) {
    const unsigned long long libraryOwn = (1ull << (32 - 1)) | (1ull << (33 - 1));
    std::istringstream in(text);
    std::string lines, line;
    while (std::getline(in, line)) {
        if (line.rfind("SigBlk:", 0) != 0 && line.rfind("SigIgn:", 0) != 0)
            continue;
        unsigned long long set = std::stoull(line.substr(7), nullptr, 16) & ~libraryOwn;
        char value[32];
        std::snprintf(value, sizeof value, "%016llx", set);
        lines += line.substr(0, 7) + " " + value + "\n";
    }
    return lines;
}

/// What kReport prints for the calling process itself.
inline std::string ownReport() {
    std::ifstream status("/proc/self/status");
    std::stringstream text;
    text << status.rdbuf();
    return reportLines(text.str());
}

/// What bashAsSh needs and is missing, or "".
inline std::string bashAsShMissing() {
    if (geteuid() != 0)
        return "root, for a private mount namespace";
    if (access("/bin/bash", X_OK) != 0)
        return "/bin/bash";
    return "";
}

/// In a child process of the test only: a private mount namespace in which /bin/sh is bash,
/// which keeps the signal mask it is started with and hands it on to what it starts (dash
/// clears it). Returns what failed, or "".
inline std::string bashAsSh() {
    if (unshare(CLONE_NEWNS) != 0)
        return std::string("unshare: ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("private mounts: ") + std::strerror(errno);
    if (mount("/bin/bash", "/bin/sh", nullptr, MS_BIND, nullptr) != 0)
        return std::string("bash on /bin/sh: ") + std::strerror(errno);
    return "";
}

/// Gives the calling process (a child of the test) what it may have been started with: SIGUSR1
/// blocked and SIGUSR2 ignored. The programs it starts are to begin with the same.
inline void startedWithSignalsSet() {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    signal(SIGUSR2, SIG_IGN);
}

/// In a child process of the test only: bashAsSh, then startedWithSignalsSet. Ends the process
/// with status 2 when bash cannot take the place of /bin/sh.
inline void startedWithBashAsSh() {
    std::string failed = bashAsSh();
    if (!failed.empty()) {
        std::fprintf(stderr, "%s\n", failed.c_str());
        _exit(2);
    }
    startedWithSignalsSet();
}

} // namespace startedsignals
