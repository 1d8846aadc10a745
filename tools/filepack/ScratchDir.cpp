// ScratchDir.cpp: the private temporary directory of one run.
#include "tools/filepack/ScratchDir.h"

#include "tools/filepack/FatalError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace filepack {

ScratchDir::~ScratchDir() {
    for (const std::string& file : files_)
        ::unlink(file.c_str());
    if (!path_.empty())
        ::rmdir(path_.c_str());
}

std::string ScratchDir::createFile(const std::string& name, int* fd) {
    if (path_.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fpdrive.XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw FatalError("cannot make a temporary directory in " +
                             pattern.substr(0, pattern.rfind('/')) + ": " + std::strerror(errno));
        path_ = pattern;
    }
    std::string path = path_ + "/" + name;
    *fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (*fd < 0)
        throw FatalError("cannot create " + path + ": " + std::strerror(errno));
    files_.push_back(path);
    return path;
}

} // namespace filepack
