// ScratchDir.cpp: the private temporary directory of one run, and its guardian.
#include "tools/filepack/ScratchDir.h"

#include "tools/filepack/FatalError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filepack {

namespace {

// The guardian's whole life: out of the engine's group, every descriptor but its pipe and
// standard error closed, the names read until the engine's end closes the pipe, then the
// files and the directory removed.
[[noreturn]] void guard(const std::string& directory, int names) {
    setsid();
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
    }
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != names)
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
    for (std::size_t at = 0, end; (end = received.find('\0', at)) != std::string::npos;
         at = end + 1)
        ::unlink((directory + "/" + received.substr(at, end - at)).c_str());
    ::rmdir(directory.c_str());
    ::_exit(0);
}

} // namespace

ScratchDir::~ScratchDir() {
    for (const std::string& file : files_)
        ::unlink(file.c_str());
    if (!path_.empty())
        ::rmdir(path_.c_str());
    if (guardian_ >= 0) {
        ::close(guardian_);
        while (::waitpid(guardianPid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

void ScratchDir::startGuardian() {
    int names[2];
    if (::pipe2(names, O_CLOEXEC) != 0)
        return; // without a guardian the directory goes only at a normal end
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(names[1]);
        guard(path_, names[0]);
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

std::string ScratchDir::createFile(const std::string& name, int* fd) {
    if (path_.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fpdrive.XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw FatalError("cannot make a temporary directory in " +
                             pattern.substr(0, pattern.rfind('/')) + ": " + std::strerror(errno));
        path_ = pattern;
        startGuardian();
    }
    std::string path = path_ + "/" + name;
    // The guardian knows the name before the file exists, so that no moment leaves it behind.
    tellGuardian(name);
    *fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (*fd < 0)
        throw FatalError("cannot create " + path + ": " + std::strerror(errno));
    files_.push_back(path);
    return path;
}

} // namespace filepack
