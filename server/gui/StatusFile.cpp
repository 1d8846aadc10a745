// StatusFile.cpp: the plan text written to the status file.
#include "server/gui/StatusFile.h"

#include "install/DebugLog.h"
#include "install/OwnFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reports the failure on standard error and in the debug log and returns false, so each caller can
// return its result directly.
bool refuse(const char* path, const char* reason) {
    std::fprintf(stderr, "can't write the status file %s: %s\n", path, reason);
    dbFile << "can't write the status file " << path << ": " << reason << std::endl;
    return false;
}

} // namespace

bool write_status_file(const char* path, const char* text) {
    const char* refusal = nullptr;
    int fd = openOwnFileTruncated(path, &refusal);
    if (fd < 0)
        return refuse(path, refusal);
    // A null text writes only the three newlines.
    std::string contents = std::string(text ? text : "") + "\n\n\n";
    bool written = writeWhole(fd, contents.data(), contents.size());
    // errno is kept right after the write because close may change it; a close failure replaces it
    // only when the write succeeded.
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        return refuse(path, std::strerror(error));
    return true;
}
