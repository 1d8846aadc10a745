// install/CommandStarterStop.h: ending a started command that is given up before it has ended
// by itself (a command or a file read stopped by CommandIdleTimeout), so that nothing it started
// goes on running after it has been reported stopped.
//
// A local command is killed with its whole process group (spawnLocalShell makes one), and is
// known to have ended once its pipes have ended, which everything of that group held. A remote
// command is ended on the remote side through its standard-error connection, the way the remote
// shell protocol carries a signal: the client sends the signal's number (RemoteStop.h), and
// in.rshd sends that signal to the command's process group. in.rshd relays the
// command's standard error (and takes a signal) only while someone there holds it, so a command
// started through it runs as the child of the login shell there, which holds it to the command's
// end (remoteHeldCommand). The remote execution service carries no signal of its own, so a
// command started through it runs in a shell that relays its standard error as in.rshd does,
// beside a small watcher of ours, which takes the signal as in.rshd does and lives until the
// command's output has ended (remoteExecCommand). The stop is confirmed once the remote side has
// closed both of the command's connections promptly after it, which it does once nothing of the
// command holds them; what lets go of them only later (something the command started in a
// session of its own, say) was not ended by the stop. The stop is sent while the command's
// connections are still open, so that nothing of the command ends (of a broken pipe, say) before
// it arrives.
#ifndef INSTALL_COMMANDSTARTERSTOP_H
#define INSTALL_COMMANDSTARTERSTOP_H

#include "foundation/Str.h"

#include <string>
#include <sys/types.h>

// What the execution service is asked to run for command: "sh -c" and one single-quoted word in
// which that shell runs the command unchanged in a subshell, as "sh -c command" would, with its
// standard error on a pipe that cat copies to the connection, and leaves with its status once
// that copy has ended. Beside cat a watcher, no job of the command's shell, reads the
// standard-error connection and kills the command's process group when the stop request
// arrives, and only then; it goes when it reads the release (releaseRemoteWatcher) or the
// connection's end, which the reader sends once the command's standard output has ended. The
// service's shell holds that output until nothing of the command holds its standard error any
// more, so a stop reaches whatever of the command holds either, after its shell has ended too.
// cat runs in a session of its own where the host has setsid, and outlives a stop for as long as
// something outside the command's group keeps the command's standard error, whose connection
// then stays open and the stop unconfirmed; without setsid it is of the command's group, and
// such a holder is not seen by the stop.
Str remoteExecCommand(const Str& command);

// What the shell service is asked to run for command: "sh -c", the command as one single-quoted
// word, and ";exit", so that the login shell there runs that shell as its child and waits for
// it (remoteShellCommand(command) + ";exit").
Str remoteHeldCommand(const Str& command);

// Ends a started command: kind, out, err and child as startCommand gave them (out and err still
// open; the caller closes them afterwards). For a local command waits at most `seconds` for both
// pipes to end, and may wait for the child itself to tell whether anything of its group is left
// (a later wait for it then finds nothing); for a remote one at most `seconds`, and never more
// than 3 seconds after the stop went out, for the remote side to close both connections. Lets
// other cooperative threads run between passes of that wait (pollPassHook). Returns true when
// the command is known to have been ended (why untouched); false, with what is known in `why`
// (never empty), when its end is not confirmed: a local command without a process group (said
// at once), or whose output is still held once nothing of its group is left (said at once) or
// when the time is over; a remote side that did not close the connections in time, or had
// closed the standard-error connection before the stop was sent (said at once).
bool stopCommand(int kind, int out, int err, pid_t child, double seconds, std::string& why);

#endif
