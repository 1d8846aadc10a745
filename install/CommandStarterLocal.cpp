// install/CommandStarterLocal.cpp: forking "/bin/sh -c" behind three pipes.
#include "install/CommandStarterLocal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void closeAll(int (&pipes)[3][2]) {
    for (auto& pair : pipes) {
        for (int fd : pair) {
            if (fd >= 0)
                close(fd);
        }
    }
}

// In the child: makes fd the standard descriptor target, inherited across exec.
int moveTo(int fd, int target) {
    if (fd == target)
        return fcntl(fd, F_SETFD, 0);
    return dup2(fd, target);
}

} // namespace

LocalSpawnFailure spawnLocalShell(const char* command, CommandDescriptors& fds, pid_t& child,
                                  int& error) {
    int pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    for (auto& pair : pipes) {
        if (pipe2(pair, O_CLOEXEC) != 0) {
            error = errno;
            closeAll(pipes);
            return SPAWN_PIPE_FAILED;
        }
    }
    pid_t pid = fork();
    if (pid < 0) {
        error = errno;
        closeAll(pipes);
        return SPAWN_FORK_FAILED;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here on; never return into the installer.
        if (moveTo(pipes[0][0], 0) < 0 || moveTo(pipes[1][1], 1) < 0 || moveTo(pipes[2][1], 2) < 0)
            _exit(127);
        // The originals are close-on-exec; the duplicates 0, 1 and 2 are not.
        execl("/bin/sh", "/bin/sh", "-c", command, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipes[0][0]);
    close(pipes[1][1]);
    close(pipes[2][1]);
    fds.kind = TRANSPORT_LOCAL;
    fds.in = pipes[0][1];
    fds.out = pipes[1][0];
    fds.err = pipes[2][0];
    child = pid;
    return SPAWN_OK;
}

int reapChild(pid_t child) {
    int status = 0;
    for (;;) {
        pid_t r = waitpid(child, &status, 0);
        if (r == child)
            return status;
        if (r < 0 && errno == EINTR)
            continue;
        return -1;
    }
}
