// install/HostFilesRegular.cpp: opening regular files only, without blocking.
#include "install/HostFilesRegular.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

const char* const kNotARegularFile = "not a regular file";

int openRegularFile(const char* path, std::string& why, struct stat* status) {
    // O_NONBLOCK lets the open of a FIFO that has no writer return at once instead of waiting, and
    // O_NOCTTY keeps a terminal from becoming the process's controlling terminal.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = strerror(errno);
        return -1;
    }
    struct stat own;
    // fstat runs on the descriptor already open, so the status checked is that of the very file
    // that was opened, not of whatever the path names later.
    struct stat& st = status ? *status : own;
    if (fstat(fd, &st) != 0) {
        why = strerror(errno);
        close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        why = kNotARegularFile;
        close(fd);
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    // Clears O_NONBLOCK again so that reads on the regular file behave as usual; on any failure
    // the descriptor is closed before returning -1.
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        why = strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}
