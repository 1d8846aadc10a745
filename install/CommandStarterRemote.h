// install/CommandStarterRemote.h: the client side of the remote shell service (shell/tcp, as
// rcmd(3) speaks it) and the remote execution service (exec/tcp, as rexec(3) speaks it), with
// a bounded wait.
//
// The protocol is the services' own, so the system's in.rshd and in.rexecd serve it: connect
// (for the shell service from a reserved port), send the port of a second socket on which the
// service connects back for the command's standard error, send the user names (or the user
// and password) and the command, and read the answer byte (0 for success, else a line of
// text). The second socket listens only on our own address of the first connection and takes
// only the service's connection (CommandStarterPeer.h); anyone else's is closed. Unlike the library
// calls, every step waits at most until one deadline, and what went wrong comes back as a text
// instead of being printed on standard error.
//
// On success the caller owns both sockets (close-on-exec, in blocking mode).
#ifndef INSTALL_COMMANDSTARTERREMOTE_H
#define INSTALL_COMMANDSTARTERREMOTE_H

#include <string>

enum RemoteService {
    REMOTE_SHELL, // shell/tcp: reserved ports, local and remote user, trusted-host access
    REMOTE_EXEC   // exec/tcp: user and password
};

struct RemoteLogin {
    RemoteService service = REMOTE_SHELL;
    const char* localUser = ""; // the shell service only
    const char* remoteUser = "";
    const char* password = ""; // the execution service only
};

// Starts command on host through the service listening at port (network byte order), waiting
// at most timeoutSeconds for the whole set-up (the host name lookup aside, which the resolver
// bounds itself). Returns the socket that carries the command's standard input and output and
// sets *secondary to the socket of its standard error; or returns -1 with reason saying what
// went wrong ("the host name `x' cannot be looked up: Name or service not known", "connection
// to 127.0.0.2 port 514 failed: Connection refused", "the remote shell service on x refused:
// Permission denied.", "the remote shell service on x did not answer within 60 seconds
// when asked to connect back for standard error (setting ConnectTimeout); a connection for
// standard error was refused: 127.0.0.1 port 40000 is not a reserved port").
int connectRemoteService(const RemoteLogin& login, const char* host, unsigned short port,
                         const char* command, double timeoutSeconds, int* secondary,
                         std::string& reason);

#endif
