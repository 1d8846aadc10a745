// tests/install/ProcessTable.h: looking for processes by their command line, to tell that a
// command stopped with all it started.
#pragma once

#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// Whether a live process of this machine (a zombie has no command line) has text in its
// command line. The test hosts' commands run on this machine too.
inline bool anyProcessMentions(const std::string& text) {
    DIR* proc = opendir("/proc");
    bool found = false;
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        if (!isdigit(static_cast<unsigned char>(entry->d_name[0])))
            continue;
        // A process may end while it is looked at: then its file reads nothing.
        int fd = open((std::string("/proc/") + entry->d_name + "/cmdline").c_str(),
                      O_RDONLY | O_CLOEXEC);
        std::string line;
        char buffer[4096];
        ssize_t n;
        while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0)
            line.append(buffer, static_cast<size_t>(n));
        if (fd >= 0)
            close(fd);
        if (line.find(text) != std::string::npos) {
            found = true;
            break;
        }
    }
    if (proc)
        closedir(proc);
    return found;
}

// Waits until no live process mentions text (the test's watchdog bounds the wait).
inline void awaitNoProcessMentioning(const std::string& text) {
    while (anyProcessMentions(text))
        usleep(20000);
}

// Whether no live process mentions text within seconds: the bound only ends a failing wait.
inline bool noProcessMentioningWithin(const std::string& text, double seconds) {
    for (int waited = 0; anyProcessMentions(text); ++waited) {
        if (waited * 0.02 >= seconds)
            return false;
        usleep(20000);
    }
    return true;
}
