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
        return r;
    }();
    return s;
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
