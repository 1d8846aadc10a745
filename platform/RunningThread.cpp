// RunningThread.cpp - the runtime's link to the threads substrate.
#include "platform/RunningThread.h"

#include "substrate/threads/cthreads.h"

namespace {
// The thread that initialised the runtime; it keeps the identity it had
// before the substrate existed (null), so frames opened before krx_init stay
// its own.
substrate::cthread_t mainThread = nullptr;
} // namespace

void krx_start_threads() {
    substrate::cthread_init();
    mainThread = substrate::cthread_self();
}

const void* krx_running_thread() {
    substrate::cthread_t self = substrate::cthread_self();
    return self == mainThread ? nullptr : self;
}
