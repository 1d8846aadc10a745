// tests/threads/cthreads_test.cpp: scheduling order, fork/join/detach, reuse of idle cprocs,
// and the state each cproc carries across switches (errno, exception state).
#include "substrate/threads/cthread_internals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace substrate;

namespace {

// Shared by all threads in a test to record the order in which their steps ran. SetUp clears it.
std::vector<std::string> events;

any_t word(std::intptr_t n) {
    return reinterpret_cast<any_t>(n);
}
// The inverse of word: it reads a thread result back as an integer.
std::intptr_t number(any_t w) {
    return reinterpret_cast<std::intptr_t>(w);
}

class CthreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        cthread_init();
        // Frees the idle cprocs left by earlier tests, so that each test starts with only the main
        // cproc, as SecondForkReusesIdleCproc asserts.
        cthread_free_procs();
        events.clear();
    }
    // Lets every other ready cproc run until the main thread is the only one ready.
    static void drain() {
        // The bound of 100 yields makes a cproc that never settles fail the test instead of
        // hanging it.
        for (int i = 0; i < 100 && cproc_count() > 1; ++i)
            cthread_yield();
    }
};

any_t record_name(any_t name) {
    events.push_back(static_cast<const char*>(name));
    return name;
}

// The fork only queues the child. It runs during the yield, which puts child between the two
// main-thread entries.
TEST_F(CthreadTest, ForkedThreadRunsOnlyWhenForkerYields) {
    cthread_t t = cthread_fork(record_name, const_cast<char*>("child"));
    ASSERT_NE(t, nullptr);
    events.push_back("after fork");
    cthread_yield();
    events.push_back("after yield");
    EXPECT_EQ(number(cthread_join(t)), number(const_cast<char*>("child")));
    EXPECT_EQ(events, (std::vector<std::string>{"after fork", "child", "after yield"}));
}

any_t yield_and_record(any_t name) {
    events.push_back(std::string(static_cast<const char*>(name)) + "1");
    cthread_yield();
    events.push_back(std::string(static_cast<const char*>(name)) + "2");
    return nullptr;
}

// Ready cprocs run in FIFO order. Y and Z each record their first step and yield. X runs, then Y
// and Z finish in the same order, then X runs again.
TEST_F(CthreadTest, ReadyCprocsTakeTurnsFirstInFirstOut) {
    cthread_t y = cthread_fork(yield_and_record, const_cast<char*>("Y"));
    cthread_t z = cthread_fork(yield_and_record, const_cast<char*>("Z"));
    cthread_yield(); // let both cprocs pick up their threads
    events.push_back("X");
    cthread_yield();
    events.push_back("X");
    cthread_join(y);
    cthread_join(z);
    EXPECT_EQ(events, (std::vector<std::string>{"Y1", "Z1", "X", "Y2", "Z2", "X"}));
}

// With no other cproc ready, the yield comes straight back to the same cproc.
TEST_F(CthreadTest, YieldWithOneReadyCprocReturnsAtOnce) {
    ASSERT_EQ(cproc_count(), 1);
    cproc_t before = ur_cthread_self;
    cthread_yield();
    EXPECT_EQ(ur_cthread_self, before);
}

// Once the first thread ends, its cproc waits on cthread_queued as idle. The second fork must pick
// that same cproc, with the same stack block, so the count stays at 2.
TEST_F(CthreadTest, SecondForkReusesIdleCproc) {
    ASSERT_EQ(cthread_procs(), 1);
    cthread_join(cthread_fork(record_name, const_cast<char*>("first")));
    ASSERT_EQ(cthread_procs(), 2);
    drain();
    auto* idle = static_cast<cproc_t>(cthread_queued.waiters.queue.head);
    ASSERT_NE(idle, nullptr);
    char* block = idle->stack_block;
    cthread_join(cthread_fork(record_name, const_cast<char*>("second")));
    EXPECT_EQ(cthread_procs(), 2);
    drain();
    EXPECT_EQ(static_cast<cproc_t>(cthread_queued.waiters.queue.head), idle);
    EXPECT_EQ(idle->stack_block, block);
}

any_t return_argument(any_t arg) {
    return arg;
}

TEST_F(CthreadTest, JoinReturnsResult) {
    cthread_t t = cthread_fork(return_argument, word(42));
    EXPECT_EQ(number(cthread_join(t)), 42);
}

// Each level adds 1 to the level below it. The depth-0 specialisation has no return statement,
// because cthread_exit does not return. So the join yields 7, not 17.
template <int Depth> int exit_at_depth(any_t result) {
    return exit_at_depth<Depth - 1>(result) + 1;
}

