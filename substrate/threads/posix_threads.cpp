// substrate/threads/posix_threads.cpp: the POSIX-style interface (draft conventions: 0 or -1
// with errno) on cthreads.
//
// Key records are allocated here and never freed; value entries are freed by
// pthread_delspecific.
#include "substrate/threads/posix_threads.h"

#include "substrate/threads/cthread_internals.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace substrate {

pthread_attr_t pthread_attr_default = 32704;
pthread_mutexattr_t pthread_mutexattr_default = 0;
pthread_condattr_t pthread_condattr_default = 0;

namespace {

// Held while pthread_create lends the substrate a thread's own stack size.
mutex stacksize_lock = {};

// Setting errno and returning -1 in one expression lets each caller write `return fail(E...)`, and
// lets pthread_mutex_trylock choose 0 or failure in a single conditional.
int fail(int error) {
    errno = error;
    return -1;
}

// Returns null when calloc fails, which callers turn into errno 12. The record's key points at
// itself, so the record can serve as a key; pthread_setspecific then repoints `key` at the real
// key when it uses a record as a thread's entry.
pthread_key_record* new_key_record(pthread_destructor_t destructor) {
    auto* k = static_cast<pthread_key_record*>(std::calloc(1, sizeof(pthread_key_record)));
    if (k != nullptr) {
        k->next = nullptr;
        k->key = k;
        k->destructor = destructor;
        k->value = nullptr;
    }
    return k;
}

// Walks the calling thread's entry list from its head, comparing key pointers. Gives null when the
// thread never set this key or has no list yet.
pthread_key_record* find_entry(pthread_key_t key) {
    auto* e = static_cast<pthread_key_record*>(cthread_calling_data());
    while (e != nullptr && e->key != key)
        e = e->next;
    return e;
}

} // namespace

int pthread_attr_init(pthread_attr_t* attr) {
    if (attr == nullptr)
        return fail(EINVAL);
    *attr = pthread_attr_default;
    return 0;
}

int pthread_attr_destroy(pthread_attr_t* attr) {
    if (attr == nullptr || attr == &pthread_attr_default)
        return fail(EINVAL);
    *attr = 0;
    return 0;
}

int pthread_attr_setstacksize(pthread_attr_t* attr, long size) {
    // An attribute is an int: a size it cannot hold, or a negative one, is no size.
    if (attr == nullptr || size < 0 || size > INT_MAX)
        return fail(EINVAL);
    // Only the shared default attribute also changes the substrate's size; a caller's own
    // attribute keeps its size in the word until pthread_create lends it.
    if (attr == &pthread_attr_default)
        cthread_set_stacksize(size);
    *attr = static_cast<pthread_attr_t>(size);
    return 0;
}

int pthread_attr_getstacksize(const pthread_attr_t* attr, long* size) {
    if (attr == nullptr || size == nullptr)
        return fail(EINVAL);
    *size = *attr;
    return 0;
}

int pthread_condattr_init(pthread_condattr_t* attr) {
    if (attr == nullptr)
        return fail(EINVAL);
    *attr = pthread_condattr_default;
    return 0;
}

int pthread_mutexattr_init(pthread_mutexattr_t* attr) {
    if (attr == nullptr)
        return fail(EINVAL);
    *attr = pthread_mutexattr_default;
    return 0;
}

int pthread_mutex_init(pthread_mutex_t* m, const pthread_mutexattr_t*) {
    if (m == nullptr)
        return fail(EINVAL);
    cthread_mutex_init(m);
    return 0;
}

int pthread_mutex_destroy(pthread_mutex_t* m) {
    return m == nullptr ? fail(EINVAL) : 0;
}

int pthread_mutex_lock(pthread_mutex_t* m) {
    if (m == nullptr)
        return fail(EINVAL);
    cthread_mutex_lock(m);
    return 0;
}

int pthread_mutex_trylock(pthread_mutex_t* m) {
    if (m == nullptr)
        return fail(EINVAL);
    return cthread_mutex_try_lock(m) ? 0 : fail(EBUSY);
}

int pthread_mutex_unlock(pthread_mutex_t* m) {
    if (m == nullptr)
        return fail(EINVAL);
    cthread_mutex_unlock(m);
    return 0;
}

int pthread_cond_init(pthread_cond_t* c, const pthread_condattr_t*) {
    if (c == nullptr)
        return fail(EINVAL);
    cthread_condition_init(c);
    return 0;
}

int pthread_cond_destroy(pthread_cond_t* c) {
    if (c == nullptr)
        return fail(EINVAL);
    cthread_condition_clear(c);
    return 0;
}

int pthread_cond_signal(pthread_cond_t* c) {
    if (c == nullptr)
        return fail(EINVAL);
    cthread_condition_signal(c);
    return 0;
}

