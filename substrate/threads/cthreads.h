// substrate/threads/cthreads.h: cooperative user-level threads (cthreads), their mutexes,
// conditions and queues.
//
// All threads share one operating-system process and one kernel thread. A thread runs until it
// yields, waits for a held mutex or on a condition, ends, or forks a thread that needs a new
// execution context; nothing preempts it. Waking, signalling and unlocking never switch, and
// ready threads take turns first in, first out. Code between two switch points therefore needs
// no locks.
//
// Ownership: a cthread record belongs to the substrate until `cthread_join` returns its result
// (the record is then freed) or until it is detached (freed when it ends). Mutexes and
// conditions belong to whoever declares them; a zero-initialised one is ready to use, unlocked
// and without waiters. Queues and wait queues hold their elements without owning them.
//
// Every declaration that can switch to another thread says so; the others never switch.
#pragma once

#include <cstddef>

namespace substrate {

using any_t = void*;
using cthread_fn_t = any_t (*)(any_t);

struct cthread;
struct cproc;
using cthread_t = cthread*;
using cproc_t = cproc*;

// ---------------------------------------------------------------------------------------------
// Queues
// ---------------------------------------------------------------------------------------------

// The link every queued record (cthread or cproc) starts with.
struct cthread_queue_link {
    cthread_queue_link* next;
};

// A FIFO of records linked through `next`; both ends are null when it is empty.
struct cthread_queue {
    cthread_queue_link* head;
    cthread_queue_link* tail;
};

// A queue of blocked cprocs with a name for the traces (null reads as "?").
struct cthread_wait_queue {
    cthread_queue queue;
    const char* name;
};

// None of the queue operations switch threads.
void cthread_queue_init(cthread_queue* q);
cthread_queue* cthread_queue_alloc(); // zeroed; null when out of memory
void cthread_queue_free(cthread_queue* q);
void cthread_queue_enq(cthread_queue* q, cthread_queue_link* e);  // at the tail
void cthread_queue_preq(cthread_queue* q, cthread_queue_link* e); // at the head
cthread_queue_link* cthread_queue_deq(cthread_queue* q);          // the old head, or null
cthread_queue_link* cthread_queue_head(const cthread_queue* q);   // null when empty
// Calls fn on every element in order; each successor is read before the call, so fn may
// requeue or free the element it is given.
void cthread_queue_map(cthread_queue* q, void (*fn)(cthread_queue_link*));

void cthread_wait_queue_init(cthread_wait_queue* wq); // empties it, keeps the name
void cthread_wait_queue_set_name(cthread_wait_queue* wq, const char* name);
const char* cthread_wait_queue_name(const cthread_wait_queue* wq); // "?" when unset

// ---------------------------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------------------------

// Flags of a cthread record.
enum : int { CT_MAIN = 1, CT_DONE = 2, CT_DETACHED = 4 };

// Initialises the substrate once and makes the calling flow of control the main thread, named
// "main"; later calls do nothing. Per-thread data the caller stored before (cthread_data of the
// calling thread, keys of posix_threads.h) becomes the main thread's. Does not switch.
void cthread_init();
// Resets the substrate and makes the caller the main thread of a fresh first cproc; records of
// earlier threads are abandoned. Does not switch.
void cthread_reinit();

// Queues a new thread to run fn(arg) and returns its record (null when no record could be
// allocated). The new thread runs when the caller next yields or waits. Switches only
// briefly, to a newly created execution context that hands control straight back. Initialises
// the substrate first if nobody has.
cthread_t cthread_fork(cthread_fn_t fn, any_t arg);
// Waits until t has ended, frees its record and returns its result. Switches when t has not
// ended. Joining a detached thread fails an assertion.
any_t cthread_join(cthread_t t);
// Frees t at once if it has ended, else when it ends. Does not switch.
void cthread_detach(cthread_t t);
// Ends the calling thread with this result. A thread other than the main one returns to the
// start of its life, skipping the destructors of every frame it leaves. The main thread waits
// (switching) until every other thread has ended, then ends the process with the result as its
// exit status. Never returns.
[[noreturn]] void cthread_exit(any_t result);
// Lets the next ready thread run; returns at once when no other thread is ready.
void cthread_yield();

cthread_t cthread_self();                             // null before cthread_init
void cthread_set_name(cthread_t t, const char* name); // the text is not copied
const char* cthread_name(cthread_t t);                // "idle" for no thread, "?" when unset
void cthread_set_data(cthread_t t, any_t data);
any_t cthread_data(cthread_t t);

// Stack size for execution contexts created from now on, rounded up to the 16-byte alignment
// the context switch needs; returns the previous size.
long cthread_set_stacksize(long size);
int cthread_limit(); // most execution contexts allowed; 0: no limit
void cthread_set_limit(int limit);
int cthread_procs();            // execution contexts alive
int cthread_free_procs();       // frees the idle ones; 1 when it freed any. Does not switch.
void cthread_free(cthread_t t); // frees a thread record

// Non-zero turns on the traces on standard output.
extern int cthread_debug;

// ---------------------------------------------------------------------------------------------
// Mutexes
// ---------------------------------------------------------------------------------------------

struct mutex {
    int locked;
    cthread_wait_queue waiters;
};
using mutex_t = mutex*;

mutex_t cthread_mutex_alloc(); // zeroed; null when out of memory
void cthread_mutex_init(mutex_t m);
void cthread_mutex_set_name(mutex_t m, const char* name);
const char* cthread_mutex_name(mutex_t m);
// Takes the lock; while another thread holds it, the caller sleeps (switches).
void cthread_mutex_lock(mutex_t m);
// Takes the lock if it is free: 1 when taken, 0 when held. Never switches.
int cthread_mutex_try_lock(mutex_t m);
// Releases the lock and readies the first waiter, which tests the lock again when it runs.
// Never switches.
void cthread_mutex_unlock(mutex_t m);
void cthread_mutex_clear(mutex_t m); // does nothing
void cthread_mutex_free(mutex_t m);

// ---------------------------------------------------------------------------------------------
// Conditions
// ---------------------------------------------------------------------------------------------

struct condition {
    cthread_wait_queue waiters;
};
using condition_t = condition*;

condition_t cthread_condition_alloc(); // zeroed; null when out of memory
void cthread_condition_init(condition_t c);
void cthread_condition_set_name(condition_t c, const char* name);
const char* cthread_condition_name(condition_t c);
// Ready the first waiter / every waiter. Never switch.
void cthread_condition_signal(condition_t c);
void cthread_condition_broadcast(condition_t c);
// Releases m, sleeps until signalled (switches), then takes m again (may sleep again).
void cthread_condition_wait(condition_t c, mutex_t m);
void cthread_condition_clear(condition_t c); // readies every waiter; never switches
void cthread_condition_free(condition_t c);  // clear, then free

} // namespace substrate
