// substrate/threads/cthreads.cpp: cthreads, the threads callers fork, join, detach and name,
// and the loop by which every cproc but the first takes queued threads and runs them.
//
// A thread record is freed by cthread_join, or when a detached thread ends (at once when
// cthread_detach finds it ended). The main thread's record lives as long as the process.
#include "substrate/threads/cthread_internals.h"
#include "substrate/threads/posix_threads.h"

#include <cstdint>
#include <cstdlib>

namespace substrate {

namespace {

constexpr const char* kFile = "substrate/threads/cthreads.cpp";

// Key values stored on the initial flow of control before cthread_init made it a thread.
any_t data_before_init = nullptr;

// Needs ur_cthread_self already set by cproc_init or cproc_reinit; moving data_before_init into
// the record and clearing it makes cthread_calling_data find the key values on the main thread
// from then on.
void make_main_thread() {
    n_cprocs = 1;
    cthread_t t = cthread_new_record();
    CTHREAD_ASSERT(kFile, t != nullptr);
    n_cthreads = 1;
    t->flags |= CT_MAIN;
    cthread_set_name(t, "main");
    t->data = data_before_init;
    data_before_init = nullptr;
    cthread_assoc(ur_cthread_self, t);
}

// Runs one thread on cproc self until its function returns or it calls cthread_exit, then
// frees or marks it. Neither argument changes after setjmp, so both survive the longjmp.
__attribute__((noinline)) void cthread_run(cproc_t self, cthread_t t) {
    // Bound first so cthread_self returns t inside func.
    cthread_assoc(self, t);
    // Taken before setjmp, so a jump from cthread_exit can put the exception state back as it was
    // when the thread started.
    const cthread_exception_mark mark = cthread_exception_state();
    if (setjmp(t->exit_point) == 0) {
        t->result = t->func(t->arg);
        // Only a normal return reaches this; after cthread_exit the key value entries are left for
        // cthread_free.
        pthread_delspecific();
    } else {
        cthread_end_abandoned_catches(mark);
    }
    cthread_trace("[%s] done()\n", cthread_name(t));
    // Testing CT_DETACHED and setting CT_DONE under t->lock means a detached record is freed here
    // and any other is left for cthread_join or cthread_detach to free.
    cthread_mutex_lock(&t->lock);
    if (t->flags & CT_DETACHED) {
        cthread_mutex_unlock(&t->lock);
        cthread_free(t);
    } else {
        t->flags |= CT_DONE;
        cthread_mutex_unlock(&t->lock);
        cthread_condition_signal(&t->done);
    }
    // The cproc is idle again, so traces name it idle until it takes the next thread.
    cthread_assoc(self, nullptr);
}

} // namespace

cthread_queue waiting_cthreads = {};
mutex cthread_table_lock = {};
condition cthread_queued = {};
condition cproc_went_idle = {};
int n_cprocs = 0;
int n_cthreads = 0;
int cproc_limit = 0;
int cthreads_initialised = 0;

cthread_t cthread_new_record() {
    return static_cast<cthread_t>(std::calloc(1, sizeof(cthread)));
}

void cthread_free(cthread_t t) {
    pthread_free_entries(t->data);
    std::free(t);
}

void cthread_assoc(cproc_t p, cthread_t t) {
    p->thread = t;
}

void cthread_init() {
    if (cthreads_initialised)
        return;
    // Must run first: make_main_thread binds the new record to the cproc that cproc_init makes
    // current.
    cproc_init();
    make_main_thread();
    cthreads_initialised = 1;
}

void cthread_reinit() {
    // The queues are emptied without freeing what they held, so earlier records are abandoned.
    cthread_queue_init(&waiting_cthreads);
    cthread_queue_init(&ready_cprocs);
    cthread_mutex_init(&cthread_table_lock);
    cthread_condition_init(&cthread_queued);
    cthread_condition_init(&cproc_went_idle);
    cproc_reinit();
    make_main_thread();
}

any_t& cthread_calling_data() {
    cthread_t t = cthread_self();
    // Before cthread_init there is no thread, so the key values live in data_before_init.
    return t != nullptr ? t->data : data_before_init;
}

cthread_t cthread_fork(cthread_fn_t fn, any_t arg) {
    if (!cthreads_initialised)
        cthread_init();
    cthread_trace("[%s] fork()\n", cthread_name(cthread_self()));
    cthread_mutex_lock(&cthread_table_lock);
    cthread_t t = cthread_new_record();
    // Nothing is counted or queued when the record cannot be allocated.
    if (t == nullptr) {
        cthread_mutex_unlock(&cthread_table_lock);
        return nullptr;
    }
    t->func = fn;
    t->arg = arg;
    cthread_queue_enq(&waiting_cthreads, t);
    ++n_cthreads;
    // After init both counts are 1; the first fork makes n_cthreads 2 > 1, so a cproc is made.
    // With cproc_limit 2, a second fork finds n_cprocs at the limit, and its thread waits in
    // waiting_cthreads for an idle cproc.
    if (n_cprocs < n_cthreads && (cproc_limit == 0 || cproc_limit > n_cprocs)) {
        ++n_cprocs;
        // The table lock is still held here, so the new cproc's cthread_body cannot get past its
        // first lock of the table until this fork unlocks it.
        cproc_create();
    }
    cthread_mutex_unlock(&cthread_table_lock);
    cthread_condition_signal(&cthread_queued);
    return t;
}

void cthread_body(cproc_t self) {
    cproc_arrive();
    CTHREAD_ASSERT(kFile, self == ur_cthread_self);
    cthread_trace("[idle] cthread_body(%lx)\n",
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(self)));
    cthread_mutex_lock(&cthread_table_lock);
    for (;;) {
        cthread_t t;
        // On an empty queue the cproc reports itself idle to an exiting main thread, then sleeps
        // on cthread_queued with the table lock released.
        while ((t = static_cast<cthread_t>(cthread_queue_deq(&waiting_cthreads))) == nullptr) {
            cthread_condition_signal(&cproc_went_idle);
            cthread_condition_wait(&cthread_queued, &cthread_table_lock);
        }
        cthread_mutex_unlock(&cthread_table_lock);
        cthread_run(self, t);
        cthread_mutex_lock(&cthread_table_lock);
        // Balances the increment in cthread_fork once the thread has ended.
        --n_cthreads;
    }
}

