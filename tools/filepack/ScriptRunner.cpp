// ScriptRunner.cpp: one post-unpack script, its error output framed in the log.
#include "tools/filepack/ScriptRunner.h"

#include "tools/filepack/ErrorLog.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filepack {

namespace {

// Builds the closing label from a wait status. -1 means the process never ran, and a signal gives
// its number. Anything else is read as an exit status, since waitpid here is not asked for stopped
// children.
std::string completion(const std::string& name, int status) {
    if (status == -1)
        return name + " (not started)";
    if (WIFSIGNALED(status))
        return name + " (killed by signal " + std::to_string(WTERMSIG(status)) + ")";
    return name + " (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

} // namespace

int runScript(const std::string& name, const std::string& path, ErrorLog& log) {
    log.line("starting script: " + name);
    log.line("script stderr: [");
    // Flushing before fork keeps the engine's buffered progress text ahead of anything the script
    // prints on the same standard output.
    std::fflush(stdout);

    int status = -1;
    int errors[2];
    pid_t child = -1;
    int startError = 0;
    // With O_CLOEXEC, neither pipe end reaches the script except through dup2 onto descriptor 2.
    // The read loop therefore sees end of file once the script and anything it started have closed
    // their standard error.
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        startError = errno;
    } else {
        child = ::fork();
        if (child < 0)
            startError = errno;
        if (child == 0) {
            int input = ::open("/dev/null", O_RDONLY);
            if (input < 0 || ::dup2(input, 0) < 0 || ::dup2(errors[1], 2) < 0)
                ::_exit(127);
            // The engine ignores SIGXFSZ for itself (fpdrive_main.cpp); a script gets the default.
            ::signal(SIGXFSZ, SIG_DFL);
            ::execl("/bin/sh", "sh", path.c_str(), static_cast<char*>(nullptr));
            // After a failed execl the reason goes down the pipe into the log block, and 127 is
            // the exit status, as a shell reports a command it cannot run.
            const char* reason = std::strerror(errno);
            (void)!::write(2, "cannot run /bin/sh: ", 20);
            (void)!::write(2, reason, std::strlen(reason));
            (void)!::write(2, "\n", 1);
            ::_exit(127);
        }
        ::close(errors[1]);
        if (child > 0) {
            char buffer[16 * 1024];
            for (;;) {
                ssize_t n = ::read(errors[0], buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                log.write(std::string_view(buffer, static_cast<std::size_t>(n)));
            }
            // Retried on EINTR so that status is filled in once the child is reaped.
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }
        ::close(errors[0]);
    }
    // child stays -1 both when pipe2 fails and when fork fails; startError holds the errno of
    // whichever call failed.
    if (child < 0) {
        if (!log.atLineStart())
            log.write("\n");
        log.line(std::string("cannot start the script: ") + std::strerror(startError));
    }
    if (!log.atLineStart())
        log.write("\n");
    log.write("]\n");
    log.line("script complete: " + completion(name, status));
    return status;
}

} // namespace filepack
