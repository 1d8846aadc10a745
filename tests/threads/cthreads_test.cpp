// tests/threads/cthreads_test.cpp: scheduling order, fork/join/detach, reuse of idle cprocs,
// and the state each cproc carries across switches (errno, exception state).
#include "substrate/threads/cthread_internals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

using namespace substrate;

namespace {

std::vector<std::string> events;

any_t word(std::intptr_t n) {
    return reinterpret_cast<any_t>(n);
}
std::intptr_t number(any_t w) {
    return reinterpret_cast<std::intptr_t>(w);
}

class CthreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        cthread_init();
        cthread_free_procs();
        events.clear();
    }
    // Lets every other ready cproc run until the main thread is the only one ready.
    static void drain() {
        for (int i = 0; i < 100 && cproc_count() > 1; ++i)
            cthread_yield();
    }
};

any_t record_name(any_t name) {
    events.push_back(static_cast<const char*>(name));
    return name;
}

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

TEST_F(CthreadTest, YieldWithOneReadyCprocReturnsAtOnce) {
    ASSERT_EQ(cproc_count(), 1);
    cproc_t before = ur_cthread_self;
    cthread_yield();
    EXPECT_EQ(ur_cthread_self, before);
}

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

TEST_F(CthreadTest, UncaughtCountIsPerThread) {
    cthread_t a = cthread_fork(throw_through_yield, nullptr);
    cthread_t b = cthread_fork(count_uncaught, nullptr);
    cthread_join(a);
    cthread_join(b);
    EXPECT_EQ(events, (std::vector<std::string>{"unwinding 1", "other 0", "unwinding 1"}));
}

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

TEST_F(CthreadTest, ExitInsideCatchLeavesNoExceptionBehind) {
    EXPECT_EQ(number(cthread_join(cthread_fork(exit_inside_catch, nullptr))), 5);
    // The same cproc runs the next thread; it starts with no caught exception.
    EXPECT_EQ(number(cthread_join(cthread_fork(report_current_exception, nullptr))), 0);
}

} // namespace
