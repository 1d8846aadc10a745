// DirectoryChain.cpp: directories below the target, opened one component at a time.
#include "tools/filepack/DirectoryChain.h"

#include "tools/filepack/FatalError.h"
#include "tools/filepack/UnpackRecord.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filepack {

DirectoryChain::DirectoryChain(int target, UnpackRecord& record)
    : target_(target), record_(record) {}

DirectoryChain::~DirectoryChain() {
    closeFrom(0);
}

void DirectoryChain::closeFrom(std::size_t depth) {
    while (open_.size() > depth) {
        ::close(open_.back().fd);
        open_.pop_back();
    }
}

void DirectoryChain::forget(const MemberName& name) {
    std::size_t n = name.components.size();
    if (n == 0) {
        closeFrom(0);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (i >= open_.size() || open_[i].name != name.components[i])
            return;
    closeFrom(n - 1);
}

int DirectoryChain::parentOf(const MemberName& name, bool make, const std::string& what,
                             const std::string& shown) {
    std::size_t depth = name.components.size() - 1;
    std::size_t kept = 0;
    while (kept < open_.size() && kept < depth && open_[kept].name == name.components[kept])
        ++kept;
    closeFrom(kept);
    for (std::size_t i = kept; i < depth; ++i) {
        int parent = i == 0 ? target_ : open_[i - 1].fd;
        int fd = openStep(parent, name, i, make, what, shown);
        open_.push_back({name.components[i], fd});
    }
    return depth == 0 ? target_ : open_[depth - 1].fd;
}

// Opens component index of name in parent as a directory, never through a symbolic link.
int DirectoryChain::openStep(int parent, const MemberName& name, std::size_t index, bool make,
                             const std::string& what, const std::string& shown) {
    const char* component = name.components[index].c_str();
    bool madeHere = false;
    int error;
    for (;;) {
        int fd = ::openat(parent, component, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            return fd;
        error = errno;
        if (madeHere)
            break;
        if (error == ENOENT && make) {
            if (::mkdirat(parent, component, 0777) != 0) {
                error = errno;
                if (error != EEXIST)
                    throw FatalError(what + ": Can't create directory '" + name.path(index + 1) +
                                     "': " + std::strerror(error));
            } else {
                record_.made(name.path(index + 1));
            }
            madeHere = true;
            continue;
        }
        struct stat st;
        if ((error != ENOTDIR && error != ELOOP) ||
            ::fstatat(parent, component, &st, AT_SYMLINK_NOFOLLOW) != 0)
            break;
        if (S_ISLNK(st.st_mode))
            throw FatalError(what + ": Cannot extract through symlink " + shown);
        if (!make || S_ISDIR(st.st_mode))
            break;
        // A file where the package has a directory: the package's directory replaces it.
        if (::unlinkat(parent, component, 0) != 0 || ::mkdirat(parent, component, 0777) != 0)
            throw FatalError(what + ": Can't create directory '" + name.path(index + 1) +
                             "': " + std::strerror(errno));
        record_.replaced(name.path(index + 1));
        madeHere = true;
    }
    throw FatalError(what + ": Can't open directory '" + name.path(index + 1) +
                     "': " + std::strerror(error));
}

} // namespace filepack
