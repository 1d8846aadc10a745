// tests/install/TestHosts.h: real rshd and rexecd test hosts for the remote tests.
//
// A test executable that needs remote hosts defines its main with TESTHOSTS_MAIN(). Run
// normally, that main re-executes the test binary through scripts/testhosts, which starts the
// hosts in a fresh network namespace, runs the binary inside it and tears everything down; the
// binary then finds the hosts in the TESTHOSTS_* variables. Listing the tests
// (--gtest_list_tests) starts no hosts. When the machine cannot run test hosts (not root, a
// missing package), the remote tests skip with the reason, except under CI=true, where the
// binary fails instead.
//
// Each test that needs the hosts starts with TESTHOSTS_REQUIRE().
//
// Every host has a private directory (Settings::privateDir) that neither this machine nor any
// other host sees; the rest of the file system is shared. onHost, copyToHost and readOnHost
// reach a host's files through rsh, the way the installer does, for tests that must not pass
// by finding the bytes on this machine's disk.
#ifndef TESTS_INSTALL_TESTHOSTS_H
#define TESTS_INSTALL_TESTHOSTS_H

#include "install/ShellWord.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "TestHostsRerun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace testhosts {

struct Settings {
    bool available = false;
    std::string unavailable; // why not, when not available
    std::string ns;
    std::string password;           // root password that rexecd accepts
    std::vector<std::string> hosts; // 127.0.0.2 ...
    std::vector<std::string> names; // hosta ...
    std::string privateDir;         // each host's own directory, "" with older scripts
};

using ::inCI;

inline std::vector<std::string> words(const char* text) {
    std::vector<std::string> list;
    std::istringstream in(text ? text : "");
    std::string w;
    while (in >> w)
        list.push_back(w);
    return list;
}

inline const Settings& settings() {
    static Settings s = [] {
        Settings r;
        const char* ns = getenv("TESTHOSTS_NS");
        if (!ns) {
            const char* why = getenv("TESTHOSTS_UNAVAILABLE");
            r.unavailable = why ? why : "not started through TESTHOSTS_MAIN";
            return r;
        }
        r.available = true;
        r.ns = ns;
        r.password = getenv("TESTHOSTS_PASSWORD") ? getenv("TESTHOSTS_PASSWORD") : "";
        r.hosts = words(getenv("TESTHOSTS_HOSTS"));
        r.names = words(getenv("TESTHOSTS_NAMES"));
        r.privateDir = getenv("TESTHOSTS_PRIVATE") ? getenv("TESTHOSTS_PRIVATE") : "";
        return r;
    }();
    return s;
}

// What a command run on a test host printed, and whether it ended with status 0.
struct HostRun {
    std::string out;
    bool ok = false;
};

// The rsh client (Debian may point "rsh" at another program).
inline std::string rshClient() {
    return access("/usr/bin/netkit-rsh", X_OK) == 0 ? "/usr/bin/netkit-rsh" : "rsh";
}

// Runs a local shell pipeline whose last part is `rsh host command`; the command's status is
// known from a last line that it prints only after succeeding.
inline HostRun rshPipeline(const std::string& before, const std::string& host,
                           const std::string& command) {
    static const std::string kDone = "TESTHOSTS_COMMAND_OK";
    std::string remote = "(" + command + ") && echo " + kDone;
    std::string local = before + rshClient() + " -l root " +
                        std::string(shellQuote(host.c_str()).chars()) + " " +
                        std::string(shellQuote(remote.c_str()).chars());
    HostRun run;
    FILE* p = popen(local.c_str(), "r");
    if (!p)
        return run;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        run.out.append(buf, n);
    pclose(p);
    std::string tail = kDone + "\n";
    if (run.out.size() >= tail.size() &&
        run.out.compare(run.out.size() - tail.size(), tail.size(), tail) == 0) {
        run.out.resize(run.out.size() - tail.size());
        run.ok = true;
    }
    return run;
}

// Runs a shell command on a test host (its name or address), with no input.
inline HostRun onHost(const std::string& host, const std::string& command) {
    return rshPipeline("</dev/null ", host, command);
}

// Copies the contents of a local directory into a directory on host, made as needed.
inline bool copyToHost(const std::string& host, const std::string& localDir,
                       const std::string& remoteDir) {
    std::string dir(shellQuote(remoteDir.c_str()).chars());
    return rshPipeline("tar -C " + std::string(shellQuote(localDir.c_str()).chars()) +
                           " -cf - . | ",
                       host, "mkdir -p " + dir + " && tar -C " + dir + " -xf -")
        .ok;
}

// The contents of a file on host; ok is false when it is not a readable regular file.
inline HostRun readOnHost(const std::string& host, const std::string& path) {
    std::string file(shellQuote(path.c_str()).chars());
    return onHost(host, "test -f " + file + " && cat " + file);
}

inline int runMain(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            listing = true;
    }
    if (!getenv("TESTHOSTS_NS") && !listing) {
        std::string missing = missingPrerequisites();
        if (missing.empty()) {
            rerunInTestHosts(argc, argv);
            missing = "cannot re-execute the test through scripts/testhosts";
        }
        if (inCI()) {
            fprintf(stderr, "test hosts are required in CI but unavailable: %s\n", missing.c_str());
            return 1;
        }
        setenv("TESTHOSTS_UNAVAILABLE", missing.c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace testhosts

#define TESTHOSTS_MAIN()                                                                           \
    int main(int argc, char** argv) {                                                              \
        return testhosts::runMain(argc, argv);                                                     \
    }

// Skips the test when no test hosts run, or fails it under CI=true.
#define TESTHOSTS_REQUIRE()                                                                        \
    do {                                                                                           \
        if (!testhosts::settings().available) {                                                    \
            if (testhosts::inCI()) {                                                               \
                FAIL() << "test hosts unavailable in CI: " << testhosts::settings().unavailable;   \
            }                                                                                      \
            GTEST_SKIP() << "test hosts unavailable: " << testhosts::settings().unavailable;       \
        }                                                                                          \
    } while (0)

#endif
