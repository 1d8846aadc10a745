// install/CommandStarterPeer.cpp: telling the remote service's connection back from others.
#include "install/CommandStarterPeer.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <ifaddrs.h>
#include <sstream>
#include <sys/socket.h>

namespace {

// The state of a connected socket in the kernel's tables.
const unsigned kEstablished = 1;

std::string endpoint(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + " port " + std::to_string(ntohs(address.sin_port));
}

// An address of /proc/net/tcp ("0100007F:0202": the address word as the kernel holds it, the
// port in host order) or of /proc/net/tcp6 (four such words), as an IPv4 endpoint; false for
// an IPv6 address that is not an IPv4 one.
bool parseEndpoint(const std::string& text, sockaddr_in& address) {
    // The address ends at offset 8 in /proc/net/tcp and at offset 32 in /proc/net/tcp6; any other
    // layout is rejected.
    size_t colon = text.find(':');
    if (colon == std::string::npos || (colon != 8 && colon != 32))
        return false;
    // The IPv4 word is always the last 8 hex digits before the colon; for tcp6 it follows the
    // 24-digit IPv4-mapped prefix, which is checked on the next line.
    std::string word = text.substr(colon - 8, 8);
    if (colon == 32 && text.compare(0, 24, "0000000000000000FFFF0000") != 0)
        return false;
    address = {};
    address.sin_family = AF_INET;
    // The word is stored into s_addr unchanged because it shows the address as the kernel holds it
    // in memory. std::stoul throws on digits that are not hex, and the caller catches that.
    address.sin_addr.s_addr = static_cast<in_addr_t>(std::stoul(word, nullptr, 16));
    address.sin_port =
        htons(static_cast<unsigned short>(std::stoul(text.substr(colon + 1), nullptr, 16)));
    return true;
}

bool same(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

long ownerIn(const char* table, const sockaddr_in& from, const sockaddr_in& to) {
    std::ifstream in(table);
    std::string line;
    // A file that cannot be opened yields no lines, so the result is -1, the same as for no match.
    std::getline(in, line); // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits;
        long uid = -1;
        // The eighth field is the owning uid; lines that do not split into these fields are
        // skipped.
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid))
            continue;
        sockaddr_in localEnd, remoteEnd;
        try {
            if (!parseEndpoint(local, localEnd) || !parseEndpoint(remote, remoteEnd) ||
                std::stoul(state, nullptr, 16) != kEstablished)
                continue;
        } catch (const std::exception&) {
            continue;
        }
        // The first established socket whose local end is `from` and whose remote end is `to`
        // gives the owner.
        if (same(localEnd, from) && same(remoteEnd, to))
            return uid;
    }
    return -1;
}

} // namespace

bool isOwnAddress(const in_addr& address) {
    if ((ntohl(address.s_addr) >> IN_CLASSA_NSHIFT) == IN_LOOPBACKNET)
        return true;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return false;
    bool own = false;
    for (ifaddrs* entry = interfaces; entry && !own; entry = entry->ifa_next) {
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET)
            own = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr ==
                  address.s_addr;
    }
    freeifaddrs(interfaces);
    return own;
}

long localSocketOwner(const sockaddr_in& from, const sockaddr_in& to) {
    long uid = ownerIn("/proc/net/tcp", from, to);
    // /proc/net/tcp6 is searched only when /proc/net/tcp has no match, for a dual-stack socket
    // that lists the IPv4 ends in mapped form.
    return uid >= 0 ? uid : ownerIn("/proc/net/tcp6", from, to);
}

std::string errorPeerRefusal(bool reservedPort, const sockaddr_in& server, const sockaddr_in& peer,
                             const sockaddr_in& ours) {
    unsigned short port = ntohs(peer.sin_port);
    // With reservedPort, the peer's port must lie in 512..1023: 1023 passes, while 511 and 1024
    // are refused.
    if (reservedPort && (port >= IPPORT_RESERVED || port < IPPORT_RESERVED / 2))
        return endpoint(peer) + " is not a reserved port";
    // For a server on another machine, only the peer's address is checked against the server's
    // address, and the port number of the peer is not checked here.
    if (!isOwnAddress(server.sin_addr)) {
        if (peer.sin_addr.s_addr != server.sin_addr.s_addr)
            return endpoint(peer) + " is not the server's address";
        return "";
    }
    // When the server is this machine, the peer must be a connected local socket from peer to ours
    // whose owner has uid 0. An empty result means the peer is accepted.
    long owner = localSocketOwner(peer, ours);
    if (owner < 0)
        return endpoint(peer) + " is no connected socket of this machine";
    if (owner != 0)
        return endpoint(peer) + " is held by user " + std::to_string(owner) + ", not root";
    return "";
}
