// install/RunningCommands.cpp: the table of running commands and the handler that ends them.
#include "install/RunningCommands.h"

#include "install/CommandExecutionPump.h"
#include "install/CommandTimeouts.h"
#include "install/DebugLog.h"
#include "install/RemoteStop.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace {

// More commands than the installer ever runs at once.
const int kSlots = 64;
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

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

// The living EndingSignalsHeld objects, and the mask from before the first of them.
int holds = 0;
sigset_t maskBeforeHolds;

// Whether the wait for the remote ends goes on: not once another of the ending signals waits
// while the handler runs (the user insists).
bool noOtherSignalWaits() {
    sigset_t pending;
    if (sigpending(&pending) != 0)
        return true;
    for (int sig : kEndingSignals)
        if (sigismember(&pending, sig) == 1)
            return false;
    return true;
}

void endCommandsAndLeave(int sig) {
    RemoteEnd stopped[kSlots];
    int count = 0;
    int waitMs = 0;
    for (Slot& slot : slots) {
        int state = slot.state.load(std::memory_order_acquire);
        if (state == SLOT_LOCAL) {
            kill(-slot.group.load(), SIGKILL);
        } else if (state == SLOT_REMOTE) {
            int fd = slot.connection.load();
            if (sendRemoteStop(fd) == 0) {
                stopped[count++] = {fd, true};
                if (slot.waitMs.load() > waitMs)
                    waitMs = slot.waitMs.load();
            }
        }
    }
    awaitRemoteEnds(stopped, count, waitMs, noOtherSignalWaits);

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

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndingSignals)
        sigaddset(&set, sig);
    return set;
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

EndingSignalsHeld::EndingSignalsHeld() {
    sigset_t held = endingSignals();
    sigprocmask(SIG_BLOCK, &held, &previous_);
    if (holds++ == 0)
        maskBeforeHolds = previous_;
}

EndingSignalsHeld::~EndingSignalsHeld() {
    --holds;
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

sigset_t maskOutsideHold() {
    sigset_t mask;
    if (holds > 0)
        mask = maskBeforeHolds;
    else
        sigprocmask(SIG_BLOCK, nullptr, &mask);
    return mask;
}

void endCommandsOnSignals() {
    struct sigaction ending = {};
    ending.sa_handler = endCommandsAndLeave;
    ending.sa_mask = endingSignals();
    for (int sig : kEndingSignals) {
        struct sigaction previous;
        if (sigaction(sig, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &ending, nullptr);
    }
}
