// install/CommandStarter.h: starting a shell command on a host, locally through pipes or
// remotely through rsh (shell/tcp) or rexec (exec/tcp, with the root password).
//
// Every command started here is numbered and written to the debug log with the installation
// password masked. A started command belongs to the caller: it closes the three descriptors
// with my_close (or closeCommandInput) and, for a local command, waits for the child that
// startCommand reports. A failed start has been recorded against the host in hostFailures.
// The set-up of a remote command waits at most ConnectTimeout seconds (CommandTimeouts.h).
#ifndef INSTALL_COMMANDSTARTER_H
#define INSTALL_COMMANDSTARTER_H

#include "foundation/Str.h"
#include "install/InstallHost.h"

#include <sys/types.h>

// Starts command on host. Returns the transport kind: 0 not started, 1 local, 2 remote. For a
// local command *child is set to the child's process id (when child is given); for a remote
// one to 0. ACCESS_DEFAULT becomes rexec with the run's root password when that is set, else
// rsh; the local host ignores access and password. A local command leads a process group of
// its own, an rsh command runs under remoteHeldCommand and a rexec command under
// remoteExecCommand, so that each can be ended with everything it started (stopCommand,
// CommandStarterStop.h). *watched (when given) tells a command started under
// remoteExecCommand, whose watcher its reader lets go once its output has ended
// (CommandDescriptors).
int startCommand(const Str& host, const Str& command, AccessMethod access, const char* password,
                 int* in, int* out, int* err, pid_t* child = nullptr, bool* watched = nullptr);

// "/bin/sh -c command" behind three pipes. 1 on success, 0 after recording 101 or 102.
int startLocalCommand(const Str& host, const char* command, int* in, int* out, int* err,
                      pid_t* child = nullptr);

// The shell service as root to root. 1 on success; 0 after recording 97, or 99 followed by
// "Reason: " and what went wrong (message 118), which the debug log also receives.
int startRcmdCommand(const Str& host, const char* command, int* in, int* out, int* err);

// The execution service as root with password. 1 on success; 0 after recording 98, or 100
// followed by the reason as for startRcmdCommand.
int startRexecCommand(const Str& host, const char* command, const char* password, int* in, int* out,
                      int* err);

// A copy of command for the debug log: "=" + installation password + ";" shows as "=XxX;" and
// any other occurrence of the installation password as "XxX".
Str keyClean(const Str& command);

// What the shell service is asked to run: "sh -c " and the command as one single-quoted word,
// so that the remote shell receives it unchanged, single quotes included.
Str remoteShellCommand(const Str& command);

// read, write and close of a command's descriptors; kind is the transport kind, which the
// present transports do not need.
ssize_t my_read(int kind, int fd, void* buffer, size_t size);
ssize_t my_write(int kind, int fd, const void* data, size_t length);
int my_close(int kind, int fd);

#endif
