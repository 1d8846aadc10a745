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
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kClosedBefore = "the host had closed the connection that carries the stop";

// A command after which the login shell that the remote shell service starts has still
// something to do: it runs the command's shell as a child instead of in its own place, and so
// holds the command's standard error until that shell has ended, and the service goes on
// relaying it (and taking a stop) even when the command closes its own. "exit" alone leaves
// with the status of the command in the Bourne and the C shells alike.
const char* const kAfterHeldCommand = ";exit";

// The shell that the execution service starts does for the command what in.rshd does: the
// command's standard error goes through a pipe that cat copies to the connection, so that the
// copy lasts for as long as anything of the command holds its standard error; beside cat a
// watcher reads the connection and kills the command's process group when the stop request
// arrives (a line of the signal's byte alone), and only then ($$, that shell, leads the group).
// The command runs in a subshell of its own, started from a pipeline's first process, and the
// shell leaves with its status, which comes back on descriptor 5 of the command substitution;
// the shell holds the connection of standard output until the copy has ended, so that once that
// output has ended nothing of the command holds either connection and the client lets the
// watcher go (releaseRemoteWatcher, RemoteStop.h). cat runs in a session of its own (where the
// host has setsid), out of the stop's reach: it ends only once nothing holds the pipe any more,
// so that a stop leaves the connection open, and unconfirmed, for as long as something outside
// the command's group (started through setsid, say) holds the command's standard error. The
// watcher is no job of the command's shell, and it holds neither the pipe nor standard output.
// A read that fails (descriptor 2 a file, or a pipe of a service that relays standard error)
// asks for nothing. Each redirection is made in the process it is for (never on a group in the
// process that forks the watcher), since a shell's saved copy of a redirected descriptor goes
// on to the subshells it forks. For "make":
//   exec 4>&1;s=$(exec 5>&1;{ (make
//   ) 2>&1 >&4 4>&- 5>&-;echo $? >&5;}|{ (IFS= read -r s <&2;[ "$s" = "<TAB>" ]&&kill -KILL -$$)
//   </dev/null >/dev/null 4>&- 5>&-& command -v setsid >/dev/null&&exec setsid cat >&2 4>&- 5>&-;
//   exec cat >&2 4>&- 5>&-;});exit $s
// where <TAB> is the request's signal byte (9) itself.
const char* const kBeforeCommand = "exec 4>&1;s=$(exec 5>&1;{ (";
const char* const kBeforeSignal =
    "\n) 2>&1 >&4 4>&- 5>&-;echo $? >&5;}|{ (IFS= read -r s <&2;[ \"$s\" = \"";
const char* const kAfterSignal =
    "\" ]&&kill -KILL -$$) </dev/null >/dev/null 4>&- 5>&-& "
    "command -v setsid >/dev/null&&exec setsid cat >&2 4>&- 5>&-;exec cat >&2 4>&- 5>&-;});exit $s";

// How soon after the stop request went out the remote side is to close the command's
// connections for the stop to count as their end: a holder that lets go of them later ended by
// itself, or was ended by something else.
const double kPromptEndSeconds = 3;

// Lets other cooperative threads run between the passes of the wait for the remote side.
bool letOthersRun() {
    pollPassHook();
    return true;
}

// Reads and drops what has come on the pipe fd, without waiting; true once it has ended (its
// end, or an error after which nothing more comes from it).
bool pipeEnded(int fd) {
    char buffer[4096];
    for (int reads = 0; reads < 64; ++reads) {
        pollfd ready = {fd, POLLIN, 0};
        int polled = poll(&ready, 1, 0);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return polled < 0;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return true;
    }
    return false; // still coming
}

// Whether nothing is left of the process group that the local command's shell led, once that
// shell has been waited for (until then its group lives on in it).
bool localGroupGone(pid_t child, bool& waited) {
    if (!waited) {
        pid_t got = waitpid(child, nullptr, WNOHANG);
        waited = got == child || (got < 0 && errno == ECHILD);
    }
    return waited && kill(-child, 0) != 0 && errno == ESRCH;
}

// The local half of stopCommand: kills the group and waits, in passes that let other threads
// run, until its pipes have ended. Pipes still open once nothing of the group is left are held
// by something the command started outside its group, which the stop did not reach: that is
// said at once.
bool stopLocalCommand(int out, int err, pid_t child, double seconds, std::string& why) {
    if (child <= 0) {
        why = "there is no process group to send the signal to";
        return false;
    }
    endLocalCommand(child);
    int pipes[] = {out, err};
    bool waited = false;
    Deadline deadline(seconds);
    for (;;) {
        pollfd wanted[2];
        int open = 0;
        for (int& fd : pipes) {
            if (fd >= 0 && pipeEnded(fd))
                fd = -1;
            if (fd >= 0)
                wanted[open++] = {fd, POLLIN, 0};
        }
        if (open == 0)
            return true;
        if (localGroupGone(child, waited)) {
            why = "something it started outside its process group holds its output still";
            return false;
        }
        int left = deadline.msLeft();
        if (left <= 0) {
            why = "its output was held still " + secondsPhrase(seconds) +
                  " after its process group was killed";
            return false;
        }
        int passMs = left < kRemoteEndPassMs ? left : kRemoteEndPassMs;
        if (poll(wanted, static_cast<nfds_t>(open), passMs) < 0 && errno != EINTR) {
            why = std::string("waiting for its output to end failed: ") + strerror(errno);
            return false;
        }
        letOthersRun();
    }
}

} // namespace

Str remoteExecCommand(const Str& command) {
    static_assert(kRemoteStopSignal == '\t', "the request's byte stands in the watcher as it is");
    return remoteShellCommand(Str(kBeforeCommand) + command + kBeforeSignal + "\t" + kAfterSignal);
}

Str remoteHeldCommand(const Str& command) {
    return remoteShellCommand(command) + kAfterHeldCommand;
}

bool stopCommand(int kind, int out, int err, pid_t child, double seconds, std::string& why) {
    if (kind == TRANSPORT_LOCAL)
        return stopLocalCommand(out, err, child, seconds, why);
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
    // one that closed its standard error may hold its output still. What lets go of them only
    // later was not ended by the stop (something the command started outside its group).
    RemoteEnd ends[] = {{err, true}, {out, false}};
    double prompt = seconds < kPromptEndSeconds ? seconds : kPromptEndSeconds;
    double ms = std::ceil(prompt * 1000);
    if (awaitRemoteEnds(ends, out >= 0 ? 2 : 1,
                        ms < 1e12 ? static_cast<long long>(ms) : 1000000000000LL, letOthersRun))
        return true;
    why = "the remote side did not confirm the end within " + secondsPhrase(prompt);
    return false;
}
