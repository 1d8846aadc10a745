// tests/install/TestHostsRerun.h: running this very program again inside a fresh set of test
// hosts (scripts/testhosts run), for the remote tests and the command benchmark. Needs
// SVRINST_SOURCE_DIR; free of GoogleTest so that benchmarks can use it too.
#ifndef TESTS_INSTALL_TESTHOSTSRERUN_H
#define TESTS_INSTALL_TESTHOSTSRERUN_H

#include "install/ShellWord.h"

#include <climits>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace testhosts {

inline std::string script() {
    return std::string(SVRINST_SOURCE_DIR) + "/scripts/testhosts";
}

// What the machine lacks for test hosts, ';'-separated; empty when nothing.
inline std::string missingPrerequisites() {
    Str command = Str("/bin/sh ") + shellQuote(script().c_str()) + " check 2>&1";
    FILE* p = popen(command.chars(), "r");
    if (!p)
        return "cannot run scripts/testhosts";
    std::string text;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    int status = pclose(p);
    if (status != 0 && text.empty())
        text = "scripts/testhosts check failed";
    for (char& c : text) {
        if (c == '\n')
            c = ';';
    }
    return status == 0 ? std::string() : text;
}

// Replaces this process by itself, with the same arguments, run inside new test hosts.
// Returns only when that could not be done.
inline void rerunInTestHosts(int argc, char** argv) {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return;
    self[n] = '\0';
    std::string path = script();
    std::vector<char*> args = {const_cast<char*>("/bin/sh"), &path[0], const_cast<char*>("run"),
                               const_cast<char*>("--"), self};
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    fflush(nullptr);
    execv("/bin/sh", args.data());
}

} // namespace testhosts

#endif