template <> int exit_at_depth<0>(any_t result) {
    cthread_exit(result);
}

any_t exit_deep(any_t arg) {
    return word(exit_at_depth<10>(arg));
}

TEST_F(CthreadTest, ExitFromNestedCallsEndsThreadWithItsResult) {
    cthread_t t = cthread_fork(exit_deep, word(7));
    EXPECT_EQ(number(cthread_join(t)), 7);
    // The cproc survives the jump and runs the next thread.
    EXPECT_EQ(number(cthread_join(cthread_fork(return_argument, word(8)))), 8);
}

any_t set_errno_and_yield(any_t value) {
    errno = static_cast<int>(number(value));
    cthread_yield();
    return word(errno);
}

// The main thread sets 33 while a and b set 11 and 22. Each cproc must see only its own value
// after every switch.
TEST_F(CthreadTest, EachCprocKeepsItsOwnErrno) {
    cthread_t a = cthread_fork(set_errno_and_yield, word(11));
    cthread_t b = cthread_fork(set_errno_and_yield, word(22));
    errno = 33;
    cthread_yield();
    EXPECT_EQ(errno, 33);
    cthread_yield();
    EXPECT_EQ(errno, 33);
    EXPECT_EQ(number(cthread_join(a)), 11);
    EXPECT_EQ(number(cthread_join(b)), 22);
}

// The rethrow after the yield must find this thread's own exception, even though the other thread
// threw and caught one in between. After the handler ends, no exception may remain current.
any_t yield_inside_catch(any_t name) {
    const std::string mine = static_cast<const char*>(name);
    try {
        throw std::runtime_error(mine);
    } catch (const std::runtime_error&) {
        cthread_yield(); // the other thread throws and catches meanwhile
        try {
            throw;
        } catch (const std::runtime_error& again) {
            events.push_back(mine + ":" + again.what());
        }
    }
    events.push_back(mine + (std::current_exception() == nullptr ? ":clear" : ":stale"));
    return nullptr;
}

TEST_F(CthreadTest, YieldInsideCatchKeepsEachThreadsException) {
    cthread_t a = cthread_fork(yield_inside_catch, const_cast<char*>("A"));
    cthread_t b = cthread_fork(yield_inside_catch, const_cast<char*>("B"));
    cthread_join(a);
    cthread_join(b);
    EXPECT_EQ(events, (std::vector<std::string>{"A:A", "A:clear", "B:B", "B:clear"}));
    EXPECT_EQ(std::current_exception(), nullptr);
}

// The destructor runs while an exception is unwinding, so the count is 1 before and after its
// yield.
struct YieldWhileUnwinding {
    ~YieldWhileUnwinding() {
        events.push_back("unwinding " + std::to_string(std::uncaught_exceptions()));
        cthread_yield();
        events.push_back("unwinding " + std::to_string(std::uncaught_exceptions()));
    }
};

any_t throw_through_yield(any_t) {
    try {
        YieldWhileUnwinding guard;
        throw 1;
    } catch (int) {
    }
    return nullptr;
}

any_t count_uncaught(any_t) {
    events.push_back("other " + std::to_string(std::uncaught_exceptions()));
    return nullptr;
}

// b runs while a is halfway through unwinding. It must see 0, because uncaught_exceptions is kept
// per thread.
TEST_F(CthreadTest, UncaughtCountIsPerThread) {
    cthread_t a = cthread_fork(throw_through_yield, nullptr);
    cthread_t b = cthread_fork(count_uncaught, nullptr);
    cthread_join(a);
    cthread_join(b);
    EXPECT_EQ(events, (std::vector<std::string>{"unwinding 1", "other 0", "unwinding 1"}));
}

// cthread_exit leaves the catch handler without finishing it, so the return below is never
// reached.
any_t exit_inside_catch(any_t) {
    try {
        throw std::runtime_error("abandoned");
    } catch (const std::exception&) {
        cthread_exit(word(5));
    }
    return nullptr;
}

any_t report_current_exception(any_t) {
    return word(std::current_exception() == nullptr ? 0 : 1);
}

// The same cproc runs the next thread, and it must not inherit the exception abandoned in the
// catch.
TEST_F(CthreadTest, ExitInsideCatchLeavesNoExceptionBehind) {
    EXPECT_EQ(number(cthread_join(cthread_fork(exit_inside_catch, nullptr))), 5);
    // The same cproc runs the next thread; it starts with no caught exception.
    EXPECT_EQ(number(cthread_join(cthread_fork(report_current_exception, nullptr))), 0);
}

