// install/CommandStarterLocal.h: a local command as the argument of "/bin/sh -c" in a forked
// child joined to us by three pipes.
//
// The pipes are close-on-exec on our side, so a later child (an input pipe's shell, another
// command) never holds a command's input open. The caller owns the three descriptors and the
// child from then on: it closes the descriptors and waits for exactly that child.
#ifndef INSTALL_COMMANDSTARTERLOCAL_H
#define INSTALL_COMMANDSTARTERLOCAL_H

#include "install/CommandExecutionPump.h"

#include <sys/types.h>

enum LocalSpawnFailure { SPAWN_OK = 0, SPAWN_PIPE_FAILED, SPAWN_FORK_FAILED };

// Starts "/bin/sh -c command" as the leader of a new process group, with the signal mask that
// maskOutsideHold gives (RunningCommands.h). On success fills fds (kind TRANSPORT_LOCAL) and
// child and returns SPAWN_OK; on failure closes what it opened, sets error to the errno value
// and says which step failed: the pipes, or the new process (which includes a /bin/sh that
// cannot be executed; that child has then already ended and been waited for).
LocalSpawnFailure spawnLocalShell(const char* command, CommandDescriptors& fds, pid_t& child,
                                  int& error);

// Kills the process group of a command started by spawnLocalShell: the shell and whatever it
// started that is still in its group. To be called before the child has been waited for.
void endLocalCommand(pid_t child);

// Waits for the given child to end; returns its wait status, or -1 when it cannot be waited for.
int reapChild(pid_t child);

#endif
