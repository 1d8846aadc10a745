// ScratchDir.h: a private temporary directory (mode 0700, made with mkdtemp) for the
// post-unpack scripts of one run, removed with everything in it when the object dies.
//
// An engine that is killed (with its whole process group, as the installer stops a command it
// gives up on) cannot remove the directory itself. A small guardian process, started with the
// directory, does it then: it leaves the engine's process group and session, learns the name of
// every file made here, and once the engine has ended, however it ended, removes them and the
// directory. It holds the engine's standard error until it is done, so that whoever waits for
// that to close finds nothing of the run left behind. When the object dies normally it removes
// everything itself and waits for the guardian to end.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace filepack {

class ScratchDir {
public:
    ScratchDir() = default;
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Creates a file named name in the directory (making the directory the first time, below
    // $TMPDIR or /tmp) and returns its path and an open descriptor (close-on-exec), or throws
    // FatalError. The file's name must be unique and a plain file name.
    std::string createFile(const std::string& name, int* fd);

private:
    void startGuardian();
    void tellGuardian(const std::string& name);

    std::string path_;
    std::vector<std::string> files_;
    int guardian_ = -1; // the write end of the guardian's pipe; -1 without a guardian
    pid_t guardianPid_ = -1;
};

} // namespace filepack
