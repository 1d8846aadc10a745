// install/CommandStarterRemote.cpp: the shell/tcp and exec/tcp client protocol under one
// deadline.
#include "install/CommandStarterRemote.h"

#include "install/CommandStarterMask.h"
#include "install/CommandStarterPeer.h"
#include "install/CommandTimeouts.h"
#include "install/OwnedDescriptor.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Room for connections from others that wait beside the service's while we refuse them.
const int kErrorBacklog = 16;

// One set-up in progress: what it talks to, and what went wrong.
class Setup {
public:
    Setup(const RemoteLogin& login, const char* host, double seconds)
        : login_(login), host_(host), seconds_(seconds), deadline_(seconds) {}

    const Deadline& deadline() const { return deadline_; }
    const RemoteLogin& login() const { return login_; }
    bool timedOut() const { return timedOut_; }
    const std::string& reason() const { return reason_; }

    std::string serviceName() const {
        return login_.service == REMOTE_SHELL ? "the remote shell service"
                                              : "the remote execution service";
    }
    void fail(const std::string& why) { reason_ = why; }
    void failWithErrno(const std::string& what, int error) {
        reason_ = what + ": " + strerror(error);
    }
    void timeOut(const char* step) {
        timedOut_ = true;
        reason_ = serviceName() + " on " + host_ + " did not answer within " +
                  secondsPhrase(seconds_) + " " + step + " (setting ConnectTimeout)";
        if (!refused_.empty())
            reason_ += "; " + refused_;
    }
    // A connection that did not come from the service; the last one is told with a time-out.
    void refuseConnection(const std::string& what) { refused_ = what; }
    std::string on() const { return serviceName() + " on " + host_; }

private:
    const RemoteLogin& login_;
    std::string host_;
    double seconds_;
    Deadline deadline_;
    bool timedOut_ = false;
    std::string reason_;
    std::string refused_;
};

void setBlocking(int fd, bool blocking) {
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

// A new TCP socket: for the shell service bound to a free reserved port at or below *port
// (which is set to the port taken), else to any port. Close-on-exec and non-blocking.
int newSocket(RemoteService service, int* port) {
    int fd = service == REMOTE_SHELL ? rresvport_af(port, AF_INET)
                                     : socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        setBlocking(fd, false);
    }
    return fd;
}

bool sendAll(Setup& setup, int fd, const std::string& data, const char* step) {
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            int ready = waitFor(fd, POLLOUT, setup.deadline());
            if (ready == 0) {
                setup.timeOut(step);
                return false;
            }
            if (ready > 0)
                continue;
        }
        setup.failWithErrno("sending to " + setup.on() + " failed", errno);
        return false;
    }
    return true;
}

