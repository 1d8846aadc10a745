// substrate/threads/posix_threads.h: the POSIX-style threads interface on the cooperative
// threads of cthreads.h, in the older convention of the POSIX thread drafts.
//
// Every function returns 0 on success and -1 on failure with errno set (12: out of memory,
// 22: invalid argument, 16: mutex held). A null pointer where the call needs an object (a
// mutex, condition, thread, once control, routine, function or result place) is an invalid
// argument: -1 with errno 22, and nothing is touched. Attributes are single words: a thread attribute is its
// stack size in bytes. These names live in namespace substrate and are never the C library's:
// call them qualified, and do not mix them with <pthread.h> under a using-directive.
//
// Ownership: a key record is never freed; the per-thread values of a key are entries on the
// calling thread's list (cthread_data), released when the thread's function returns, at
// pthread_exit and by pthread_delspecific. A once control and every mutex or condition belong
// to the caller; zero-initialised ones are ready to use. Calls whose comment does not say they
// switch never switch threads.
#pragma once

#include "substrate/threads/cthreads.h"

namespace substrate {

using pthread_t = cthread_t;
using pthread_attr_t = int;
using pthread_mutexattr_t = int;
using pthread_condattr_t = int;
using pthread_mutex_t = mutex;
using pthread_cond_t = condition;
using pthread_destructor_t = void (*)(any_t);

struct pthread_once_t {
    mutex lock;
    int state; // 0: the routine has not run
};

// Key record and per-thread value entry share this layout; a key record's `key` is itself.
struct pthread_key_record {
    pthread_key_record* next;
    pthread_key_record* key;
    pthread_destructor_t destructor;
    any_t value;
};
using pthread_key_t = pthread_key_record*;

// 32704 until changed; setting its stack size also sets the substrate's for every execution
// context created from then on.
extern pthread_attr_t pthread_attr_default;
extern pthread_mutexattr_t pthread_mutexattr_default; // 0, never read
extern pthread_condattr_t pthread_condattr_default;   // 0, never read

// ---------------------------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------------------------

int pthread_attr_init(pthread_attr_t* attr); // copies pthread_attr_default
// Null or pthread_attr_default itself: -1, errno 22.
int pthread_attr_destroy(pthread_attr_t* attr);
// Null, or a size below 0 or beyond int: -1, errno 22. 0 means the substrate's own size.
int pthread_attr_setstacksize(pthread_attr_t* attr, long size);
int pthread_attr_getstacksize(const pthread_attr_t* attr, long* size); // null: -1, errno 22

// Starts fn(arg) on a new thread (attr null: the default attribute). A non-default attribute
// with a non-zero size gives the thread that stack size if it needs a new execution context.
// The thread runs when the caller next yields or waits; switches only to a new execution
// context, which hands control straight back. No thread record: -1, errno 12.
int pthread_create(pthread_t* thread, const pthread_attr_t* attr, cthread_fn_t fn, any_t arg);
// Waits (switching) until the thread has ended, frees it and stores its result (status may be
// null).
int pthread_join(pthread_t thread, any_t* status);
// Releases the caller's key values, then cthread_exit. Never returns.
[[noreturn]] void pthread_exit(any_t status);
// Lets the next ready thread run. 0 when word is 0, else -1 with errno untouched.
int pthread_yield(any_t word);

// ---------------------------------------------------------------------------------------------
// Mutexes
// ---------------------------------------------------------------------------------------------

int pthread_mutexattr_init(pthread_mutexattr_t* attr);
int pthread_mutex_init(pthread_mutex_t* m, const pthread_mutexattr_t* attr); // attr unused
int pthread_mutex_destroy(pthread_mutex_t* m);                               // does nothing
int pthread_mutex_lock(pthread_mutex_t* m);    // switches while another thread holds it
int pthread_mutex_trylock(pthread_mutex_t* m); // held: -1, errno 16; never switches
int pthread_mutex_unlock(pthread_mutex_t* m);  // readies the first waiter; never switches

// ---------------------------------------------------------------------------------------------
// Conditions
// ---------------------------------------------------------------------------------------------

int pthread_condattr_init(pthread_condattr_t* attr);
int pthread_cond_init(pthread_cond_t* c, const pthread_condattr_t* attr); // attr unused
int pthread_cond_destroy(pthread_cond_t* c);   // readies every waiter; never switches
int pthread_cond_signal(pthread_cond_t* c);    // never switches
int pthread_cond_broadcast(pthread_cond_t* c); // never switches
int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m); // switches

// ---------------------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------------------
// Usable on the initial flow of control before cthread_init as well: its values then become the
// main thread's. None of these switch unless a destructor does.

// Out of memory: *key null, -1, errno 12. Nowhere to put the key: -1, errno 22.
int pthread_key_create(pthread_key_t* key, pthread_destructor_t destructor);
// The calling thread's value; -1 with errno 22 when this thread never set the key.
int pthread_getspecific(pthread_key_t key, any_t* value);
// Sets the calling thread's value. Replacing a different value first calls the key's
// destructor with the old one (even when it is 0); setting the value already held does nothing.
// No memory for a new entry: -1, errno 12. A null key: -1, errno 22.
int pthread_setspecific(pthread_key_t key, any_t value);
// Calls the destructor of every non-zero value of the calling thread and frees the entries.
void pthread_delspecific();

// ---------------------------------------------------------------------------------------------
// Once and the rest
// ---------------------------------------------------------------------------------------------

// Runs routine(control) the first time a thread passes this control; a caller that arrives
// while it runs waits (switching) until it is done. Returns 0.
int pthread_once(pthread_once_t* control, void (*routine)(pthread_once_t*));
// Writes "pthread function not implemented\n" to file descriptor 2 and aborts.
[[noreturn]] void pthread_Not_Implemented();

} // namespace substrate
