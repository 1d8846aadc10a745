// substrate/threads/cthread_internals.h: the records and shared state behind cthreads.h, the
// cproc layer (execution contexts) and the machine routines that switch between them.
//
// For the substrate's own files and for tests that inspect its state. A cproc owns its stack
// block; the first cproc runs on the process's own stack and owns none. The ready queue holds
// the running cproc at its head; every other cproc is further down the ready queue or in
// exactly one wait queue.
#pragma once

#include "substrate/threads/cthreads.h"

#include <csetjmp>
#include <cstddef>

namespace substrate {

struct cthread : cthread_queue_link {
    mutex lock;         // guards flags and result
    condition done;     // signalled when the function has ended
    int flags;          // CT_MAIN, CT_DONE, CT_DETACHED
    jmp_buf exit_point; // where cthread_exit returns to
    cthread_fn_t func;
    any_t arg;
    any_t result;
    const char* name;
    any_t data; // head of the thread's key values (posix_threads.h)
};

enum : int { CPROC_RUNNING = 0, CPROC_SPINNING = 1, CPROC_BLOCKED = 2 };

struct cproc : cthread_queue_link {
    cthread_t thread; // null while idle
    int saved_errno;
    void* saved_sp;
    int state;
    char* stack_block; // null for the first cproc
    std::size_t stack_bytes;

    // The C++ runtime's exception state of this kernel thread (caught exceptions, uncaught
    // count) while the cproc is switched out; saved and restored with errno.
    void* saved_caught_exceptions;
    unsigned int saved_uncaught_exceptions;
    // The stack this cproc runs on, as the address sanitizer is told at every switch.
    const void* stack_bottom;
    std::size_t stack_size;
};

// ---- Shared state of the cthread layer ----
extern cthread_queue waiting_cthreads;
extern mutex cthread_table_lock;
extern condition cthread_queued;
extern condition cproc_went_idle;
extern int n_cprocs;
extern int n_cthreads;
extern int cproc_limit;
extern int cthreads_initialised;

// ---- Shared state of the cproc layer ----
extern cthread_queue ready_cprocs;
extern cproc_t ur_cthread_self;
extern int cprocs_initialised;
extern long cthread_stack_size;
extern long cached_page_size;
extern long big_stack;

// Sanitizer builds need deeper stacks: each new cproc's stack is this many times the size
// asked for (1 in ordinary builds).
extern const long cthread_stack_scale;

cthread_t cthread_new_record(); // zeroed; null when out of memory
cproc_t cproc_new_record();     // zeroed; ends the process when out of memory
void cthread_assoc(cproc_t p, cthread_t t);

// The life of every cproc but the first; never returns. The machine routine cproc_start jumps
// here, hence the fixed symbol name.
[[noreturn]] void cthread_body(cproc_t self) __asm__("substrate_cthread_body");

// The key values of the calling thread; before cthread_init, a slot of the initial flow of
// control that cthread_init hands to the main thread.
any_t& cthread_calling_data();

// Frees the key value entries left on a thread that ended through cthread_exit alone; their
// destructors are not called (posix_threads.cpp).
void pthread_free_entries(any_t head);

// ---- cproc layer ----
void cproc_init();
void cproc_reinit();
void cproc_create(); // switches to the new cproc, which hands control back at once
int cproc_sleep(cthread_wait_queue* wq); // switches; returns 0 when woken
void cproc_wakeup(cthread_wait_queue* wq);
void cproc_wakeup_all(cthread_wait_queue* wq);
int cproc_count();                 // length of ready_cprocs
void cproc_yield();                // the switch of cthread_yield
const char* dump_cproc(cproc_t p); // static text, for use from a debugger
void cproc_queue_trace(const cthread_queue* q, const char* label);

// ---- Context switch and stacks (cproc_machine.cpp) ----
extern "C" {
// Saves the caller's callee-saved registers on its stack and the stack pointer in *save
// (unless save is null), then loads the stack pointer from *load and resumes that context.
void cproc_switch(void** save, void* const* load);
// Saves the caller as cproc_switch does, then runs cthread_body(p) on the stack at sp.
void cproc_start(void** save, cproc_t p, void* sp);
}
// Starts the new cproc p with its stack from out; returns when out is switched to again.
void cproc_start_from(cproc_t out, cproc_t p);
// First thing a new cproc does: finish the stack change (its errno and exception state were
// loaded by the cproc that started it).
void cproc_arrive();

// The exception state of this kernel thread, to put back after cthread_exit jumped over
// handlers that never ended their catch.
struct cthread_exception_mark {
    void* caught_exceptions;
    unsigned int uncaught_exceptions;
};
cthread_exception_mark cthread_exception_state();
void cthread_end_abandoned_catches(const cthread_exception_mark& mark);

void cthread_stack_init(cproc_t p);
void cthread_alloc_stack(cproc_t p);
void cthread_free_stack(char* block);
long getpgsize();
// Deepest use of p's stack so far, found from the zeroed bottom of its block.
long cthread_stack_depth(cproc_t p);

// ---- Traces and assertions ----
void cthread_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void cthread_assertion_failed(const char* file, int line);

} // namespace substrate

#define CTHREAD_ASSERT(file, p)                                                                    \
    do {                                                                                           \
        if (!(p))                                                                                  \
            ::substrate::cthread_assertion_failed(file, __LINE__);                                 \
    } while (0)
