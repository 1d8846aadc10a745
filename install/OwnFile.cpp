/*
 * Opens a fixed output path and checks the opened descriptor, so every test applies to the very
 * file that was opened. Only then does it truncate, and it writes buffers in full.
 */
#include "install/OwnFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int openOwnFileTruncated(const char* path, const char** refusal) {
    // O_NONBLOCK keeps a FIFO planted at the path from stalling the run.
    int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0664);
    if (fd < 0) {
        *refusal = std::strerror(errno);
        return -1;
    }
    struct stat st;
    const char* reason = nullptr;
    // fstat on the descriptor, not on the path, means the file cannot be swapped between the open
    // and the checks.
    if (fstat(fd, &st) != 0)
        reason = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        reason = "not a regular file";
    else if (st.st_uid != geteuid())
        reason = "owned by another user";
    else if (st.st_nlink != 1)
        reason = "the file has further links";
    else if (fcntl(fd, F_SETFL, 0) != 0 || ftruncate(fd, 0) != 0)
        reason = std::strerror(errno);
    if (reason) {
        close(fd);
        *refusal = reason;
        return -1;
    }
    return fd;
}

bool writeWhole(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as failure, so the loop cannot spin without progress.
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}