void cthread_exit(any_t result) {
    cthread_t t = cthread_self();
    cthread_trace("[%s] exit()\n", cthread_name(t));
    if (t == nullptr || (t->flags & CT_MAIN)) {
        if (t != nullptr) {
            t->result = result;
            cthread_mutex_lock(&cthread_table_lock);
            // With n_cthreads 3, main sleeps until two other threads have ended and cthread_body
            // has counted the total back down to 1.
            while (n_cthreads > 1)
                cthread_condition_wait(&cproc_went_idle, &cthread_table_lock);
            cthread_mutex_unlock(&cthread_table_lock);
        }
        // The result pointer becomes the exit status: (any_t)3 ends the process with status 3.
        std::exit(static_cast<int>(reinterpret_cast<std::intptr_t>(result)));
    }
    t->result = result;
    // exit_point lies in an outer frame of this same stack, so the jump only unwinds.
    std::longjmp(t->exit_point, 1);
}

any_t cthread_join(cthread_t t) {
    cthread_trace("[%s] join(%s)\n", cthread_name(cthread_self()), cthread_name(t));
    cthread_mutex_lock(&t->lock);
    CTHREAD_ASSERT(kFile, !(t->flags & CT_DETACHED));
    while (!(t->flags & CT_DONE))
        cthread_condition_wait(&t->done, &t->lock);
    any_t result = t->result;
    cthread_mutex_unlock(&t->lock);
    cthread_free(t);
    return result;
}

void cthread_detach(cthread_t t) {
    cthread_trace("[%s] detach(%s)\n", cthread_name(cthread_self()), cthread_name(t));
    cthread_mutex_lock(&t->lock);
    if (t->flags & CT_DONE) {
        cthread_mutex_unlock(&t->lock);
        cthread_free(t);
    } else {
        t->flags |= CT_DETACHED;
        cthread_mutex_unlock(&t->lock);
    }
}

cthread_t cthread_self() {
    return ur_cthread_self != nullptr ? ur_cthread_self->thread : nullptr;
}

void cthread_set_name(cthread_t t, const char* name) {
    t->name = name;
}

const char* cthread_name(cthread_t t) {
    if (t == nullptr)
        return "idle";
    return t->name != nullptr ? t->name : "?";
}

void cthread_set_data(cthread_t t, any_t data) {
    t->data = data;
}

any_t cthread_data(cthread_t t) {
    return t->data;
}

long cthread_set_stacksize(long size) {
    const long previous = cthread_stack_size;
    long rounded = 0;
    // Rounds up to a multiple of 16: 100 becomes 112 and 112 stays 112; a negative size, or one
    // that overflows when 15 is added, leaves the size unchanged.
    if (size >= 0 && !__builtin_add_overflow(size, 15L, &rounded))
        cthread_stack_size = rounded & ~15L;
    return previous;
}

int cthread_limit() {
    return cproc_limit;
}

void cthread_set_limit(int limit) {
    cproc_limit = limit;
}

int cthread_procs() {
    return n_cprocs;
}

int cthread_free_procs() {
    // try_lock keeps this from sleeping; when the table is locked nothing is freed.
    if (!cthread_mutex_try_lock(&cthread_table_lock))
        return 0;
    int freed = 0;
    // The cprocs sleeping on cthread_queued are idle in cthread_body; they are taken straight off
    // its wait queue without being woken, and the deepest stack use seen is kept in big_stack
    // before each stack is freed.
    while (auto* p = static_cast<cproc_t>(cthread_queue_deq(&cthread_queued.waiters.queue))) {
        --n_cprocs;
        const long depth = cthread_stack_depth(p);
        if (depth > big_stack)
            big_stack = depth;
        cthread_free_stack(p->stack_block);
        std::free(p);
        freed = 1;
    }
    cthread_mutex_unlock(&cthread_table_lock);
    return freed;
}

} // namespace substrate
