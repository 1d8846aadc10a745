// install/RunningCommands.cpp: the table of running commands and the handler that ends them.
#include "install/RunningCommands.h"

#include "install/CommandExecutionPump.h"
#include "install/CommandTimeouts.h"
#include "install/DebugLog.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// More commands than the installer ever runs at once.
const int kSlots = 64;
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The stop request, as stopCommand sends it.
const char kStopRequest = 9;

enum SlotState { SLOT_FREE = 0, SLOT_FILLING, SLOT_LOCAL, SLOT_REMOTE };

// An entry is claimed (FREE to FILLING), filled, and then published with its kind; the handler
// looks only at published entries, so one it interrupts halfway is never half read.
struct Slot {
    std::atomic<int> state{SLOT_FREE};
    std::atomic<pid_t> group{0};
    std::atomic<int> connection{-1};
    std::atomic<int> waitMs{0};
};

Slot slots[kSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the table without locks");
static_assert(std::atomic<pid_t>::is_always_lock_free, "the handler reads the table without locks");

long long nowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Whether one of the ending signals waits while the handler runs: the user insists.
bool anotherSignalWaits() {
    sigset_t pending;
    if (sigpending(&pending) != 0)
        return false;
    for (int sig : kEndingSignals)
        if (sigismember(&pending, sig) == 1)
            return true;
    return false;
}

// Waits until the remote sides have closed the given connections, reading and dropping what
// they send meanwhile, until the longest of their waits is over.
void awaitRemoteEnds(pollfd* wanted, int count, int waitMs) {
    long long end = nowMs() + waitMs;
    for (;;) {
        int open = 0;
        for (int i = 0; i < count; ++i)
            open += wanted[i].fd >= 0;
        long long left = end - nowMs();
        if (open == 0 || left <= 0 || anotherSignalWaits())
            return;
        int ready =
            poll(wanted, static_cast<nfds_t>(count), left < 100 ? static_cast<int>(left) : 100);
        if (ready < 0 && errno != EINTR)
            return;
        for (int i = 0; ready > 0 && i < count; ++i) {
            if (wanted[i].fd < 0 || wanted[i].revents == 0)
                continue;
            char buffer[4096];
            ssize_t n = recv(wanted[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
                wanted[i].fd = -1; // closed: the command's group has ended there
        }
    }
}

void endCommandsAndLeave(int sig) {
    pollfd wanted[kSlots];
    int count = 0;
    int waitMs = 0;
    for (Slot& slot : slots) {
        int state = slot.state.load(std::memory_order_acquire);
        if (state == SLOT_LOCAL) {
            kill(-slot.group.load(), SIGKILL);
        } else if (state == SLOT_REMOTE) {
            int fd = slot.connection.load();
            if (send(fd, &kStopRequest, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) {
                shutdown(fd, SHUT_WR);
                wanted[count++] = {fd, POLLIN, 0};
                if (slot.waitMs.load() > waitMs)
                    waitMs = slot.waitMs.load();
            }
        }
    }
    awaitRemoteEnds(wanted, count, waitMs);

    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(sig, &byDefault, nullptr);
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, sig);
    sigprocmask(SIG_UNBLOCK, &mask, nullptr);
    raise(sig);
    _exit(128 + sig);
}

} // namespace

RunningCommand::RunningCommand(int kind, pid_t group, int stopConnection) : slot_(-1) {
    bool local = kind == TRANSPORT_LOCAL && group > 0;
    bool remote = kind == TRANSPORT_REMOTE && stopConnection >= 0;
    if (!local && !remote)
        return;
    for (int i = 0; i < kSlots && slot_ < 0; ++i) {
        int free = SLOT_FREE;
        if (slots[i].state.compare_exchange_strong(free, SLOT_FILLING))
            slot_ = i;
    }
    if (slot_ < 0) {
        dbFile << "more commands run than a signal can end: this one is not ended by one"
               << std::endl;
        return;
    }
    Slot& slot = slots[slot_];
    slot.group.store(local ? group : 0);
    slot.connection.store(remote ? stopConnection : -1);
    double ms = connectTimeoutSeconds() * 1000;
    slot.waitMs.store(ms > 1e9 ? 1000000000 : static_cast<int>(ms));
    slot.state.store(local ? SLOT_LOCAL : SLOT_REMOTE, std::memory_order_release);
}

RunningCommand::~RunningCommand() {
    if (slot_ >= 0)
        slots[slot_].state.store(SLOT_FREE, std::memory_order_release);
}

void endCommandsOnSignals() {
    struct sigaction ending = {};
    ending.sa_handler = endCommandsAndLeave;
    sigemptyset(&ending.sa_mask);
    for (int sig : kEndingSignals)
        sigaddset(&ending.sa_mask, sig);
    for (int sig : kEndingSignals) {
        struct sigaction previous;
        if (sigaction(sig, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &ending, nullptr);
    }
}
