// install/CommandStarterStop.cpp: ending a command locally or on the remote side.
#include "install/CommandStarterStop.h"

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

// The watcher runs beside the command with the standard-error connection alone; $$ is the
// shell that the execution service started, which leads the command's process group there.
const char* const kWatcher = "(read s <&2; kill -KILL -$$) </dev/null >/dev/null & w=$!; sh -c ";
const char* const kAfterCommand = "; s=$?; kill $w 2>/dev/null; exit $s";

// Reads and drops what comes on fd until the remote side closes it. false when the time ran out.
bool awaitEnd(int fd, double seconds) {
    Deadline deadline(seconds);
    char buffer[4096];
    for (;;) {
        if (waitFor(fd, POLLIN, deadline) <= 0)
            return false;
        ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return true; // closed, or reset: the remote side holds it no more
    }
}

} // namespace

Str remoteExecCommand(const Str& command) {
    return remoteShellCommand(Str(kWatcher) + shellQuote(command) + kAfterCommand);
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
    ssize_t sent;
    do {
        sent = send(err, &kRemoteKill, 1, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent != 1) {
        // The remote side closed the connection already: nothing of the command holds it.
        if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN)
            return true;
        why = std::string("the signal could not be sent: ") + strerror(errno);
        return false;
    }
    shutdown(err, SHUT_WR);
    if (awaitEnd(err, seconds))
        return true;
    why = "the remote side did not confirm the end within " + secondsPhrase(seconds);
    return false;
}
