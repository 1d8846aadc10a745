// DiskWriter.cpp: members made below the target with as few system calls as safety allows.
#include "tools/filepack/DiskWriter.h"

#include "tools/filepack/FatalError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filepack {

namespace {

mode_t currentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

int openTarget(int* error) {
    int fd = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    *error = fd < 0 ? errno : 0;
    return fd;
}

FatalError systemError(const std::string& what, int error) {
    return FatalError(what + ": " + std::strerror(error));
}

} // namespace

DiskWriter::DiskWriter()
    : umask_(currentUmask()), target_(openTarget(&targetError_)), chain_(target_, record_),
      linkChain_(target_, record_) {}

DiskWriter::~DiskWriter() {
    closeFile();
    chain_.clear();
    linkChain_.clear();
    if (target_ >= 0)
        ::close(target_);
}

void DiskWriter::closeFile() {
    if (file_ >= 0)
        ::close(file_);
    file_ = -1;
}

void DiskWriter::begin(const Member& member) {
    std::string what = "cannot unpack " + member.shown;
    if (target_ < 0)
        throw systemError(what + ": cannot open the target directory", targetError_);
    closeFile();
    int parent = chain_.parentOf(member.name, true, what, member.shown);
    switch (member.kind) {
    case Member::File:
        makeFile(parent, member, what);
        break;
    case Member::Directory:
        makeDirectory(parent, member, what);
        break;
    case Member::Symlink:
    case Member::Hardlink:
        makeLink(parent, member, what);
        break;
    }
}

// Removes what is at the member's name so that the member can take its place: a directory
// only when it is empty. Returns false when nothing is there (any more).
bool DiskWriter::clearTheWay(int parent, const Member& member, const std::string& what) {
    const char* leaf = member.name.components.back().c_str();
    struct stat st;
    if (::fstatat(parent, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return false;
        throw systemError(what, errno);
    }
    if (::unlinkat(parent, leaf, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0)
        throw systemError(what + ": cannot replace what is there", errno);
    if (S_ISDIR(st.st_mode)) {
        chain_.forget(member.name);
        linkChain_.forget(member.name);
    }
    return true;
}

void DiskWriter::makeFile(int parent, const Member& member, const std::string& what) {
    const char* leaf = member.name.components.back().c_str();
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    mode_t mode = member.mode & 07777;
    bool replaced = false;
    int fd = ::openat(parent, leaf, flags, mode);
    if (fd < 0 && errno == EEXIST) {
        replaced = clearTheWay(parent, member, what);
        fd = ::openat(parent, leaf, flags, mode);
    }
    if (fd < 0)
        throw systemError(what, errno);
    file_ = fd;
    fileShown_ = member.shown;
    filePosition_ = 0;
    record_.noted(member.name.path(), replaced);
    if ((mode & umask_) != 0 && ::fchmod(fd, mode) != 0)
        throw systemError(what, errno);
}

void DiskWriter::makeDirectory(int parent, const Member& member, const std::string& what) {
    const char* leaf = member.name.components.back().c_str();
    mode_t mode = member.mode & 07777;
    // Room to make the directory's contents until close() gives it its own mode.
    mode_t working = (mode | 0700) & 0777;
    mode_t now = working & ~umask_;
    if (::mkdirat(parent, leaf, working) == 0) {
        record_.made(member.name.path());
    } else {
        if (errno != EEXIST)
            throw systemError(what, errno);
        struct stat st;
        if (::fstatat(parent, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0)
            throw systemError(what, errno);
        if (S_ISDIR(st.st_mode)) {
            now = st.st_mode & 07777;
        } else {
            bool replaced = clearTheWay(parent, member, what);
            if (::mkdirat(parent, leaf, working) != 0)
                throw systemError(what, errno);
            record_.noted(member.name.path(), replaced);
        }
    }
    if (now != mode)
        directoryModes_.emplace_back(member.name.path(), mode);
}

void DiskWriter::makeLink(int parent, const Member& member, const std::string& what) {
    const char* leaf = member.name.components.back().c_str();
    bool isSymlink = member.kind == Member::Symlink;
    int linkParent = -1;
    if (!isSymlink) {
        if (member.hardlink.components.empty())
            throw FatalError(what + ": a hard link to the target directory");
        if (member.hardlink.components == member.name.components)
            return; // a link to itself: nothing to make
        linkParent = linkChain_.parentOf(member.hardlink, false, what, member.hardlinkShown);
    }
    auto make = [&] {
        return isSymlink ? ::symlinkat(member.symlink.c_str(), parent, leaf)
                         : ::linkat(linkParent, member.hardlink.components.back().c_str(), parent,
                                    leaf, 0);
    };
    bool replaced = false;
    int result = make();
    if (result != 0 && errno == EEXIST) {
        replaced = clearTheWay(parent, member, what);
        result = make();
    }
    if (result != 0)
        throw systemError(what, errno);
    record_.noted(member.name.path(), replaced);
}

void DiskWriter::write(const void* data, std::size_t size, std::int64_t offset) {
    if (file_ < 0)
        return;
    if (offset != filePosition_) {
        if (::lseek(file_, offset, SEEK_SET) < 0)
            throw systemError("cannot write " + fileShown_, errno);
        filePosition_ = offset;
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(file_, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw systemError("cannot write " + fileShown_, n < 0 ? errno : ENOSPC);
        bytes += n;
        size -= static_cast<std::size_t>(n);
        filePosition_ += n;
    }
}

void DiskWriter::finishFile(std::int64_t size) {
    if (file_ < 0)
        return;
    int fd = file_;
    file_ = -1;
    // A file whose end is a hole (a sparse member) is as long as the member says.
    bool ok = (filePosition_ >= size || ::ftruncate(fd, size) == 0);
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok)
        throw systemError("cannot write " + fileShown_, error);
}

void DiskWriter::close() {
    closeFile();
    // Deepest first: a directory may lose the permission to reach what is below it.
    std::sort(directoryModes_.begin(), directoryModes_.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [path, mode] : directoryModes_) {
        std::string what = "cannot set the mode of " + path;
        MemberName name = MemberName::parse(path, what);
        int parent = chain_.parentOf(name, false, what, path);
        const char* leaf = name.components.back().c_str();
        struct stat st;
        if (::fstatat(parent, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0)
            throw systemError(what, errno);
        if (S_ISDIR(st.st_mode) && ::fchmodat(parent, leaf, mode, 0) != 0)
            throw systemError(what, errno);
    }
    directoryModes_.clear();
    chain_.clear();
    linkChain_.clear();
}

UndoReport DiskWriter::removeWhatWasMade() {
    closeFile();
    linkChain_.clear();
    UndoReport report;
    report.replaced = record_.replacedInOrder();
    const auto& made = record_.madeInOrder();
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        const std::string& path = **it;
        int parent;
        MemberName name;
        try {
            name = MemberName::parse(path, path);
            parent = chain_.parentOf(name, false, path, path);
        } catch (const FatalError& error) {
            report.notRemoved.emplace_back(path, error.what());
            continue;
        }
        const char* leaf = name.components.back().c_str();
        if (::unlinkat(parent, leaf, 0) == 0) {
            report.filesRemoved++;
            continue;
        }
        int error = errno;
        if (error == EISDIR) {
            chain_.forget(name);
            if (::unlinkat(parent, leaf, AT_REMOVEDIR) == 0) {
                report.directoriesRemoved++;
                continue;
            }
            error = errno;
        }
        if (error != ENOENT)
            report.notRemoved.emplace_back(path, std::strerror(error));
    }
    chain_.clear();
    directoryModes_.clear();
    return report;
}

} // namespace filepack
