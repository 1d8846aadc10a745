// install/CommandStarter.cpp: numbering, logging and starting host commands.
#include "install/CommandStarter.h"

#include "install/Args.h"
#include "install/CommandStarterFailures.h"
#include "install/CommandStarterLocal.h"
#include "install/CommandStarterMask.h"
#include "install/CommandStarterRemote.h"
#include "install/CommandStarterStop.h"
#include "install/CommandTimeouts.h"
#include "install/DebugLog.h"
#include "install/HostIdentity.h"
#include "install/ShellWord.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

namespace {

// Incremented for every call of startCommand, local or remote, whether or not the start succeeds,
// so the debug log numbers commands from 1 in the order they were asked for.
int commandCounter = 0;
// Both ports stay 0 until a lookup succeeds and are then kept in network byte order, as
// getservbyname gives them.
unsigned short shellPort = 0;
unsigned short execPort = 0;
const char* const ROOT = "root";

// The port of a service in network byte order, looked up while the cache is 0 so that a failed
// lookup is tried again at the next start.
bool servicePort(const char* service, unsigned short& cache, const char* label) {
    // A nonzero cache means an earlier lookup succeeded, so the services database is not asked
    // again.
    if (cache != 0)
        return true;
    servent* entry = getservbyname(service, "tcp");
    if (!entry)
        return false;
    // s_port is already in network byte order: it is stored as is and converted with ntohs only
    // for the log.
    cache = static_cast<unsigned short>(entry->s_port);
    dbFile << label << " port is " << ntohs(cache) << ", real port is " << ntohs(cache)
           << std::endl;
    return true;
}

// What the shell and the execution service have in common: the service's port (message
// `noService` when it has no entry), the set-up under the ConnectTimeout wait, and on failure
// message `refused` followed by what went wrong, in the failure list and in the debug log.
int startRemote(const Str& host, const char* service, unsigned short& port, const char* label,
                long noService, long refused, const RemoteLogin& login, const char* command,
                int* in, int* out, int* err) {
    if (!servicePort(service, port, label)) {
        recordHostFailure(host, noService);
        return 0;
    }
    std::string name(host.chars(), host.length());
    int secondary = -1;
    std::string reason;
    // secondary receives the service's error connection; a negative socket means the set-up
    // failed, and reason then holds the text that goes to the log and into the failure list.
    int socket = connectRemoteService(login, name.c_str(), port, command, connectTimeoutSeconds(),
                                      &secondary, reason);
    if (socket < 0) {
        dbFile << label << " to " << host << " failed: " << reason.c_str() << std::endl;
        recordHostFailure(host, refused);
        recordHostText(host, Str("Reason: ") + reason.c_str());
        return 0;
    }
    *in = socket;
    *out = socket;
    *err = secondary;
    return 1;
}

} // namespace

// The command and the password are copied into std::string so that wipeText can overwrite those
// copies once the masked text exists; only the masked copy is returned.
Str keyClean(const Str& command) {
    std::string text(command.chars(), command.length());
    std::string password(argInfo.installPassword.chars(), argInfo.installPassword.length());
    std::string masked = maskPassword(text, password);
    wipeText(text);
    wipeText(password);
    return Str(masked.data(), static_cast<int>(masked.size()));
}

Str remoteShellCommand(const Str& command) {
    return Str("sh -c ") + shellQuote(command);
}

int startCommand(const Str& host, const Str& command, AccessMethod access, const char* password,
                 int* in, int* out, int* err, pid_t* child, bool* watched) {
    if (child)
        *child = 0;
    if (watched)
        *watched = false;
    // ACCESS_DEFAULT is resolved before anything is logged: with a root password set for the run,
    // a remote command goes to rexec with that password, and without one it goes to rsh.
    if (access == ACCESS_DEFAULT) {
        if (!argInfo.rootPassword.empty()) {
            access = ACCESS_ROOT_PASSWORD;
            password = argInfo.rootPassword.chars();
        } else {
            access = ACCESS_TRUSTED_HOST;
        }
    }
    ++commandCounter;
    dbFile << "executing following command #" << commandCounter << " on " << host << ":\n"
           << keyClean(command) << std::endl;

    // A local host takes this path before access is looked at, so access and password are ignored
    // and the result is kind 1 or 0.
    if (isLocal(host))
        return startLocalCommand(host, command.chars(), in, out, err, child) ? 1 : 0;

    int started = 0;
    // Only a rexec command that actually started is reported as watched; a failed start or an rsh
    // command leaves *watched false, as it was set above.
    if (access == ACCESS_ROOT_PASSWORD) {
        started =
            startRexecCommand(host, remoteExecCommand(command).chars(), password, in, out, err);
        if (watched)
            *watched = started != 0;
    } else
        started = startRcmdCommand(host, remoteHeldCommand(command).chars(), in, out, err);
    return started ? 2 : 0;
}

int startLocalCommand(const Str& host, const char* command, int* in, int* out, int* err,
                      pid_t* child) {
    CommandDescriptors fds;
    pid_t pid = 0;
    int error = 0;
    // Each failure is filed with its errno text: 101 when the pipes fail and 102 when the new
    // process fails. The return after the switch handles a value outside the enumeration.
    switch (spawnLocalShell(command, fds, pid, error)) {
    case SPAWN_OK:
        *in = fds.in;
        *out = fds.out;
        *err = fds.err;
        if (child)
            *child = pid;
        return 1;
    case SPAWN_PIPE_FAILED:
        dbFile << "pipe pairs failed!" << std::endl;
        recordHostFailure(host, 101, Str(strerror(error)));
        return 0;
    case SPAWN_FORK_FAILED:
        dbFile << "fork failed! " << strerror(error) << std::endl;
        recordHostFailure(host, 102, Str(strerror(error)));
        return 0;
    }
    return 0;
}

int startRcmdCommand(const Str& host, const char* command, int* in, int* out, int* err) {
    RemoteLogin login;
    login.service = REMOTE_SHELL;
    login.localUser = ROOT;
    login.remoteUser = ROOT;
    // The shell service logs in as root on both ends without a password. Its failures are 97 when
    // the service has no entry and 99 when the set-up fails.
    return startRemote(host, "shell", shellPort, "rcmd", 97, 99, login, command, in, out, err);
}

int startRexecCommand(const Str& host, const char* command, const char* password, int* in, int* out,
                      int* err) {
    RemoteLogin login;
    login.service = REMOTE_EXEC;
    login.remoteUser = ROOT;
    // A null password is sent as an empty one.
    login.password = password ? password : "";
    return startRemote(host, "exec", execPort, "rexec", 98, 100, login, command, in, out, err);
}

// kind is ignored: local pipes and remote sockets are plain descriptors that are read, written and
// closed the same way.
ssize_t my_read(int, int fd, void* buffer, size_t size) {
    return read(fd, buffer, size);
}

ssize_t my_write(int, int fd, const void* data, size_t length) {
    return write(fd, data, length);
}

int my_close(int, int fd) {
    return close(fd);
}
