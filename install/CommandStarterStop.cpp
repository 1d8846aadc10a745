// install/CommandStarterStop.cpp: ending a command locally or on the remote side.
#include "install/CommandStarterStop.h"

#include "install/CommandExecution.h"
#include "install/CommandExecutionPump.h"
#include "install/CommandStarter.h"
#include "install/CommandStarterLocal.h"
#include "install/CommandTimeouts.h"
#include "install/RemoteStop.h"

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

// The shell that the execution service starts runs the command itself, as "sh -c" runs it,
// after starting a watcher that reads the standard-error connection and kills the command's
// process group when the stop request arrives (a line of the signal's byte alone), and only
// then ($$, that shell, leads the group). The watcher is started from a subshell that leaves at
// once, so that it is no job of the command's shell ("wait" and "$!" there know nothing of it),
// and it holds neither standard input nor standard output. It lives until it reads a line or
// the end of the connection: the client lets it go (releaseRemoteWatcher, RemoteStop.h) once
// the command's standard output has ended, so that a stop reaches whatever of the command still
// holds that output after the command's shell has ended. A read that fails (descriptor 2 a
// file, or a pipe of a service that relays standard error) asks for nothing. For "make":
//   ( (IFS= read -r s <&2;[ "$s" = "<TAB>" ]&&kill -KILL -$$) </dev/null >/dev/null & );make
// where <TAB> is the request's signal byte (9) itself.
const char* const kWatcherRead = "( (IFS= read -r s <&2;[ \"$s\" = \"";
const char* const kWatcherKill = "\" ]&&kill -KILL -$$) </dev/null >/dev/null & );";

// Lets other cooperative threads run between the passes of the wait for the remote side.
bool letOthersRun() {
    pollPassHook();
    return true;
}

} // namespace

Str remoteExecCommand(const Str& command) {
    static_assert(kRemoteStopSignal == '\t', "the request's byte stands in the watcher as it is");
    return remoteShellCommand(Str(kWatcherRead) + "\t" + kWatcherKill + command);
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
