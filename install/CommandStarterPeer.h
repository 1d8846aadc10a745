// install/CommandStarterPeer.h: whether a connection made to the port we opened for a remote
// command's standard error comes from the remote service. Anyone who can reach the port may
// connect first; such a connection is refused and the wait goes on.
//
// The service connects back from the server's own address, and the shell service from a
// reserved port as well (below 1024, which only root may bind). When the server is this very
// machine (a loopback address or one of its own), every local user can connect from the same
// addresses: then the connection is taken only when the socket at its other end is held by
// root, as the kernel's table of TCP sockets shows.
#ifndef INSTALL_COMMANDSTARTERPEER_H
#define INSTALL_COMMANDSTARTERPEER_H

#include <netinet/in.h>
#include <string>

// Empty when `peer`, which connected to `ours`, may carry the standard error of a command on
// `server`; otherwise why not ("127.0.0.1 port 40000 is not a reserved port").
std::string errorPeerRefusal(bool reservedPort, const sockaddr_in& server, const sockaddr_in& peer,
                             const sockaddr_in& ours);

// Whether address is one of this machine's own (loopback included).
bool isOwnAddress(const in_addr& address);

// The user id holding the connected TCP socket of this machine that runs from `from` to `to`;
// -1 when there is none.
long localSocketOwner(const sockaddr_in& from, const sockaddr_in& to);

#endif