int pthread_cond_broadcast(pthread_cond_t* c) {
    if (c == nullptr)
        return fail(EINVAL);
    cthread_condition_broadcast(c);
    return 0;
}

int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
    if (c == nullptr || m == nullptr)
        return fail(EINVAL);
    cthread_condition_wait(c, m);
    return 0;
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, cthread_fn_t fn, any_t arg) {
    if (fn == nullptr)
        return fail(EINVAL);
    if (attr == nullptr)
        attr = &pthread_attr_default;
    // A zero size, or the default attribute, leaves the substrate's current size alone. With a
    // caller's attribute of 65536, that size is set, the thread is forked, and the size from
    // before is put back.
    const bool own_size = attr != &pthread_attr_default && *attr != 0;
    long previous = 0;
    if (own_size) {
        // The lock is held from setting the size to restoring it, so the substrate's size is lent
        // to one creator at a time.
        cthread_mutex_lock(&stacksize_lock);
        previous = cthread_set_stacksize(*attr);
    }
    cthread_t t = cthread_fork(fn, arg);
    if (own_size) {
        cthread_set_stacksize(previous);
        cthread_mutex_unlock(&stacksize_lock);
    }
    // The handle is stored even when the fork failed, so a failed create leaves null there.
    if (thread != nullptr)
        *thread = t;
    return t != nullptr ? 0 : fail(ENOMEM);
}

int pthread_join(pthread_t thread, any_t* status) {
    if (thread == nullptr)
        return fail(EINVAL);
    any_t result = cthread_join(thread);
    if (status != nullptr)
        *status = result;
    return 0;
}

void pthread_exit(any_t status) {
    // The values are released first because cthread_exit does not return.
    pthread_delspecific();
    cthread_exit(status);
}

int pthread_yield(any_t word) {
    cthread_yield();
    // The thread yields whatever word is, and only the return value depends on it.
    return word == nullptr ? 0 : -1;
}

int pthread_key_create(pthread_key_t* key, pthread_destructor_t destructor) {
    if (key == nullptr)
        return fail(EINVAL);
    *key = new_key_record(destructor);
    return *key != nullptr ? 0 : fail(ENOMEM);
}

int pthread_getspecific(pthread_key_t key, any_t* value) {
    if (value == nullptr)
        return fail(EINVAL);
    const pthread_key_record* e = find_entry(key);
    if (e == nullptr)
        return fail(EINVAL);
    *value = e->value;
    return 0;
}

int pthread_setspecific(pthread_key_t key, any_t value) {
    if (key == nullptr)
        return fail(EINVAL);
    // An existing entry is reused. Setting the same value returns before the destructor runs, so a
    // value is never destroyed while still stored.
    if (pthread_key_record* e = find_entry(key)) {
        if (e->value == value)
            return 0;
        if (e->destructor != nullptr)
            e->destructor(e->value);
        e->value = value;
        return 0;
    }
    // The new entry copies the key's destructor and goes at the head of the calling thread's list.
    pthread_key_record* e = new_key_record(key->destructor);
    if (e == nullptr)
        return fail(ENOMEM);
    any_t& head = cthread_calling_data();
    e->key = key;
    e->value = value;
    e->next = static_cast<pthread_key_record*>(head);
    head = e;
    return 0;
}

void pthread_delspecific() {
    any_t& head = cthread_calling_data();
    auto* first = static_cast<pthread_key_record*>(head);
    // The head is cleared before any destructor runs, so a destructor that reads or sets a key
    // sees an empty list. An entry it adds starts a new list, which this call does not free.
    head = nullptr;
    for (const pthread_key_record* e = first; e != nullptr; e = e->next)
        if (e->value != nullptr && e->destructor != nullptr)
            e->destructor(e->value);
    // This frees only the detached entries; key records themselves are never passed here.
    pthread_free_entries(first);
}

void pthread_free_entries(any_t head) {
    auto* e = static_cast<pthread_key_record*>(head);
    while (e != nullptr) {
        pthread_key_record* next = e->next;
        std::free(e);
        e = next;
    }
}

int pthread_once(pthread_once_t* control, void (*routine)(pthread_once_t*)) {
    if (control == nullptr || routine == nullptr)
        return fail(EINVAL);
    cthread_mutex_lock(&control->lock);
    // The state becomes 1 before the routine runs, under the lock. A second caller waits on the
    // lock, then finds state 1 and returns without running the routine.
    if (control->state == 0) {
        control->state = 1;
        routine(control);
    }
    cthread_mutex_unlock(&control->lock);
    return 0;
}

void pthread_Not_Implemented() {
    static const char message[] = "pthread function not implemented\n";
    // The count leaves out the terminating NUL. The result of write is discarded, and abort
    // follows whether or not the message was written.
    ssize_t written = write(2, message, sizeof message - 1);
    (void)written;
    std::abort();
}

} // namespace substrate
