// install/CommandStarterStop.cpp: ending a command locally or on the remote side.
#include "install/CommandStarterStop.h"

#include "install/CommandExecution.h"
#include "install/CommandExecutionPump.h"
#include "install/CommandStarter.h"
#include "install/CommandStarterLocal.h"
#include "install/CommandTimeouts.h"
#include "install/RemoteStop.h"
#include "install/ShellWord.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/socket.h>

namespace {

const char* const kClosedBefore = "the host had closed the connection that carries the stop";

// A command after which the login shell that the remote shell service starts has still
// something to do: it runs the command's shell as a child instead of in its own place, and so
// holds the command's standard error until that shell has ended, and the service goes on
// relaying it (and taking a stop) even when the command closes its own. "exit" alone leaves
// with the status of the command in the Bourne and the C shells alike.
const char* const kAfterHeldCommand = ";exit";

// The shell that the execution service starts does for the command what in.rshd does: it runs
// the command's shell with its standard error on a pipe, relays that pipe to the connection
// (cat), and beside them a watcher reads the connection and kills the command's process group
// when the stop request arrives (a line of the signal's number alone), and only then ($$, that
// shell, leads the group). The watcher lives until the command's shell has ended and nothing
// holds the pipe any more, so that a stop reaches whatever of the command still holds its
// standard error; a read that fails (descriptor 2 a file, or a pipe of a service that relays
// standard error) or a connection that ends without the request asks for nothing. Descriptor 3
// keeps the connection of standard output, 4 takes the command's status; the command itself gets
// neither. One expansion, for "make":
//   (IFS= read -r s <&2;[ "$s" = "$(printf '\011')" ]&&kill -KILL -$$) </dev/null >/dev/null &
//   w=$!;exec 3>&1;s=$({ { sh -c 'make' 2>&1 >&3 3>&- 4>&-;echo $? >&4;} |cat >&2 3>&- 4>&-;} 4>&1)
//   kill $w 2>/dev/null;exit $s
const char* const kWatcherRead = "(IFS= read -r s <&2;[ \"$s\" = \"$(printf '\\";
const char* const kWatcherKill = "')\" ]&&kill -KILL -$$) </dev/null >/dev/null & w=$!;"
                                 "exec 3>&1;s=$({ { sh -c ";
const char* const kAfterCommand = " 2>&1 >&3 3>&- 4>&-;echo $? >&4;} |cat >&2 3>&- 4>&-;} 4>&1);"
                                  "kill $w 2>/dev/null;exit $s";

// The stop request's three octal digits, as printf(1) takes them after a backslash.
std::string stopRequestOctal() {
    const char digits[] = {static_cast<char>('0' + ((kRemoteStopSignal >> 6) & 7)),
                           static_cast<char>('0' + ((kRemoteStopSignal >> 3) & 7)),
                           static_cast<char>('0' + (kRemoteStopSignal & 7))};
    return std::string(digits, 3);
}

// Lets other cooperative threads run between the passes of the wait for the remote side.
bool letOthersRun() {
    pollPassHook();
    return true;
}

} // namespace

Str remoteExecCommand(const Str& command) {
    return remoteShellCommand(Str(kWatcherRead) + stopRequestOctal().c_str() + kWatcherKill +
                              shellQuote(command) + kAfterCommand);
}

Str remoteHeldCommand(const Str& command) {
    return remoteShellCommand(command) + kAfterHeldCommand;
}

bool stopCommand(int kind, int out, int err, pid_t child, double seconds, std::string& why) {
    if (kind == TRANSPORT_LOCAL) {
        endLocalCommand(child);
        return true;
    }
    if (kind != TRANSPORT_REMOTE || err < 0) {
        why = "there is no connection to ask the remote side through";
        return false;
    }
    // Nothing sent on a connection the remote side has closed reaches the command.
    if (remoteSideClosed(err)) {
        why = kClosedBefore;
        return false;
    }
    int error = sendRemoteStop(err);
    if (error != 0) {
        // The remote side closed the connection already, so the stop cannot reach the command,
        // and nothing tells whether all it started has ended.
        if (error == EPIPE || error == ECONNRESET || error == ENOTCONN)
            why = kClosedBefore;
        else
            why = std::string("the signal could not be sent: ") + strerror(error);
        return false;
    }
    // Only when nothing there holds either connection any more has all of the command ended:
    // one that closed its standard error may hold its output still.
    RemoteEnd ends[] = {{err, true}, {out, false}};
    double ms = std::ceil(seconds * 1000);
    if (awaitRemoteEnds(ends, out >= 0 ? 2 : 1,
                        ms < 1e12 ? static_cast<long long>(ms) : 1000000000000LL, letOthersRun))
        return true;
    why = "the remote side did not confirm the end within " + secondsPhrase(seconds);
    return false;
}
