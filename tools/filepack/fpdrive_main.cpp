// fpdrive_main.cpp: the file-package engine.
//
//     fpdrive -u [-F] (IMAGE | -)
//
// unpacks one package (PackageFormat.h) into the current directory, reading it from IMAGE (a
// regular file) or, for "-", from standard input, front to back without seeking. Standard output
// shows each member as it is unpacked and a closing count; standard error carries the error log
// (ErrorLog.h). -F raises the soft limit on the size of written files to the hard limit
// before unpacking. Exits 0 when the package was unpacked, whatever its post-unpack scripts
// did; 1 after a fatal error, 2 after a usage error, both logged with the fatal markers.
#include "tools/filepack/ErrorLog.h"
#include "tools/filepack/FatalError.h"
#include "tools/filepack/PackageInput.h"
#include "tools/filepack/ScratchDir.h"
#include "tools/filepack/ScriptRunner.h"
#include "tools/filepack/Unpacker.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace filepack;

namespace {

constexpr int kExitFatal = 1;
constexpr int kExitUsage = 2;
constexpr const char* kUsage = "usage: fpdrive -u [-F] (IMAGE | -)";

struct Options {
    bool unpack = false;
    bool raiseFileSizeLimit = false;
    std::string image;
};

// The options, or nothing after a usage error.
bool parseOptions(int argc, char** argv, Options& options) {
    opterr = 0;
    int c;
    while ((c = ::getopt(argc, argv, "+uF")) != -1) {
        if (c == 'u')
            options.unpack = true;
        else if (c == 'F')
            options.raiseFileSizeLimit = true;
        else
            return false;
    }
    if (!options.unpack || argc - optind != 1 || argv[optind][0] == '\0')
        return false;
    options.image = argv[optind];
    return true;
}

void raiseFileSizeLimit(ErrorLog& log) {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        log.line(std::string("cannot raise the file-size limit: ") + std::strerror(errno));
}

// Opens the package named on the command line, which must be a regular file: the open does not
// wait (for a writer to a FIFO, say), and anything else is refused before it is read.
int openImage(const std::string& image) {
    int fd = ::open(image.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw FatalError("cannot open " + image + ": " + std::strerror(errno));
    struct stat st;
    int flags;
    std::string reason;
    if (::fstat(fd, &st) != 0 || (flags = ::fcntl(fd, F_GETFL)) < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        reason = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        reason = "not a regular file";
    if (!reason.empty()) {
        ::close(fd);
        throw FatalError(image + ": cannot read the package: " + reason);
    }
    return fd;
}

int unpack(const Options& options, ErrorLog& log) {
    bool fromStdin = options.image == "-";
    int fd = fromStdin ? 0 : openImage(options.image);
    struct FdCloser {
        int fd;
        ~FdCloser() {
            if (fd > 0)
                ::close(fd);
        }
    } closer{fd};

    PackageInput input(PackageInput::fromDescriptor(fd),
                       fromStdin ? std::string("standard input") : options.image);
    input.readHeader();
    ScratchDir scratch;
    Unpacker unpacker(input, log, stdout, scratch);
    unpacker.run();
    std::printf("unpacked %d members, %llu bytes\n", unpacker.membersUnpacked(),
                static_cast<unsigned long long>(unpacker.dataBytes()));
    for (const KeptScript& script : unpacker.scripts())
        runScript(script.name, script.path, log);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Past a file-size limit a write fails with EFBIG, which is logged, instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    ErrorLog log(2);
    log.line("messages:");
    Options options;
    if (!parseOptions(argc, argv, options)) {
        log.fatal(kUsage);
        return kExitUsage;
    }
    if (options.raiseFileSizeLimit)
        raiseFileSizeLimit(log);
    int status;
    try {
        status = unpack(options, log);
    } catch (const FatalError& error) {
        std::fflush(stdout);
        log.fatal(std::string("fpdrive: ") + error.what());
        status = kExitFatal;
    }
    if (std::fflush(stdout) != 0 && status == 0) {
        log.fatal(std::string("fpdrive: cannot write the progress text: ") + std::strerror(errno));
        status = kExitFatal;
    }
    return status;
}
