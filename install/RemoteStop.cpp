// install/RemoteStop.cpp: sending the stop request and awaiting the remote side's end.
#include "install/RemoteStop.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>

namespace {

// The most connections one wait watches: more commands than the installer ever runs at once.
const int kMostConnections = 128;
// Longer than any wait asked for; keeps the arithmetic in range.
const long long kLongestWaitMs = 1000LL * 1000 * 1000 * 1000;

long long nowUs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Sends the size bytes of data on fd without blocking and without SIGPIPE; 0 or an errno value.
int sendWhole(int fd, const char* data, size_t size) {
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent += static_cast<size_t>(n);
        else if (n == 0)
            return EIO;
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

} // namespace

bool remoteSideClosed(int fd) {
    char buffer[4096];
    for (int reads = 0; reads < 64;) {
        ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            ++reads;
            continue;
        }
        if (n == 0)
            return true;
        if (errno != EINTR)
            return errno != EAGAIN && errno != EWOULDBLOCK;
    }
    return false; // still coming
}

int sendRemoteStop(int fd) {
    return sendWhole(fd, kRemoteStopRequest, sizeof kRemoteStopRequest);
}

int releaseRemoteWatcher(int fd) {
    return sendWhole(fd, kRemoteWatcherRelease, sizeof kRemoteWatcherRelease);
}

bool awaitRemoteEnds(RemoteEnd* ends, int count, long long ms, RemoteEndPass between) {
    if (count > kMostConnections)
        count = kMostConnections;
    long long end = nowUs() + (ms < kLongestWaitMs ? ms : kLongestWaitMs) * 1000;
    long long passEnd = nowUs() + kRemoteEndPassMs * 1000;
    for (;;) {
        pollfd wanted[kMostConnections];
        int from[kMostConnections]; // the entry of ends that each of wanted watches
        int open = 0;
        for (int i = 0; i < count; ++i) {
            if (ends[i].fd >= 0) {
                from[open] = i;
                wanted[open++] = {ends[i].fd, POLLIN, 0};
            }
        }
        if (open == 0)
            return true;
        long long now = nowUs();
        if (now >= end)
            return false;
        if (now >= passEnd) {
            if (between && !between())
                return false;
            for (int j = 0; j < open; ++j) {
                if (ends[from[j]].carriesStop)
                    sendRemoteStop(wanted[j].fd);
            }
            passEnd = nowUs() + kRemoteEndPassMs * 1000;
            continue;
        }
        // Rounded up, so that the wait never ends early.
        long long waitMs = ((end < passEnd ? end : passEnd) - now + 999) / 1000;
        int ready = poll(wanted, static_cast<nfds_t>(open), static_cast<int>(waitMs));
        if (ready < 0 && errno != EINTR)
            return false;
        for (int j = 0; ready > 0 && j < open; ++j) {
            if (wanted[j].revents != 0 && remoteSideClosed(wanted[j].fd))
                ends[from[j]].fd = -1;
        }
    }
}
