// tests/threads/cthread_process_test.cpp: behaviour that ends the process (all threads
// blocked, stack overflow, the main thread's exit, failed assertions, unimplemented calls) and
// the per-thread data of the initial flow of control before cthread_init. Every case runs in a
// freshly started child process, where the substrate has not been initialised yet.
#include "substrate/threads/cthread_internals.h"
#include "substrate/threads/posix_threads.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The out-of-memory case needs calloc to answer null, as the C library's does.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
#endif

namespace substrate {
namespace {

// Turns an integer into a pointer-sized word, so that numbers can travel through cthread_fork
// arguments, cthread_exit and cthread_join results; add_one casts it back.
any_t word(std::intptr_t n) {
    return reinterpret_cast<any_t>(n);
}

class CthreadProcessTest : public ::testing::Test {
protected:
    // With the threadsafe style, each EXPECT_EXIT starts the test binary again and runs only the
    // statement under test, so every scenario meets an uninitialised substrate.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The substrate prints its fatal messages on standard output; death tests read standard error.
void stdout_to_stderr() {
    std::fflush(stdout);
    // The flush comes first so that text already buffered for the old standard output is not
    // written later onto the redirected descriptor.
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

// The line number in the assertion report is matched as any digits, so the test does not depend on
// where the assertion sits in cprocs.cpp.
constexpr const char* kAllBlocked = "\\*\\*\\* All C threads are blocked\\. \\*\\*\\*\n"
                                    "File substrate/threads/cprocs\\.cpp, line [0-9]+: "
                                    "assertion p failed\\.";

// The only thread waits on a condition that nothing can signal, so the scheduler has no ready
// cproc left to run.
void main_waits_on_unsignalled_condition() {
    stdout_to_stderr();
    cthread_init();
    condition never = {};
    mutex m = {};
    cthread_mutex_lock(&m);
    cthread_condition_wait(&never, &m);
}

// Nothing signals the condition, so the wait never returns and the return statement is never
// reached.
any_t wait_on_unsignalled_condition(any_t) {
    static condition never = {};
    static mutex m = {};
    cthread_mutex_lock(&m);
    cthread_condition_wait(&never, &m);
    return nullptr;
}

// The main thread blocks in the join while the forked thread blocks in its wait, so every cproc is
// blocked.
void main_joins_a_blocked_thread() {
    stdout_to_stderr();
    cthread_init();
    cthread_join(cthread_fork(wait_on_unsignalled_condition, nullptr));
}

// The second lock must wait for a holder that is the same single flow of control, which can never
// unlock. The test expects this to end with the all-blocked message even though cthread_init was
// never called.
void relock_before_init() {
    stdout_to_stderr();
    mutex m = {};
    cthread_mutex_lock(&m);
    cthread_mutex_lock(&m);
}

TEST_F(CthreadProcessTest, AllThreadsBlockedPrintsAndAborts) {
    struct Case {
        const char* name;
        void (*scenario)();
    };
    const Case cases[] = {
        {"only the main thread, waiting on a condition", main_waits_on_unsignalled_condition},
        {"main joins a thread that waits forever", main_joins_a_blocked_thread},
        {"a mutex locked twice before cthread_init", relock_before_init},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The assertion that follows the message aborts, so the child is expected to die by
        // SIGABRT and not by an exit.
        EXPECT_EXIT(c.scenario(), testing::KilledBySignal(SIGABRT), kAllBlocked);
    }
}

// Set by the overflowing thread: the guard page of its own stack.
char* volatile guard_page = nullptr;

// The handler runs on the alternate stack because the overflowed stack has no room left. It checks
// whether the faulting address falls in the page that starts at guard_page, then uses only write
// and _exit, which may be called from a signal handler. Exit status 0 is what the test expects.
void report_fault(int, siginfo_t* info, void*) {
    char* address = static_cast<char*>(info->si_addr);
    const bool in_guard = address >= guard_page && address < guard_page + getpgsize();
    const char* message = in_guard ? "fault in the guard page\n" : "fault elsewhere\n";
    ssize_t written = write(STDERR_FILENO, message, std::strlen(message));
    (void)written;
    _exit(in_guard ? 0 : 1);
}

// Each level keeps a 512-byte volatile array, and the addition after the call stops it from being
// a tail call, so every level takes fresh stack until the guard page is hit. The INT_MAX check
// only gives the recursion a formal end.
int recurse_without_end(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == INT_MAX)
        return frame[0];
    return recurse_without_end(depth + 1) + frame[0];
}

any_t overflow_own_stack(any_t) {
    const auto page = static_cast<std::uintptr_t>(getpgsize());
    const auto block = reinterpret_cast<std::uintptr_t>(ur_cthread_self->stack_block);
    // Rounds the start of the stack block up to the next page boundary, and the test treats that
    // page as the guard. For example, with 4096-byte pages a block at 0x10010 gives (0x10010 +
    // 0xfff) & ~0xfff = 0x11000.
    guard_page = reinterpret_cast<char*>((block + page - 1) & ~(page - 1));
    return word(recurse_without_end(0));
}

// The alternate stack and the SIGSEGV action are installed before cthread_init and the fork.
// Without SA_ONSTACK the handler would try to run on the stack that has just overflowed.
void overflow_a_thread_stack() {
    static char alternate_stack[1 << 16];
    stack_t ss = {};
    ss.ss_sp = alternate_stack;
    ss.ss_size = sizeof alternate_stack;
    sigaltstack(&ss, nullptr);
    struct sigaction action = {};
    action.sa_sigaction = report_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(SIGSEGV, &action, nullptr);
    cthread_init();
    cthread_join(cthread_fork(overflow_own_stack, nullptr));
}

TEST_F(CthreadProcessTest, StackOverflowFaultsInTheGuardPage) {
    EXPECT_EXIT(overflow_a_thread_stack(), testing::ExitedWithCode(0), "fault in the guard page");
}

void overflow_without_handler() {
    cthread_init();
    cthread_join(cthread_fork(overflow_own_stack, nullptr));
}

// Serves as the exit predicate for EXPECT_EXIT. Without a handler, the default action of SIGSEGV
// ends the process.
bool died_of_overflow(int status) {
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reports the fault itself and exits.
    return WIFEXITED(status) && WEXITSTATUS(status) != 0;
#else
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV;
#endif
}

TEST_F(CthreadProcessTest, StackOverflowKillsTheProcess) {
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EXIT(overflow_without_handler(), died_of_overflow,
                "AddressSanitizer: (stack-overflow|SEGV)");
#else
    EXPECT_EXIT(overflow_without_handler(), died_of_overflow, "");
#endif
}

// Each print is followed by a yield, so the worker needs several turns. The test passes only if
// the main thread's exit keeps the process alive until the worker prints its last line.
any_t report_turns(any_t) {
    for (int i = 0; i < 3; ++i) {
        std::fprintf(stderr, "worker %d\n", i);
        cthread_yield();
    }
    std::fprintf(stderr, "worker done\n");
    return nullptr;
}

// The worker is detached so that nothing joins it. The result passed to cthread_exit by the main
// thread, 3, is expected to become the process's exit status.
void main_exits_with_three() {
    cthread_init();
    cthread_detach(cthread_fork(report_turns, nullptr));
    cthread_exit(word(3));
}

TEST_F(CthreadProcessTest, MainThreadExitWaitsForTheOthersAndEndsTheProcess) {
    EXPECT_EXIT(main_exits_with_three(), testing::ExitedWithCode(3),
                "worker 0\nworker 1\nworker 2\nworker done\n");
}

// The thread never ends, so only the detach decides the outcome. Joining a record after it has
// been detached trips an assertion in cthreads.cpp.
void join_a_detached_thread() {
    stdout_to_stderr();
    cthread_init();
    cthread_t t = cthread_fork(wait_on_unsignalled_condition, nullptr);
    cthread_detach(t);
    cthread_join(t);
}

TEST_F(CthreadProcessTest, JoiningADetachedThreadFailsAnAssertion) {
    EXPECT_EXIT(join_a_detached_thread(), testing::KilledBySignal(SIGABRT),
                "File substrate/threads/cthreads\\.cpp, line [0-9]+: assertion p failed\\.");
}

// A stack of 1 << 58 bytes cannot be allocated, so the fork is expected to end the process with
// status 2 before the lambda ever runs.
void fork_with_impossible_stack() {
    cthread_init();
    cthread_set_stacksize(1L << 58);
    cthread_fork([](any_t) -> any_t { return nullptr; }, nullptr);
}

TEST_F(CthreadProcessTest, NoMemoryForAStackEndsWithStatusTwo) {
    EXPECT_EXIT(fork_with_impossible_stack(), testing::ExitedWithCode(2),
                "\n\\*\\*\\* Out of space for thread stacks\\. \\*\\*\\*\n");
}

TEST_F(CthreadProcessTest, NotImplementedWritesItsMessageAndAborts) {
    // The ^ and $ anchors require the message to be the whole of standard error.
    EXPECT_EXIT(pthread_Not_Implemented(), testing::KilledBySignal(SIGABRT),
                "^pthread function not implemented\n$");
}

// Its cproc stays blocked in the wait, so cthread_reinit has a live second cproc to abandon.
any_t sleep_forever(any_t) {
    static condition never = {};
    static mutex m = {};
    cthread_mutex_lock(&m);
    cthread_condition_wait(&never, &m);
    return nullptr;
}

any_t add_one(any_t n) {
    return word(reinterpret_cast<std::intptr_t>(n) + 1);
}

// Distinct exit codes, 10 to 12, show which check failed. After the reinit, the caller must be the
// only cproc and the only thread, named main and flagged CT_MAIN, and a new fork and join must
// still work.
void reinit_with_a_sleeping_thread() {
    cthread_init();
    cthread_fork(sleep_forever, nullptr);
    cthread_yield(); // it takes its cproc and sleeps
    cthread_reinit();
    if (cthread_procs() != 1 || std::string(cthread_name(cthread_self())) != "main")
        _exit(10);
    if (!(cthread_self()->flags & CT_MAIN) || cproc_count() != 1)
        _exit(11);
    if (cthread_join(cthread_fork(add_one, word(41))) != word(42))
        _exit(12);
    _exit(0); // the abandoned records are not the leak checker's business here
}

TEST_F(CthreadProcessTest, ReinitMakesTheCallerMainOfAFreshSubstrate) {
    EXPECT_EXIT(reinit_with_a_sleeping_thread(), testing::ExitedWithCode(0), "");
}

// Kept reachable for the leak checker: key records live as long as the process.
pthread_key_t frame_key = nullptr;
// Only the addresses of these two ints matter. They are two distinct values to store under the
// key.
int outer_frame = 0;
int inner_frame = 0;

// This pthread_getspecific reports its value through an output pointer. For a thread that never
// set the key, the expected result is -1 with errno EINVAL, which this function reports as 1.
any_t other_threads_see_no_value(any_t) {
    any_t value = nullptr;
    const int result = pthread_getspecific(frame_key, &value);
    return word(result == -1 && errno == EINVAL ? 1 : 0);
}

// Distinct exit codes, 10 to 17, name the failing step. The key is created and set while
// cthread_self is still null. That value must still be readable after cthread_init, and it must
// belong to the main thread alone.
void use_keys_across_init() {
    if (cthread_self() != nullptr)
        std::exit(10);
    if (pthread_key_create(&frame_key, nullptr) != 0)
        std::exit(11);
    if (pthread_setspecific(frame_key, &outer_frame) != 0)
        std::exit(12);
    any_t value = nullptr;
    if (pthread_getspecific(frame_key, &value) != 0 || value != &outer_frame)
        std::exit(13);
    cthread_init();
    if (pthread_getspecific(frame_key, &value) != 0 || value != &outer_frame)
        std::exit(14);
    if (pthread_setspecific(frame_key, &inner_frame) != 0)
        std::exit(15);
    if (cthread_join(cthread_fork(other_threads_see_no_value, nullptr)) != word(1))
        std::exit(16);
    if (pthread_getspecific(frame_key, &value) != 0 || value != &inner_frame)
        std::exit(17);
    std::exit(0);
}

TEST_F(CthreadProcessTest, KeysOfTheInitialFlowBecomeTheMainThreads) {
    EXPECT_EXIT(use_keys_across_init(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace substrate
