// install/CommandStarterLocal.cpp: starting "/bin/sh -c" behind three pipes.
#include "install/CommandStarterLocal.h"

#include "install/RunningCommands.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void closeAll(int (&pipes)[3][2]) {
    for (auto& pair : pipes) {
        for (int fd : pair) {
            if (fd >= 0)
                close(fd);
        }
    }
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
    // posix_spawn forks without copying our address space and then executes the shell; the
    // child gets the pipes as 0, 1 and 2, and the close-on-exec originals go at the exec.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[0][0], 0);
    posix_spawn_file_actions_adddup2(&actions, pipes[1][1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipes[2][1], 2);
    char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                    const_cast<char*>(command), nullptr};
    // The shell leads a process group of its own, which holds everything the command starts:
    // a command that has to be stopped is ended as a whole (see endLocalCommand). It starts
    // with the signal mask from outside the hold around the start, not with the ending signals
    // held: a shell that keeps the mask it is given would pass them on, held for good, to
    // everything it starts. Our handlers go back to the default at the exec; a signal ignored
    // by whoever started us stays ignored, as it does for us.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t mask = maskOutsideHold();
    posix_spawnattr_setsigmask(&attributes, &mask);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        error = spawned;
        closeAll(pipes);
        return SPAWN_FORK_FAILED;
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

void endLocalCommand(pid_t child) {
    // The group lives on at least as long as its leader has not been waited for.
    if (child > 0)
        kill(-child, SIGKILL);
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
