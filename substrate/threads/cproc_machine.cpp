// substrate/threads/cproc_machine.cpp: the x86-64 context switch, what travels with it (errno,
// the C++ runtime's exception state, the address sanitizer's idea of the current stack), and
// the cprocs' stacks with their guard pages.
//
// A cproc's stack block is allocated zeroed and owned by its cproc; the first whole page in it
// is made read-only so that an overflow faults instead of corrupting the heap below. The
// blocks are freed only by cthread_free_procs, from another cproc.
#include "substrate/threads/cproc_switch.h"
#include "substrate/threads/cthread_internals.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#if !defined(__x86_64__)
#error "cproc_switch is written for x86-64 only"
#endif

// The frame both routines push, from the stack pointer up: MXCSR and the x87 control word
// (their control bits are callee-saved), r12, r13, r14, r15, rbx, rbp, the return address:
// 64 bytes. cproc_switch leaves through an indirect jump to the popped return address rather
// than `ret`: after a stack change the processor's return predictions belong to the other cproc
// and would miss on every switch, while the jump's target is predicted (measured in
// bench/threads_bench.cpp: 8 ns against 20 ns per switch). cproc_start calls cthread_body with
// a 16-byte aligned stack pointer, as a call requires, and clears rbp so that frame-pointer
// walks end there.
__asm__(R"(
    .pushsection .text
    .globl cproc_switch
    .type cproc_switch, @function
    .p2align 4
cproc_switch:
    testq %rdi, %rdi
    jz 1f
    pushq %rbp
    pushq %rbx
    pushq %r15
    pushq %r14
    pushq %r13
    pushq %r12
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
1:
    movq (%rsi), %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r12
    popq %r13
    popq %r14
    popq %r15
    popq %rbx
    popq %rbp
    popq %r8
    jmp *%r8
    .size cproc_switch, .-cproc_switch

    .globl cproc_start
    .type cproc_start, @function
    .p2align 4
cproc_start:
    pushq %rbp
    pushq %rbx
    pushq %r15
    pushq %r14
    pushq %r13
    pushq %r12
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rdx, %rsp
    movq %rsi, %rdi
    xorl %ebp, %ebp
    call substrate_cthread_body
    ud2
    .size cproc_start, .-cproc_start
    .popsection
)");

namespace substrate {

namespace {

char* guard_page_of(char* block) {
    const auto page = static_cast<std::uintptr_t>(getpgsize());
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    return reinterpret_cast<char*>((start + page - 1) & ~(page - 1));
}

} // namespace

#if defined(SVRINST_SANITIZED)
// Measured (tests/threads/cthread_stack_test.cpp): instrumented frames run about twice as
// deep; four times keeps the headroom of an ordinary build.
const long cthread_stack_scale = 4;
#else
const long cthread_stack_scale = 1;
#endif

long cthread_stack_size = 0;
long cached_page_size = 0;
long big_stack = 0;

cproc_kernel_thread cproc_bound_thread = {nullptr, nullptr};

void cproc_bind_kernel_thread() {
    cproc_bound_thread.errno_location = &errno;
    cproc_bound_thread.exceptions =
        reinterpret_cast<cproc_exception_globals*>(abi::__cxa_get_globals());
}

void cproc_start_from(cproc_t out, cproc_t p) {
    cproc_save_state(out);
    cproc_load_state(p);
    // 32 bytes below the end of the block, kept on the 16-byte alignment a call needs.
    const auto top = reinterpret_cast<std::uintptr_t>(p->stack_block + p->stack_bytes);
    void* sp = reinterpret_cast<void*>((top - 32) & ~std::uintptr_t{15});
#if CPROC_TELL_ASAN
    void* fake_stack = nullptr;
    __sanitizer_start_switch_fiber(&fake_stack, p->stack_bottom, p->stack_size);
#endif
    cproc_start(&out->saved_sp, p, sp);
#if CPROC_TELL_ASAN
    __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
#endif
}

void cproc_arrive() {
#if CPROC_TELL_ASAN
    __sanitizer_finish_switch_fiber(nullptr, nullptr, nullptr);
#endif
}

cthread_exception_mark cthread_exception_state() {
    const cproc_exception_globals* eh = cproc_bound_thread.exceptions;
    return {eh->caught_exceptions, eh->uncaught_exceptions};
}

void cthread_end_abandoned_catches(const cthread_exception_mark& mark) {
    cproc_exception_globals* eh = cproc_bound_thread.exceptions;
    while (eh->caught_exceptions != nullptr && eh->caught_exceptions != mark.caught_exceptions)
        abi::__cxa_end_catch();
    eh->uncaught_exceptions = mark.uncaught_exceptions;
}

long getpgsize() {
    if (cached_page_size == 0)
        cached_page_size = sysconf(_SC_PAGESIZE);
    return cached_page_size;
}

void cthread_stack_init(cproc_t p) {
    cproc_bind_kernel_thread();
    p->stack_block = nullptr;
    p->stack_bytes = static_cast<std::size_t>(cthread_stack_size);
    // The first cproc runs on the stack the process (or kernel thread) started on.
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* bottom = nullptr;
        std::size_t size = 0;
        if (pthread_attr_getstack(&attr, &bottom, &size) == 0) {
            p->stack_bottom = bottom;
            p->stack_size = size;
        }
        pthread_attr_destroy(&attr);
    }
}

void cthread_alloc_stack(cproc_t p) {
    const long page = getpgsize();
    long bytes = 0;
    const bool representable =
        !__builtin_mul_overflow(cthread_stack_size, cthread_stack_scale, &bytes) &&
        !__builtin_add_overflow(bytes, 2 * page, &bytes);
    p->stack_bytes = representable ? static_cast<std::size_t>(bytes) : 0;
    p->stack_block = representable ? static_cast<char*>(std::calloc(1, p->stack_bytes)) : nullptr;
    if (p->stack_block == nullptr) {
        std::fputs("\n*** Out of space for thread stacks. ***\n", stderr);
        std::exit(2);
    }
    p->stack_bottom = p->stack_block;
    p->stack_size = p->stack_bytes;
    if (mprotect(guard_page_of(p->stack_block), static_cast<std::size_t>(page), PROT_READ) != 0)
        std::fputs("\n*** Can not create guard page. ***\n", stderr);
}

void cthread_free_stack(char* block) {
    // Back to ordinary heap memory; it never needed to be executable.
    if (mprotect(guard_page_of(block), static_cast<std::size_t>(getpgsize()),
                 PROT_READ | PROT_WRITE) != 0)
        std::fputs("\n*** Can not release guard page. ***\n", stderr);
    std::free(block);
}

// Reads below the live frames of a sleeping cproc, where the address sanitizer may still mark
// redzones of frames long returned.
__attribute__((no_sanitize_address)) long cthread_stack_depth(cproc_t p) {
    const auto* words = reinterpret_cast<const volatile std::uintptr_t*>(p->stack_block);
    const std::size_t count = p->stack_bytes / sizeof(std::uintptr_t);
    for (std::size_t i = 0; i < count; ++i) {
        if (words[i] != 0)
            return static_cast<long>(p->stack_bytes - i * sizeof(std::uintptr_t));
    }
    return 0;
}

} // namespace substrate