// Connects to one address. -1 with the reason set when it cannot be reached.
int connectTo(Setup& setup, const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    std::string where =
        std::string("connection to ") + text + " port " + std::to_string(ntohs(address.sin_port));
    int reserved = IPPORT_RESERVED - 1;
    for (;;) {
        OwnedDescriptor fd(newSocket(setup.login().service, &reserved));
        if (fd.get() < 0) {
            setup.failWithErrno(setup.login().service == REMOTE_SHELL
                                    ? "no reserved port for the connection"
                                    : "no socket for the connection",
                                errno);
            return -1;
        }
        int result = connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        int error = result == 0 ? 0 : errno;
        if (error == EINPROGRESS || error == EINTR) {
            int ready = waitFor(fd.get(), POLLOUT, setup.deadline());
            if (ready == 0) {
                setup.timeOut((std::string("while connecting to ") + text).c_str());
                return -1;
            }
            socklen_t length = sizeof error;
            if (ready < 0)
                error = errno;
            else if (getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
        if (error == 0)
            return fd.release();
        // Another connection already uses this reserved port towards the same service.
        if (error == EADDRINUSE && setup.login().service == REMOTE_SHELL &&
            reserved > IPPORT_RESERVED / 2) {
            --reserved;
            continue;
        }
        setup.failWithErrno(where + " failed", error);
        return -1;
    }
}

// Reads the line that follows a refusal byte (or the first byte itself when it is text).
std::string refusalText(Setup& setup, int fd, char first) {
    std::string text;
    if (first != '\1')
        text += first;
    char c;
    while (text.size() < 1024 && text.find('\n') == std::string::npos) {
        ssize_t n = read(fd, &c, 1);
        if (n == 1) {
            text += c;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            waitFor(fd, POLLIN, setup.deadline()) > 0)
            continue;
        break;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Reads the service's answer byte: true for the 0 that says the command runs.
bool readAnswer(Setup& setup, int fd, const char* step) {
    for (;;) {
        int ready = waitFor(fd, POLLIN, setup.deadline());
        if (ready == 0) {
            setup.timeOut(step);
            return false;
        }
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n == 1) {
            if (c == '\0')
                return true;
            std::string text = refusalText(setup, fd, c);
            setup.fail(setup.on() + " refused" + (text.empty() ? "" : ": " + text));
            return false;
        }
        if (n == 0) {
            setup.fail(setup.on() + " closed the connection without an answer");
            return false;
        }
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
            continue;
        setup.failWithErrno("reading the answer of " + setup.on() + " failed", errno);
        return false;
    }
}

// A listening socket for standard error on the control connection's own local address: for the
// shell service on a free reserved port (the first from `reserved` down, then from the top of
// the range), else on any free port. Close-on-exec and non-blocking; -1 with errno set.
int errorListener(RemoteService service, sockaddr_in at, int reserved) {
    OwnedDescriptor fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return -1;
    int tries = service == REMOTE_SHELL ? IPPORT_RESERVED / 2 : 1;
    int port = reserved < IPPORT_RESERVED / 2 || reserved >= IPPORT_RESERVED ? IPPORT_RESERVED - 1
                                                                             : reserved;
    for (int i = 0; i < tries; ++i) {
        at.sin_port = service == REMOTE_SHELL ? htons(static_cast<unsigned short>(port)) : 0;
        if (bind(fd.get(), reinterpret_cast<sockaddr*>(&at), sizeof at) == 0)
            return listen(fd.get(), kErrorBacklog) == 0 ? fd.release() : -1;
        if (errno != EADDRINUSE)
            return -1;
        port = port == IPPORT_RESERVED / 2 ? IPPORT_RESERVED - 1 : port - 1;
    }
    errno = EAGAIN;
    return -1;
}

// Opens the socket for standard error, tells the service its port and takes the service's
// connection back. Connections from anyone else are closed and the wait goes on until the
// deadline. The socket of standard error, or -1 with the reason set.
int openErrorChannel(Setup& setup, int control, int reserved) {
    bool shell = setup.login().service == REMOTE_SHELL;
    sockaddr_in local = {}, server = {};
    socklen_t localLength = sizeof local, serverLength = sizeof server;
    if (getsockname(control, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        getpeername(control, reinterpret_cast<sockaddr*>(&server), &serverLength) != 0) {
        setup.failWithErrno("the connection to " + setup.on() + " failed", errno);
        return -1;
    }
    OwnedDescriptor listener(errorListener(setup.login().service, local, reserved - 1));
    if (listener.get() < 0) {
        setup.failWithErrno(
            shell ? "no reserved port for standard error" : "no port for standard error", errno);
        return -1;
    }
    sockaddr_in bound = {};
    socklen_t length = sizeof bound;
    if (getsockname(listener.get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        setup.failWithErrno("no port for standard error", errno);
        return -1;
    }
    std::string number = std::to_string(ntohs(bound.sin_port));
    if (!sendAll(setup, control, std::string(number.c_str(), number.size() + 1),
                 "while taking the port for standard error"))
        return -1;

    for (;;) {
        pollfd wanted[2] = {{listener.get(), POLLIN, 0}, {control, POLLIN, 0}};
        int ready = poll(wanted, 2, setup.deadline().msLeft());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            setup.timeOut("when asked to connect back for standard error");
            return -1;
        }
        if (ready < 0) {
            setup.failWithErrno("waiting for " + setup.on() + " failed", errno);
            return -1;
        }
        if (wanted[0].revents == 0) {
            // The service spoke or hung up before connecting back: that is its refusal.
            if (readAnswer(setup, control, "after the port for standard error was sent"))
                setup.fail(setup.on() + " did not connect back for standard error");
            return -1;
        }
        sockaddr_in from = {};
        length = sizeof from;
        OwnedDescriptor channel(
            accept4(listener.get(), reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC));
        if (channel.get() < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED)
                continue;
            setup.failWithErrno("taking the connection for standard error failed", errno);
            return -1;
        }
        std::string refusal = errorPeerRefusal(shell, server, from, bound);
        if (refusal.empty())
            return channel.release();
        setup.refuseConnection("a connection for standard error was refused: " + refusal);
    }
}

std::string hostLookupFailure(const char* host, int code) {
    return std::string("the host name `") + host +
           "' cannot be looked up: " + (code == EAI_SYSTEM ? strerror(errno) : gai_strerror(code));
}

} // namespace

int connectRemoteService(const RemoteLogin& login, const char* host, unsigned short port,
                         const char* command, double timeoutSeconds, int* secondary,
                         std::string& reason) {
    *secondary = -1;
    reason.clear();
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int looked = getaddrinfo(host, nullptr, &hints, &found);
    if (looked != 0) {
        reason = hostLookupFailure(host, looked);
        return -1;
    }

    Setup setup(login, host, timeoutSeconds);
    OwnedDescriptor control;
    int reserved = IPPORT_RESERVED - 1;
    for (addrinfo* entry = found; entry && control.get() < 0 && !setup.timedOut();
         entry = entry->ai_next) {
        sockaddr_in address;
        memcpy(&address, entry->ai_addr, sizeof address);
        address.sin_port = port;
        control.reset(connectTo(setup, address));
    }
    freeaddrinfo(found);
    if (control.get() < 0) {
        reason = setup.reason();
        return -1;
    }
    if (login.service == REMOTE_SHELL) {
        sockaddr_in local = {};
        socklen_t length = sizeof local;
        if (getsockname(control.get(), reinterpret_cast<sockaddr*>(&local), &length) == 0)
            reserved = ntohs(local.sin_port);
    }

    OwnedDescriptor channel(openErrorChannel(setup, control.get(), reserved));
    std::string request;
    if (channel.get() >= 0) {
        const char* first = login.service == REMOTE_SHELL ? login.localUser : login.remoteUser;
        const char* second = login.service == REMOTE_SHELL ? login.remoteUser : login.password;
        second = second ? second : "";
        // Sized once, so that no buffer holding the password is given back before it is wiped.
        request.reserve(strlen(first) + strlen(second) + strlen(command) + 3);
        request.append(first).append(1, '\0');
        request.append(second).append(1, '\0');
        request.append(command).append(1, '\0');
    }
    bool started = channel.get() >= 0 &&
                   sendAll(setup, control.get(), request, "while taking the command") &&
                   readAnswer(setup, control.get(), "after the command was sent");
    wipeText(request);
    if (!started) {
        reason = setup.reason();
        return -1;
    }
    setBlocking(control.get(), true);
    setBlocking(channel.get(), true);
    *secondary = channel.release();
    return control.release();
}
