// install/RemoteStop.h: the stop request of a remote command and the wait for its end, in the
// one form that both the normal stop (stopCommand, CommandStarterStop.h) and the handler of the
// signals that end the installer (RunningCommands.h) use.
//
// A remote command is ended through its standard-error connection, the way the remote shell
// protocol carries a signal: the client sends the signal's number as one byte, and the remote
// side (in.rshd, or the watcher that remoteExecCommand runs beside the command) kills the
// command's process group; the remote side closes the command's connections once nothing there
// holds them any more. in.rshd acts on each byte as it comes, and one that comes before the
// command's process group exists there is lost, so the request goes again at every pass of the
// wait until the connections have closed. Everything here may be called from a signal handler:
// no allocation, no lock, only async-signal-safe system calls. The descriptors belong to the
// caller.
#ifndef INSTALL_REMOTESTOP_H
#define INSTALL_REMOTESTOP_H

// The signal asked for: SIGKILL, whose number is 9 on every system that speaks the protocol,
// which carries the number as it is.
const unsigned char kRemoteStopSignal = 9;

// The stop request: the signal's number and a newline, which ends the line that our watcher
// reads. in.rshd takes the newline for signal 10 (SIGUSR1) of the same group, which comes after
// the SIGKILL and so finds nothing of the command left.
const char kRemoteStopRequest[] = {static_cast<char>(kRemoteStopSignal), '\n'};

// What lets the watcher of a command run through the remote execution service go without a
// stop: an empty line (remoteExecCommand, CommandStarterStop.h).
const char kRemoteWatcherRelease[] = {'\n'};

// Sends the release on fd, once the command's standard output has ended. Returns 0 when it
// went out, else the errno value of the send that failed.
int releaseRemoteWatcher(int fd);

// Reads and drops what has come on fd; true when the remote side has closed it (or reset it).
// A side that is still writing has not closed it: the reading stops after a bounded amount.
bool remoteSideClosed(int fd);

// Sends the stop request on fd. Returns 0 when it went out, else the errno value of the send
// that failed (EPIPE, ECONNRESET or ENOTCONN: the remote side had closed fd).
int sendRemoteStop(int fd);

// One connection that a wait watches, and whether the stop request goes on it.
struct RemoteEnd {
    int fd;
    bool carriesStop;
};

// What the wait does between its passes, each at most kRemoteEndPassMs long; false ends the
// wait at once.
const int kRemoteEndPassMs = 100;
using RemoteEndPass = bool (*)();

// Waits until the remote side has closed (or reset) every connection of ends whose fd is not -1,
// reading and dropping what comes on them meanwhile, and sets the fd of each such entry to -1.
// After every pass sends the stop request again on each connection that carries it and is still
// open. Gives up after ms milliseconds, when a wait fails, or when between() says so; between may
// be null. Returns true when every connection was closed.
bool awaitRemoteEnds(RemoteEnd* ends, int count, long long ms, RemoteEndPass between);

#endif