// Each link on the mutex's wait queue is a cproc. The name is read from the thread that cproc
// runs.
std::vector<std::string> waiter_names(const mutex& m) {
    std::vector<std::string> names;
    for (const cthread_queue_link* e = m.waiters.queue.head; e != nullptr; e = e->next)
        names.push_back(cthread_name(static_cast<const cproc*>(e)->thread));
    return names;
}

mutex shared_lock = {};

any_t lock_and_record(any_t name) {
    cthread_set_name(cthread_self(), static_cast<const char*>(name));
    cthread_mutex_lock(&shared_lock);
    events.push_back(static_cast<const char*>(name));
    cthread_mutex_unlock(&shared_lock);
    return nullptr;
}

// An unlock readies only the first waiter and does not hand the lock over. So main can take the
// lock again first, and A, on retrying, joins the queue behind B, which makes B run before A.
TEST_F(CthreadTest, UnlockReadiesOnlyFirstWaiterWhichSleepsAgainIfOvertaken) {
    cthread_mutex_lock(&shared_lock);
    cthread_t a = cthread_fork(lock_and_record, const_cast<char*>("A"));
    cthread_t b = cthread_fork(lock_and_record, const_cast<char*>("B"));
    drain();
    ASSERT_EQ(waiter_names(shared_lock), (std::vector<std::string>{"A", "B"}));

    cthread_mutex_unlock(&shared_lock);
    EXPECT_EQ(cproc_count(), 2) << "only A is readied";
    EXPECT_EQ(waiter_names(shared_lock), (std::vector<std::string>{"B"}));

    ASSERT_EQ(cthread_mutex_try_lock(&shared_lock), 1) << "main takes the lock before A runs";
    cthread_yield(); // A tests the lock again and sleeps behind B
    EXPECT_EQ(waiter_names(shared_lock), (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(events.empty());

    cthread_mutex_unlock(&shared_lock);
    cthread_join(a);
    cthread_join(b);
    EXPECT_EQ(events, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(shared_lock.locked, 0);
}

// open is the real state and opened only carries the wakeups. A waiter checks open under lock.
struct Gate {
    mutex lock;
    condition opened;
    bool open;
};

any_t wait_at_gate(any_t gate) {
    auto* g = static_cast<Gate*>(gate);
    cthread_mutex_lock(&g->lock);
    // The loop tests open again after each wakeup, so a wakeup alone never lets a thread through.
    while (!g->open)
        cthread_condition_wait(&g->opened, &g->lock);
    events.push_back(cthread_name(cthread_self()));
    cthread_mutex_unlock(&g->lock);
    return nullptr;
}

// The three threads queue on the condition in fork order. The signal lets only the first through,
// and the broadcast releases the other two in their queued order.
TEST_F(CthreadTest, SignalReadiesOneWaiterAndBroadcastTheRestInOrder) {
    Gate gate = {};
    cthread_t threads[3];
    const char* names[] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i)
        threads[i] = cthread_fork(wait_at_gate, &gate);
    drain(); // the cprocs take the threads in order and all wait
    for (int i = 0; i < 3; ++i)
        cthread_set_name(threads[i], names[i]);
    gate.open = true;
    cthread_condition_signal(&gate.opened);
    drain();
    EXPECT_EQ(events, (std::vector<std::string>{"first"}));
    cthread_condition_broadcast(&gate.opened);
    for (cthread_t t : threads)
        cthread_join(t);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(CthreadTest, DetachBeforeAndAfterTheEndFreesTheRecord) {
    // A leak or a second free of either record is reported by the sanitizers.
    cthread_t running = cthread_fork(record_name, const_cast<char*>("detached early"));
    cthread_detach(running);
    drain();
    cthread_t ended = cthread_fork(record_name, const_cast<char*>("detached late"));
    drain();
    // The thread has already finished, so the detach below takes the branch for a record that is
    // already done.
    ASSERT_TRUE(ended->flags & CT_DONE);
    cthread_detach(ended);
    EXPECT_EQ(events, (std::vector<std::string>{"detached early", "detached late"}));
}

// A limit of 2 allows only the main cproc and one more. The second thread waits until the first
// one's cproc is free, so the count stays at 2.
TEST_F(CthreadTest, LimitKeepsThreadsWaitingForACproc) {
    cthread_set_limit(2);
    cthread_t a = cthread_fork(return_argument, word(1));
    cthread_t b = cthread_fork(return_argument, word(2));
    EXPECT_EQ(cthread_procs(), 2);
    EXPECT_EQ(number(cthread_join(a)) + number(cthread_join(b)), 3);
    EXPECT_EQ(cthread_procs(), 2);
    cthread_set_limit(0);
}

// Only the cproc idle on cthread_queued is freed. The running main cproc stays, so a second call
// frees nothing.
TEST_F(CthreadTest, FreeProcsFreesOnlyIdleCprocs) {
    cthread_join(cthread_fork(return_argument, nullptr));
    drain();
    EXPECT_EQ(cthread_procs(), 2);
    EXPECT_EQ(cthread_free_procs(), 1);
    EXPECT_EQ(cthread_procs(), 1);
    EXPECT_EQ(cthread_free_procs(), 0);
    // Forking after that makes a new cproc again.
    EXPECT_EQ(number(cthread_join(cthread_fork(return_argument, word(9)))), 9);
    EXPECT_EQ(cthread_procs(), 2);
}

TEST_F(CthreadTest, NamesOfNoThreadAndUnsetName) {
    EXPECT_STREQ(cthread_name(nullptr), "idle");
    EXPECT_STREQ(cthread_name(cthread_self()), "main");
    cthread_t t = cthread_fork(return_argument, nullptr);
    EXPECT_STREQ(cthread_name(t), "?");
    cthread_join(t);
    mutex m = {};
    EXPECT_STREQ(cthread_mutex_name(&m), "?");
    cthread_mutex_set_name(&m, "table");
    EXPECT_STREQ(cthread_mutex_name(&m), "table");
}

// Sizes are rounded up to a multiple of 16. For example, 65537 becomes 4097 × 16 = 65552, and 1
// becomes 16. cthread_set_stacksize returns the previous stored size, so the last call returns the
// 16 left by the final case.
TEST_F(CthreadTest, StackSizeRoundsUpToSwitchAlignment) {
    const long original = cthread_set_stacksize(65536);
    struct Case {
        long size, stored;
    };
    const Case cases[] = {{65536, 65536}, {65537, 65552}, {65551, 65552}, {65552, 65552}, {1, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        cthread_set_stacksize(c.size);
        EXPECT_EQ(cthread_stack_size, c.stored);
    }
    EXPECT_EQ(cthread_set_stacksize(original), 16);
}

TEST_F(CthreadTest, TracesNameThreadsAndQueues) {
    testing::internal::CaptureStdout();
    cthread_debug = 1;
    cthread_t t = cthread_fork(return_argument, nullptr);
    cthread_set_name(t, "worker");
    cthread_join(t);
    cthread_debug = 0;
    const std::string trace = testing::internal::GetCapturedStdout();
    // The patterns must appear in this order. Other trace lines may fall between them, and the
    // loop skips those.
    const char* expected[] = {
        "^\\[main\\] fork\\(\\)$",
        "^\\[idle\\] cproc_create: [0-9a-f]+\\(idle\\) [0-9a-f]+\\(main\\)$",
        "^\\[idle\\] cthread_body\\([0-9a-f]+\\)$",
        "^\\[idle\\] sleep: [0-9a-f]+\\(idle\\)\\*$",
        "^\\[main\\] join\\(worker\\)$",
        "^\\[main\\] sleep: [0-9a-f]+\\(main\\)\\*$",
        "^\\[worker\\] done\\(\\)$",
        "^\\[worker\\] wakeup: [0-9a-f]+\\(main\\)\\*$",
    };
    std::istringstream lines(trace);
    std::string line;
    std::size_t next = 0;
    while (next < std::size(expected) && std::getline(lines, line)) {
        if (testing::internal::RE::FullMatch(line, testing::internal::RE(expected[next])))
            ++next;
    }
    // If a pattern is missing, next indexes the first pattern that never matched, and the whole
    // trace is printed to help find it.
    EXPECT_EQ(next, std::size(expected)) << "missing: " << expected[next] << "\nin:\n" << trace;
}

TEST_F(CthreadTest, DumpCprocNamesThreadAndState) {
    const std::string running = dump_cproc(ur_cthread_self);
    EXPECT_TRUE(testing::internal::RE::FullMatch(running, "[0-9a-f]+\\(main\\) Running\n"))
        << running;
    cthread_join(cthread_fork(return_argument, nullptr));
    drain();
    // After the join and drain, the cproc that ran the thread waits at the head of cthread_queued.
    // Its dump names no thread, only idle, and shows it as Blocked.
    const std::string idle = dump_cproc(static_cast<cproc_t>(cthread_queued.waiters.queue.head));
    EXPECT_TRUE(testing::internal::RE::FullMatch(idle, "[0-9a-f]+\\(idle\\) Blocked\n")) << idle;
}

} // namespace
