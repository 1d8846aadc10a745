// tests/install/EngineKeeper.h: whether the keeper of an engine copy (see unpackCommand) runs
// on its own, out of its unpack's process group and session, so that a stop that kills the
// unpack's group leaves it to do its work. Before that moment the keeper goes with the group.
#ifndef TESTS_INSTALL_ENGINEKEEPER_H
#define TESTS_INSTALL_ENGINEKEEPER_H

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace enginekeeper {

// A process that leads a session of its own and runs the keeper's shell for the copy in
// directory.
inline bool runsOnItsOwn(const std::string& directory) {
    const std::string keeper = std::string("sh") + '\0' + "-c" + '\0' + "cd \"$1\"";
    DIR* proc = opendir("/proc");
    bool found = false;
    while (struct dirent* e = proc && !found ? readdir(proc) : nullptr) {
        pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0 || getsid(pid) != pid)
            continue;
        std::ifstream in("/proc/" + std::string(e->d_name) + "/cmdline", std::ios::binary);
        std::string arguments{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        found = arguments.compare(0, keeper.size(), keeper) == 0 &&
                arguments.find(directory + "/") != std::string::npos;
    }
    if (proc)
        closedir(proc);
    return found;
}

// Waits (at most about seconds) until runsOnItsOwn(directory).
inline bool awaitRunningOnItsOwn(const std::string& directory, int seconds) {
    for (int waited = 0; !runsOnItsOwn(directory); ++waited) {
        if (waited >= seconds * 50)
            return false;
        usleep(20000);
    }
    return true;
}

} // namespace enginekeeper

#endif
