// tests/install/HostileEnvironment.h: what root's environment may hold that changes what ls,
// getfacl, getent, id, df and tail print, or which program answers, and a run of a generated
// shell with it, under dash or under bash as /bin/sh.
//
// Each row adds variables to the environment of the shell: GNU's own (block sizes, quoting and
// time styles, POSIXLY_CORRECT, _POSIX2_VERSION, colours, COLUMNS, TZ, a UTF-8 locale,
// CDPATH), a PATH whose first directory is nobody's and holds a getfacl of its own (run with
// the system's getfacl hidden, as where it is not installed), functions that bash imports under
// the names of ls and getfacl, and options that bash takes from SHELLOPTS. A program of
// nobody's and every such function append a line to the canary file when they run.
#ifndef TESTS_INSTALL_HOSTILEENVIRONMENT_H
#define TESTS_INSTALL_HOSTILEENVIRONMENT_H

#include "../StartedSignals.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace hostile {

struct Row {
    std::string why;
    std::vector<std::string> assignments; // NAME=value, added to the environment
    bool withoutGetfacl = false;          // the system's getfacl is hidden
};

// What the fakes write into the canary when they run.
inline std::string fakeBody(const std::string& canary) {
    return "echo ran >> '" + canary +
           "'; printf 'user::rwx\\ngroup::r-x\\nmask::r-x\\nother::r-x\\n'";
}

// A shell script that makes fakes, nobody's directory with a getfacl of its own: it writes to
// canary when it runs and shows a list that grants nobody nothing.
inline std::string fakesScript(const std::string& fakes, const std::string& canary) {
    return "mkdir -m 755 '" + fakes + "' && printf '#!/bin/sh\\n%s\\n' \"" + fakeBody(canary) +
           "\" > '" + fakes + "/getfacl' && chmod 755 '" + fakes +
           "/getfacl' && chown -R nobody '" + fakes + "'\n";
}

// The rows, with fakes (see fakesScript) for the PATH and canary for bash's functions.
inline std::vector<Row> rows(const std::string& fakes, const std::string& canary) {
    const std::string function = "() { " + fakeBody(canary) + "; }";
    const std::string colours = "LS_COLORS=di=01;34:ln=01;36:or=40;31;01:*.x=01;32";
    std::vector<Row> table = {
        {"BLOCK_SIZE=1K", {"BLOCK_SIZE=1K"}},
        {"BLOCK_SIZE=1M", {"BLOCK_SIZE=1M"}},
        {"LS_BLOCK_SIZE=1024", {"LS_BLOCK_SIZE=1024"}},
        {"DF_BLOCK_SIZE=1M", {"DF_BLOCK_SIZE=1M"}},
        {"QUOTING_STYLE=escape", {"QUOTING_STYLE=escape"}},
        {"QUOTING_STYLE=c", {"QUOTING_STYLE=c"}},
        {"TIME_STYLE=+%s", {"TIME_STYLE=+%s"}},
        {"TIME_STYLE=full-iso", {"TIME_STYLE=full-iso"}},
        {"POSIXLY_CORRECT=1", {"POSIXLY_CORRECT=1"}},
        {"_POSIX2_VERSION=200112", {"_POSIX2_VERSION=200112"}},
        {"LS_COLORS with CLICOLOR_FORCE", {colours, "CLICOLOR_FORCE=1"}},
        {"COLUMNS=20", {"COLUMNS=20"}},
        {"TZ", {"TZ=XYZ-13:45"}},
        {"LANG", {"LANG=C.UTF-8"}},
        {"LC_ALL", {"LC_ALL=C.UTF-8"}},
        {"LC_*",
         {"LC_CTYPE=C.UTF-8", "LC_COLLATE=C.UTF-8", "LC_TIME=C.UTF-8", "LC_NUMERIC=C.UTF-8",
          "LC_MESSAGES=C.UTF-8"}},
        {"CDPATH", {"CDPATH=/tmp:/"}},
        {"nobody's directory first on PATH, no getfacl of the system's",
         {"PATH=" + fakes + ":/usr/bin:/bin"},
         true},
        {"bash's functions ls and getfacl",
         {"BASH_FUNC_ls%%=" + function, "BASH_FUNC_getfacl%%=" + function}},
        {"SHELLOPTS", {"SHELLOPTS=allexport:errexit:nounset"}},
    };
    Row all{"all of them", {}, true};
    for (const Row& row : table)
        all.assignments.insert(all.assignments.end(), row.assignments.begin(),
                               row.assignments.end());
    table.push_back(all);
    return table;
}

// What a run needs and this machine lacks: "" when nothing.
inline std::string missing() {
    std::string why = startedsignals::bashAsShMissing();
    if (why.empty() && access("/usr/lib/locale/C.utf8", F_OK) != 0)
        why = "the C.UTF-8 locale";
    return why;
}

struct Run {
    std::string out;
    int status = -1;
};

// In the child: a private mount namespace, with bash as /bin/sh when asked, getfacl hidden
// from /bin and /usr/bin (an empty device where it was, which no shell runs), and a fresh 1 MB
// memory file system on each of smallFilesystems. Returns what failed, or "".
inline std::string privateMounts(bool bash, bool withoutGetfacl,
                                 const std::vector<std::string>& smallFilesystems) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
        return std::string("private mounts: ") + std::strerror(errno);
    if (bash && mount("/bin/bash", "/bin/sh", nullptr, MS_BIND, nullptr) != 0)
        return std::string("bash on /bin/sh: ") + std::strerror(errno);
    for (const char* getfacl : {"/bin/getfacl", "/usr/bin/getfacl"}) {
        if (withoutGetfacl && access(getfacl, F_OK) == 0 &&
            mount("/dev/null", getfacl, nullptr, MS_BIND, nullptr) != 0)
            return std::string("hiding getfacl: ") + std::strerror(errno);
    }
    for (const std::string& dir : smallFilesystems) {
        if (mount("svrinst-small", dir.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0)
            return "a memory file system on " + dir + ": " + std::strerror(errno);
    }
    return "";
}

// Runs `/bin/sh -c script` (dash, or bash) in a child process with the row's assignments added
// to this process's environment, standard input from /dev/null: its standard output and exit
// status (2 and the reason on standard error when the mounts fail).
inline Run run(const std::string& script, const Row& row, bool bash,
               const std::vector<std::string>& smallFilesystems = {}) {
    Run result;
    int out[2];
    if (pipe(out) != 0)
        return result;
    pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        dup2(out[1], 1);
        close(out[1]);
        std::string failed = privateMounts(bash, row.withoutGetfacl, smallFilesystems);
        if (!failed.empty()) {
            std::fprintf(stderr, "%s\n", failed.c_str());
            _exit(2);
        }
        for (const std::string& assignment : row.assignments) {
            size_t equals = assignment.find('=');
            setenv(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str(), 1);
        }
        if (!freopen("/dev/null", "r", stdin))
            _exit(2);
        execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char chunk[4096];
    for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;)
        result.out.append(chunk, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

} // namespace hostile

// Skips the test when this machine cannot run the hostile environments, or fails it under
// CI=true.
#define HOSTILE_REQUIRE() REQUIRE_PREREQUISITE(hostile::missing())

#endif
