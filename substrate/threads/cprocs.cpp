// substrate/threads/cprocs.cpp: cprocs, the execution contexts that run cthreads, and the
// ready queue that decides which of them runs.
//
// The head of ready_cprocs is the running cproc (ur_cthread_self). Sleeping moves it to a wait
// queue, yielding to the tail; waking appends a cproc to ready_cprocs and never switches. A
// cproc record and its stack belong to the cproc layer until cthread_free_procs frees an idle
// one from another cproc, so no code frees the stack it runs on.
#include "substrate/threads/cproc_switch.h"
#include "substrate/threads/cthread_internals.h"

#include <cstdio>
#include <cstdlib>

namespace substrate {

namespace {

constexpr const char* kFile = "substrate/threads/cprocs.cpp";

// Cthreads' default stack, which the first cproc's record reports less one page.
constexpr long kDefaultStackSize = 32704;

cproc_t ready_head() {
    return static_cast<cproc_t>(ready_cprocs.head);
}

void make_first_cproc() {
    cproc_t p = cproc_new_record();
    if (cthread_stack_size == 0)
        cthread_stack_size = kDefaultStackSize - getpgsize();
    cthread_stack_init(p);
    ur_cthread_self = p;
    cthread_queue_enq(&ready_cprocs, p);
}

} // namespace

cthread_queue ready_cprocs = {};
cproc_t ur_cthread_self = nullptr;
int cprocs_initialised = 0;

cproc_t cproc_new_record() {
    auto* p = static_cast<cproc_t>(std::calloc(1, sizeof(cproc)));
    if (p == nullptr) {
        std::fputs("\n*** Out of space for thread records. ***\n", stderr);
        std::exit(2);
    }
    return p;
}

void cproc_init() {
    CTHREAD_ASSERT(kFile, !cprocs_initialised);
    make_first_cproc();
    cprocs_initialised = 1;
}

void cproc_reinit() {
    make_first_cproc();
}

void cproc_create() {
    cproc_t creator = ur_cthread_self;
    cproc_t p = cproc_new_record();
    cthread_alloc_stack(p);
    ur_cthread_self = p;
    cthread_queue_preq(&ready_cprocs, p);
    cproc_queue_trace(&ready_cprocs, "cproc_create");
    cproc_start_from(creator, p);
}

int cproc_sleep(cthread_wait_queue* wq) {
    cproc_t p = ur_cthread_self;
    if (p == nullptr) {
        // Not initialised: the only flow of control is waiting for itself.
        std::printf("\n*** All C threads are blocked. ***\n");
        CTHREAD_ASSERT(kFile, false);
    }
    cthread_trace("[%s] sleep(%s)\n", cthread_name(p->thread), cthread_wait_queue_name(wq));
    cthread_queue_deq(&ready_cprocs);
    cthread_queue_enq(&wq->queue, p);
    p->state = CPROC_BLOCKED;
    cproc_queue_trace(&wq->queue, "sleep");
    if (ready_cprocs.head == nullptr) {
        std::printf("\n*** All C threads are blocked. ***\n");
        CTHREAD_ASSERT(kFile, false);
    }
    cproc_t next = ready_head();
    ur_cthread_self = next;
    cproc_switch_to(p, next);
    CTHREAD_ASSERT(kFile, p->state == CPROC_RUNNING);
    return 0;
}

void cproc_wakeup(cthread_wait_queue* wq) {
    cthread_trace("[%s] wakeup(%s)\n", cthread_name(cthread_self()), cthread_wait_queue_name(wq));
    cproc_queue_trace(&wq->queue, "wakeup");
    auto* p = static_cast<cproc_t>(cthread_queue_deq(&wq->queue));
    if (p == nullptr)
        return;
    p->state = CPROC_RUNNING;
    cthread_queue_enq(&ready_cprocs, p);
}

void cproc_wakeup_all(cthread_wait_queue* wq) {
    cthread_trace("[%s] wakeup_all(%s)\n", cthread_name(cthread_self()),
                  cthread_wait_queue_name(wq));
    cproc_queue_trace(&wq->queue, "wakeup_all");
    while (auto* p = static_cast<cproc_t>(cthread_queue_deq(&wq->queue))) {
        p->state = CPROC_RUNNING;
        cthread_queue_enq(&ready_cprocs, p);
    }
}

int cproc_count() {
    int n = 0;
    for (const cthread_queue_link* e = ready_cprocs.head; e != nullptr; e = e->next)
        ++n;
    return n;
}

void cproc_yield() {
    cproc_t p = ur_cthread_self;
    if (p == nullptr || p->next == nullptr)
        return;
    // The running head moves to the tail; the queue holds at least two cprocs.
    cproc_t next = static_cast<cproc_t>(p->next);
    ready_cprocs.head = next;
    ready_cprocs.tail->next = p;
    ready_cprocs.tail = p;
    p->next = nullptr;
    ur_cthread_self = next;
    cproc_switch_to(p, next);
}

void cthread_yield() {
    cproc_yield();
}

} // namespace substrate
