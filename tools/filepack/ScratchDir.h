// ScratchDir.h: a private temporary directory (mode 0700, made with mkdtemp) for the
// post-unpack scripts of one run, removed with everything in it when the object dies.
//
// An engine that is killed (with its whole process group, as the installer stops a command it
// gives up on) cannot remove the directory itself. A small guardian process, started with the
// directory, does it then: it leaves the engine's process group and session, learns the name of
// every file made here, and once the engine has ended without saying that it removed everything
// itself, removes them and the directory. It holds the directory and its parent open from the
// start and removes only through them, and the directory only while its name still leads to
// that very directory: once freed, a name in a directory all may write (such as /tmp) can be
// made again by anyone, as a link to anywhere. It holds the engine's standard error until it is
// done, so that whoever waits for that to close finds nothing of the run left behind. When the
// object dies normally it removes everything itself, tells the guardian so, and waits for it
// to end.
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
    void makeDirectory();
    void startGuardian();
    void tellGuardian(const std::string& record);

    std::string path_;
    std::string base_;   // path_'s last component
    int directory_ = -1; // path_, held open
    int parent_ = -1;    // the directory that holds path_, held open
    std::vector<std::string> files_;
    int guardian_ = -1; // the write end of the guardian's pipe; -1 without a guardian
    pid_t guardianPid_ = -1;
};

} // namespace filepack
