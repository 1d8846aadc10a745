// tests/install/RogueFirstRelay.h: a connection from someone else reaching the port that a
// remote shell or remote execution client opened for standard error before the real service's
// connection does.
//
// The relay listens on an address of its own in place of a test host's service and passes the
// client's connection on to the real service. Between the client naming its port and the
// service hearing it, the relay connects to that port as the rogue would: so the rogue's
// connection always comes first, and the real service's follows. It runs in a child process
// and ends when both sides of the relayed connection have ended.
#ifndef TESTS_INSTALL_ROGUEFIRSTRELAY_H
#define TESTS_INSTALL_ROGUEFIRSTRELAY_H

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

enum RogueKind {
    ROGUE_NOBODY,           // user nobody, to the address the client connected from
    ROGUE_NOBODY_ELSEWHERE, // user nobody, to another address of this machine
    ROGUE_UNRESERVED_PORT,  // root, but from a port that is not a reserved one
};

class RogueFirstRelay {
public:
    // Listens on address:port and relays to server:port; a reserved source port towards the
    // shell service.
    RogueFirstRelay(const char* address, int port, const std::string& server, RogueKind rogue)
        : rogue_(rogue) {
        int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in at = endpoint(address, port);
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            listen(listener, 4) != 0 || pipe2(report_, O_CLOEXEC) != 0) {
            if (listener >= 0)
                close(listener);
            return;
        }
        child_ = fork();
        if (child_ == 0) {
            close(report_[0]);
            alarm(60);
            _exit(relay(listener, endpoint(server.c_str(), port), port == 514));
        }
        close(listener);
        close(report_[1]);
    }
    ~RogueFirstRelay() {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (report_[0] >= 0)
            close(report_[0]);
    }
    bool ok() const { return child_ > 0; }

    // What became of the rogue's connection: "connected" or "refused"; empty when the relay
    // never came so far. Waits for the relay to end.
    std::string rogueOutcome() {
        std::string text;
        char buffer[64];
        ssize_t n;
        while ((n = read(report_[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }

private:
    static sockaddr_in endpoint(const char* address, int port) {
        sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<unsigned short>(port));
        inet_pton(AF_INET, address, &at.sin_addr);
        return at;
    }

    // The rogue's socket, made as user nobody or as root from a port above the reserved ones.
    int rogueSocket() {
        uid_t nobody = 65534;
        if (passwd* entry = getpwnam("nobody"))
            nobody = entry->pw_uid;
        bool asNobody = rogue_ != ROGUE_UNRESERVED_PORT;
        if (asNobody && seteuid(nobody) != 0)
            return -1;
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (asNobody && seteuid(0) != 0)
            _exit(3);
        return fd;
    }

    // Connects the rogue to the client's port for standard error; -1 when refused.
    int connectRogue(const sockaddr_in& client, const std::string& portText) {
        sockaddr_in target = client;
        if (rogue_ == ROGUE_NOBODY_ELSEWHERE)
            inet_pton(AF_INET, "127.0.0.5", &target.sin_addr);
        target.sin_port = htons(static_cast<unsigned short>(std::stoi(portText)));
        int fd = rogueSocket();
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0)
            return fd;
        if (fd >= 0)
            close(fd);
        return -1;
    }

    static void say(int fd, const char* text) {
        if (write(fd, text, strlen(text)) < 0)
            _exit(4);
    }

    int relay(int listener, const sockaddr_in& server, bool reserved) {
        int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        close(listener);
        if (client < 0)
            return 1;
        // The client's first words: its port for standard error, up to a NUL.
        std::string portText;
        char c;
        while (read(client, &c, 1) == 1) {
            portText += c;
            if (c == '\0')
                break;
        }
        if (portText.empty() || portText.back() != '\0')
            return 1;
        sockaddr_in from = {};
        socklen_t length = sizeof from;
        getpeername(client, reinterpret_cast<sockaddr*>(&from), &length);
        int rogue = connectRogue(from, portText);
        say(report_[1], rogue >= 0 ? "connected" : "refused");
        close(report_[1]);

        int port = IPPORT_RESERVED - 1;
        int service = reserved ? rresvport(&port) : socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (service < 0 ||
            connect(service, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0 ||
            send(service, portText.data(), portText.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(portText.size()))
            return 1;
        pass(client, service);
        if (rogue >= 0)
            close(rogue);
        return 0;
    }

    // Copies both ways until both directions have ended.
    static void pass(int client, int service) {
        int from[2] = {client, service}, to[2] = {service, client};
        bool open[2] = {true, true};
        char buffer[16384];
        while (open[0] || open[1]) {
            pollfd wanted[2] = {{open[0] ? from[0] : -1, POLLIN, 0},
                                {open[1] ? from[1] : -1, POLLIN, 0}};
            if (poll(wanted, 2, -1) < 0 && errno != EINTR)
                return;
            for (int i = 0; i < 2; ++i) {
                if (!open[i] || wanted[i].revents == 0)
                    continue;
                ssize_t n = read(from[i], buffer, sizeof buffer);
                if (n <= 0 || send(to[i], buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) {
                    shutdown(to[i], SHUT_WR);
                    open[i] = false;
                }
            }
        }
    }

    RogueKind rogue_;
    pid_t child_ = -1;
    int report_[2] = {-1, -1};
};

#endif
