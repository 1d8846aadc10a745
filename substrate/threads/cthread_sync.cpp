// substrate/threads/cthread_sync.cpp: mutexes and conditions on wait queues of cprocs.
//
// Nothing preempts a thread, so the lock word is a plain flag: a thread tests and sets it
// without being interrupted. Only sleeping switches; waking merely readies a cproc.
#include "substrate/threads/cthread_internals.h"

#include <cstdlib>

namespace substrate {

namespace {

// Takes the lock, sleeping while it is held when `block` is set; 1 when taken.
int mutex_acquire(mutex_t m, bool block) {
    while (m->locked) {
        if (!block)
            return 0;
        cproc_sleep(&m->waiters);
    }
    m->locked = 1;
    return 1;
}

} // namespace

mutex_t cthread_mutex_alloc() {
    return static_cast<mutex_t>(std::calloc(1, sizeof(mutex)));
}

void cthread_mutex_init(mutex_t m) {
    m->locked = 0;
    cthread_wait_queue_init(&m->waiters);
}

void cthread_mutex_set_name(mutex_t m, const char* name) {
    cthread_wait_queue_set_name(&m->waiters, name);
}

const char* cthread_mutex_name(mutex_t m) {
    return cthread_wait_queue_name(&m->waiters);
}

void cthread_mutex_lock(mutex_t m) {
    mutex_acquire(m, true);
}

int cthread_mutex_try_lock(mutex_t m) {
    return mutex_acquire(m, false);
}

void cthread_mutex_unlock(mutex_t m) {
    m->locked = 0;
    cproc_wakeup(&m->waiters);
}

void cthread_mutex_clear(mutex_t) {}

void cthread_mutex_free(mutex_t m) {
    cthread_mutex_clear(m);
    std::free(m);
}

condition_t cthread_condition_alloc() {
    return static_cast<condition_t>(std::calloc(1, sizeof(condition)));
}

void cthread_condition_init(condition_t c) {
    cthread_wait_queue_init(&c->waiters);
}

void cthread_condition_set_name(condition_t c, const char* name) {
    cthread_wait_queue_set_name(&c->waiters, name);
}

const char* cthread_condition_name(condition_t c) {
    return cthread_wait_queue_name(&c->waiters);
}

void cthread_condition_signal(condition_t c) {
    cproc_wakeup(&c->waiters);
}

void cthread_condition_broadcast(condition_t c) {
    cproc_wakeup_all(&c->waiters);
}

void cthread_condition_wait(condition_t c, mutex_t m) {
    cthread_mutex_unlock(m);
    cproc_sleep(&c->waiters);
    cthread_mutex_lock(m);
}

void cthread_condition_clear(condition_t c) {
    cproc_wakeup_all(&c->waiters);
}

void cthread_condition_free(condition_t c) {
    cthread_condition_clear(c);
    std::free(c);
}

} // namespace substrate
