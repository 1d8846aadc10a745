// ScratchDir.cpp: the private temporary directory of one run, and its guardian.
#include "tools/filepack/ScratchDir.h"

#include "tools/filepack/FatalError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filepack {

namespace {

// The record that tells the guardian that the engine removed everything itself: no file's
// name can be a slash.
const char kFinished[] = "/";

// Whether base in parent is, right now, the very directory held open as directory.
bool nameLeadsTo(int parent, const std::string& base, int directory) {
    struct stat held, named;
    return ::fstat(directory, &held) == 0 &&
           ::fstatat(parent, base.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(named.st_mode) && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// Removes the named files from the held directory, then the directory itself while its name
// still leads to it. True when the directory is gone.
bool removeThrough(int directory, int parent, const std::string& base,
                   const std::vector<std::string>& names) {
    for (const std::string& name : names)
        ::unlinkat(directory, name.c_str(), 0);
    return nameLeadsTo(parent, base, directory) &&
           ::unlinkat(parent, base.c_str(), AT_REMOVEDIR) == 0;
}

// The guardian's whole life: out of the engine's group, every descriptor but its pipe, the two
// held directories and standard error closed, the names read until the engine's end closes the
// pipe, then, unless the engine said it had finished, the files and the directory removed.
[[noreturn]] void guard(int directory, int parent, const std::string& base, int names) {
    setsid();
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
    }
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != names && fd != directory && fd != parent)
            ::close(fd);
    std::string received;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(names, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    std::vector<std::string> files;
    for (std::size_t at = 0, end; (end = received.find('\0', at)) != std::string::npos;
         at = end + 1) {
        std::string name = received.substr(at, end - at);
        if (name == kFinished)
            ::_exit(0);
        files.push_back(name);
    }
    removeThrough(directory, parent, base, files);
    ::_exit(0);
}

} // namespace

ScratchDir::~ScratchDir() {
    if (directory_ < 0)
        return;
    if (removeThrough(directory_, parent_, base_, files_))
        tellGuardian(kFinished);
    if (guardian_ >= 0) {
        ::close(guardian_);
        while (::waitpid(guardianPid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(directory_);
    ::close(parent_);
}

void ScratchDir::startGuardian() {
    int names[2];
    if (::pipe2(names, O_CLOEXEC) != 0)
        return; // without a guardian the directory goes only at a normal end
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(names[1]);
        guard(directory_, parent_, base_, names[0]);
    }
    ::close(names[0]);
    if (pid < 0) {
        ::close(names[1]);
        return;
    }
    guardian_ = names[1];
    guardianPid_ = pid;
}

void ScratchDir::tellGuardian(const std::string& name) {
    if (guardian_ < 0)
        return;
    std::string record = name + '\0';
    for (std::size_t done = 0; done < record.size();) {
        ssize_t n = ::write(guardian_, record.data() + done, record.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// Makes the directory and holds it and its parent open (without needing to read either).
void ScratchDir::makeDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fpdrive.XXXXXX";
    std::size_t slash = pattern.rfind('/');
    std::string parent = slash == 0 ? "/" : pattern.substr(0, slash);
    if (!::mkdtemp(pattern.data()))
        throw FatalError("cannot make a temporary directory in " + parent + ": " +
                         std::strerror(errno));
    std::string base = pattern.substr(slash + 1);
    int directory = ::open(pattern.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int held = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0 || held < 0 || !nameLeadsTo(held, base, directory)) {
        std::string reason = directory < 0 || held < 0 ? std::strerror(errno) : "it was replaced";
        if (directory >= 0)
            ::close(directory);
        if (held >= 0)
            ::close(held);
        throw FatalError("cannot hold the temporary directory " + pattern + ": " + reason);
    }
    path_ = pattern;
    base_ = base;
    directory_ = directory;
    parent_ = held;
}

std::string ScratchDir::createFile(const std::string& name, int* fd) {
    if (directory_ < 0) {
        makeDirectory();
        startGuardian();
    }
    std::string path = path_ + "/" + name;
    // The guardian knows the name before the file exists, so that no moment leaves it behind.
    tellGuardian(name);
    *fd = ::openat(directory_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   0600);
    if (*fd < 0)
        throw FatalError("cannot create " + path + ": " + std::strerror(errno));
    files_.push_back(name);
    return path;
}

} // namespace filepack
