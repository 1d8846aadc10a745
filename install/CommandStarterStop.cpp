// install/CommandStarterStop.cpp: ending a command locally or on the remote side.
#include "install/CommandStarterStop.h"

#include "install/CommandExecution.h"
#include "install/CommandExecutionPump.h"
#include "install/CommandStarter.h"
#include "install/CommandStarterLocal.h"
#include "install/CommandTimeouts.h"
#include "install/ShellWord.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace {

// The signal asked for on the remote side. Its number is 9 on every system that speaks the
// protocol, which carries the number as it is.
const unsigned char kRemoteKill = 9;

const char* const kClosedBefore = "the host had closed the connection that carries the stop";

// Passes of the wait for the remote side's confirmation, between which other cooperative
// threads run, as they do between the passes of a polled command.
const int kPassMs = 100;

// A command after which the login shell that the remote shell service starts has still
// something to do: it runs the command's shell as a child instead of in its own place, and so
// holds the command's standard error until that shell has ended, and the service goes on
// relaying it (and taking a stop) even when the command closes its own. "exit" alone leaves
// with the status of the command in the Bourne and the C shells alike.
const char* const kAfterHeldCommand = ";exit";

// The watcher runs beside the command with the standard-error connection alone; $$ is the
// shell that the execution service started, which leads the command's process group there. It
// kills the group only when the stop request itself (the byte 9, a tab) arrived: a read that
// fails (descriptor 2 a file, or a pipe of a service that relays standard error) or a connection
// that ends without it asks for nothing.
const char* const kWatcher =
    "(IFS= read -r s <&2;[ \"$s\" = \"$(printf '\\011')\" ]&&kill -KILL -$$)"
    " </dev/null >/dev/null & w=$!; sh -c ";
const char* const kAfterCommand = "; s=$?; kill $w 2>/dev/null; exit $s";

// Reads and drops what comes on fd until the remote side closes it, in passes of at most
// kPassMs with pollPassHook between them (also while data keeps coming). false when the time
// ran out.
bool awaitEnd(int fd, double seconds) {
    Deadline deadline(seconds);
    Deadline pass(kPassMs / 1000.0);
    char buffer[4096];
    for (;;) {
        int left = deadline.msLeft();
        if (left <= 0)
            return false;
        int passLeft = pass.msLeft();
        if (passLeft <= 0) {
            pollPassHook();
            pass = Deadline(kPassMs / 1000.0);
            continue;
        }
        int ready = waitFor(fd, POLLIN, Deadline((left < passLeft ? left : passLeft) / 1000.0));
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;
        ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return true; // closed, or reset: the remote side holds it no more
    }
}

// Drops what the remote side sent and nobody reads any more; true when it has closed the
// connection (or reset it), so that nothing sent there reaches the command. A side that is still
// writing has not closed it: the reading stops after a bounded amount.
bool closedByPeer(int fd) {
    char buffer[4096];
    for (int reads = 0; reads < 64;) {
        ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0) {
            ++reads;
            continue;
        }
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
    return false;
}

} // namespace

Str remoteExecCommand(const Str& command) {
    return remoteShellCommand(Str(kWatcher) + shellQuote(command) + kAfterCommand);
}

Str remoteHeldCommand(const Str& command) {
    return remoteShellCommand(command) + kAfterHeldCommand;
}

bool stopCommand(int kind, int err, pid_t child, double seconds, std::string& why) {
    if (kind == TRANSPORT_LOCAL) {
        endLocalCommand(child);
        return true;
    }
    if (kind != TRANSPORT_REMOTE || err < 0) {
        why = "there is no connection to ask the remote side through";
        return false;
    }
    if (closedByPeer(err)) {
        why = kClosedBefore;
        return false;
    }
    ssize_t sent;
    do {
        sent = send(err, &kRemoteKill, 1, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent != 1) {
        // The remote side closed the connection already, so the stop cannot reach the command,
        // and nothing tells whether all it started has ended.
        if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN)
            why = kClosedBefore;
        else
            why = std::string("the signal could not be sent: ") + strerror(errno);
        return false;
    }
    shutdown(err, SHUT_WR);
    if (awaitEnd(err, seconds))
        return true;
    why = "the remote side did not confirm the end within " + secondsPhrase(seconds);
    return false;
}
