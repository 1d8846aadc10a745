// substrate/threads/cthread_debug.cpp: the traces switched on by cthread_debug, the dump of one
// cproc, and the assertion failure that ends the process.
#include "substrate/threads/cthread_internals.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace substrate {

// Read by cthread_trace and cproc_queue_trace on every call, so setting it takes effect at the
// next trace.
int cthread_debug = 0;

namespace {

// Goes through uintptr_t so the pointer prints with the %lx conversion the traces use.
unsigned long address_of(const void* p) {
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p));
}

} // namespace

void cthread_trace(const char* format, ...) {
    // Nothing is formatted while traces are off; output goes to standard output with no newline
    // added.
    if (!cthread_debug)
        return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

void cproc_queue_trace(const cthread_queue* q, const char* label) {
    // An empty queue prints no line at all.
    if (!cthread_debug || q->head == nullptr)
        return;
    std::printf("[%s] %s:", cthread_name(cthread_self()), label);
    for (const cthread_queue_link* e = q->head; e != nullptr; e = e->next) {
        // Every element is read as a cproc, so only queues of cprocs may be traced; a blocked
        // cproc whose thread is named worker prints as its address followed by (worker)*.
        const cproc* p = static_cast<const cproc*>(e);
        const char* mark = "";
        switch (p->state) {
        case CPROC_RUNNING:
            break;
        case CPROC_SPINNING:
            mark = "+";
            break;
        case CPROC_BLOCKED:
            mark = "*";
            break;
        default:
            // A state outside the three ends the process.
            CTHREAD_ASSERT("substrate/threads/cprocs.cpp", false);
        }
        std::printf(" %lx(%s)%s", address_of(p), cthread_name(p->thread), mark);
    }
    std::printf("\n");
}

const char* dump_cproc(cproc_t p) {
    // Each call overwrites the text the previous call returned; snprintf cuts a long name so the
    // line fits in 128 bytes.
    static char text[128];
    const char* state;
    switch (p->state) {
    case CPROC_RUNNING:
        state = "Running";
        break;
    case CPROC_SPINNING:
        state = "Spinning";
        break;
    case CPROC_BLOCKED:
        state = "Blocked";
        break;
    default:
        state = "Bad State!";
        break;
    }
    std::snprintf(text, sizeof text, "%lx(%s) %s\n", address_of(p), cthread_name(p->thread), state);
    return text;
}

void cthread_assertion_failed(const char* file, int line) {
    std::printf("File %s, line %d: assertion p failed.\n", file, line);
    // abort() does not flush stdio; the message must not be lost when stdout is a pipe.
    std::fflush(stdout);
    std::abort();
}

} // namespace substrate
