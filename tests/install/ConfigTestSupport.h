// ConfigTestSupport.h: helpers of the configuration, install-type and probe tests.
//
// LogCapture (LogCapture.h) captures the debug log for its lifetime; TempTree is a private
// directory that is removed with everything in it; runShell runs a script under the real /bin/sh.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "LogCapture.h"

class TempTree {
public:
    TempTree() {
        char pattern[] = "/tmp/svrinst-config-test.XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made ? made : "";
    }
    ~TempTree() {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

struct ShellRun {
    std::string out;
    int status = -1;
};

// Runs script with /bin/sh, its standard input from inputFile (or /dev/null when empty);
// standard output is captured, standard error goes to the test's own.
inline ShellRun runShell(const std::string& script, const std::string& inputFile = "") {
    ShellRun run;
    char scriptPath[] = "/tmp/svrinst-config-script.XXXXXX";
    int fd = mkstemp(scriptPath);
    if (fd < 0)
        return run;
    FILE* f = fdopen(fd, "w");
    fputs(script.c_str(), f);
    fclose(f);
    std::string command = std::string("/bin/sh ") + scriptPath + " < " +
                          (inputFile.empty() ? std::string("/dev/null") : inputFile);
    FILE* p = popen(command.c_str(), "r");
    if (p) {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, p)) > 0)
            run.out.append(chunk, n);
        int status = pclose(p);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::remove(scriptPath);
    return run;
}
