// ScratchDir.h: a private temporary directory (mode 0700, made with mkdtemp) for the
// post-unpack scripts of one run, removed with everything in it when the object dies.
#pragma once

#include <string>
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
    std::string path_;
    std::vector<std::string> files_;
};

} // namespace filepack
