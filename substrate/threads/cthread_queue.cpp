// substrate/threads/cthread_queue.cpp: FIFO queues of records linked through their first field,
// and the named wait queues built on them.
//
// A queue never owns its elements; freeing a queue leaves them alone.
#include "substrate/threads/cthreads.h"

#include <cstdlib>

namespace substrate {

// Drops the links to any elements still queued without freeing or unlinking them.
void cthread_queue_init(cthread_queue* q) {
    q->head = q->tail = nullptr;
}

// calloc leaves head and tail null, which is an empty queue.
cthread_queue* cthread_queue_alloc() {
    return static_cast<cthread_queue*>(std::calloc(1, sizeof(cthread_queue)));
}

void cthread_queue_free(cthread_queue* q) {
    std::free(q);
}

void cthread_queue_enq(cthread_queue* q, cthread_queue_link* e) {
    // Cleared first so an element taken from another queue brings no stale successors; e must not
    // already be in q.
    e->next = nullptr;
    if (q->tail == nullptr)
        q->head = e;
    else
        q->tail->next = e;
    q->tail = e;
}

// Unlike enq, e keeps the old head as its successor; on an empty queue it also becomes the tail.
void cthread_queue_preq(cthread_queue* q, cthread_queue_link* e) {
    e->next = q->head;
    if (q->head == nullptr)
        q->tail = e;
    q->head = e;
}

cthread_queue_link* cthread_queue_deq(cthread_queue* q) {
    cthread_queue_link* e = q->head;
    if (e != nullptr) {
        q->head = e->next;
        // Taking the last element resets tail so both ends are null again, and the returned
        // element carries no link.
        if (q->head == nullptr)
            q->tail = nullptr;
        e->next = nullptr;
    }
    return e;
}

cthread_queue_link* cthread_queue_head(const cthread_queue* q) {
    return q->head;
}

void cthread_queue_map(cthread_queue* q, void (*fn)(cthread_queue_link*)) {
    for (cthread_queue_link* e = q->head; e != nullptr;) {
        cthread_queue_link* next = e->next;
        fn(e);
        e = next;
    }
}

void cthread_wait_queue_init(cthread_wait_queue* wq) {
    cthread_queue_init(&wq->queue);
}

void cthread_wait_queue_set_name(cthread_wait_queue* wq, const char* name) {
    wq->name = name;
}

const char* cthread_wait_queue_name(const cthread_wait_queue* wq) {
    return wq->name != nullptr ? wq->name : "?";
}

} // namespace substrate
