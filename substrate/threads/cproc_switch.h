// substrate/threads/cproc_switch.h: what travels with every switch between cprocs: errno and
// the C++ runtime's exception state of the kernel thread, saved into the outgoing cproc and
// loaded from the incoming one, and the address sanitizer's notice of the stack change.
//
// Inline so that cthread_yield costs one call into the machine routine. Every cproc runs on
// the one kernel thread that initialised the substrate; the addresses of that thread's errno
// and exception globals are looked up once, when the first cproc is made.
#pragma once

#include "substrate/threads/cthread_internals.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define CPROC_TELL_ASAN 1
#else
#define CPROC_TELL_ASAN 0
#endif

namespace substrate {

// The layout of a kernel thread's exception globals in the C++ runtime (Itanium C++ ABI).
struct cproc_exception_globals {
    void* caught_exceptions;
    unsigned int uncaught_exceptions;
};

struct cproc_kernel_thread {
    int* errno_location;
    cproc_exception_globals* exceptions;
};
extern cproc_kernel_thread cproc_bound_thread;
void cproc_bind_kernel_thread(); // by the kernel thread that makes the first cproc

inline void cproc_save_state(cproc_t p) {
    p->saved_errno = *cproc_bound_thread.errno_location;
    p->saved_caught_exceptions = cproc_bound_thread.exceptions->caught_exceptions;
    p->saved_uncaught_exceptions = cproc_bound_thread.exceptions->uncaught_exceptions;
}

inline void cproc_load_state(const cproc* p) {
    *cproc_bound_thread.errno_location = p->saved_errno;
    cproc_bound_thread.exceptions->caught_exceptions = p->saved_caught_exceptions;
    cproc_bound_thread.exceptions->uncaught_exceptions = p->saved_uncaught_exceptions;
}

// Switches from out to in, which the caller has made ur_cthread_self: errno and the exception
// state go out with out and come in with in before the stacks change, so nothing is left to do
// after the switch and a call in tail position returns straight into in's caller. Returns when
// out is switched to again.
inline void cproc_switch_to(cproc_t out, cproc_t in) {
    cproc_save_state(out);
    cproc_load_state(in);
#if CPROC_TELL_ASAN
    void* fake_stack = nullptr;
    __sanitizer_start_switch_fiber(&fake_stack, in->stack_bottom, in->stack_size);
    cproc_switch(&out->saved_sp, &in->saved_sp);
    __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
#else
    cproc_switch(&out->saved_sp, &in->saved_sp);
#endif
}

} // namespace substrate
