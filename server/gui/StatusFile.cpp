// StatusFile.cpp: the plan text written to the status file.
#include "server/gui/StatusFile.h"

#include "install/DebugLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool refuse(const char* path, const char* reason) {
    std::fprintf(stderr, "can't write the status file %s: %s\n", path, reason);
    dbFile << "can't write the status file " << path << ": " << reason << std::endl;
    return false;
}

bool writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool write_status_file(const char* path, const char* text) {
    // O_NONBLOCK keeps a FIFO planted at the path from stalling the dialog.
    int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0664);
    if (fd < 0)
        return refuse(path, std::strerror(errno));
    struct stat st;
    const char* refusal = nullptr;
    if (fstat(fd, &st) != 0)
        refusal = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        refusal = "not a regular file";
    else if (st.st_uid != geteuid())
        refusal = "owned by another user";
    else if (st.st_nlink != 1)
        refusal = "the file has further links";
    else if (fcntl(fd, F_SETFL, 0) != 0 || ftruncate(fd, 0) != 0)
        refusal = std::strerror(errno);
    if (refusal) {
        close(fd);
        return refuse(path, refusal);
    }
    std::string contents = std::string(text ? text : "") + "\n\n\n";
    bool written = writeAll(fd, contents.data(), contents.size());
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        return refuse(path, std::strerror(error));
    return true;
}
