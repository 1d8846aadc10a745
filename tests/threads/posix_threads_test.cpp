// tests/threads/posix_threads_test.cpp: the POSIX-style interface: its error table, stack sizes
// given through attributes, keys and once controls.
#include "substrate/threads/cthread_internals.h"
#include "substrate/threads/posix_threads.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Inside the substrate's namespace its pthread names hide the C library's.
namespace substrate {
namespace {

std::vector<std::string> events;

class PosixThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        cthread_init();
        cthread_free_procs();
        events.clear();
        saved_default_ = pthread_attr_default;
        saved_stack_size_ = cthread_stack_size;
    }
    void TearDown() override {
        pthread_attr_default = saved_default_;
        cthread_stack_size = saved_stack_size_;
    }
    // The cproc made by the last fork that needed one: the head of the idle ones after it ran.
    static cproc_t newest_idle_cproc() {
        for (int i = 0; i < 100 && cproc_count() > 1; ++i)
            cthread_yield();
        cproc_t last = nullptr;
        for (cthread_queue_link* e = cthread_queued.waiters.queue.head; e; e = e->next)
            last = static_cast<cproc_t>(e);
        return last;
    }

private:
    pthread_attr_t saved_default_ = 0;
    long saved_stack_size_ = 0;
};

TEST_F(PosixThreadsTest, ErrorTable) {
    constexpr int kUntouched = 99;
    pthread_attr_t own = 4096;
    long size = 0;
    pthread_mutex_t held = {};
    pthread_mutex_t free_mutex = {};
    pthread_mutex_lock(&held);
    static pthread_key_t never_set = nullptr; // key records live as long as the process
    ASSERT_EQ(pthread_key_create(&never_set, nullptr), 0);
    any_t value = nullptr;
    struct ErrorCase {
        const char* call;
        std::function<int()> run;
        int result;
        int error;
    };
    const ErrorCase cases[] = {
        {"attr_init(null)", [] { return pthread_attr_init(nullptr); }, -1, EINVAL},
        {"attr_destroy(null)", [] { return pthread_attr_destroy(nullptr); }, -1, EINVAL},
        {"attr_destroy(default)", [] { return pthread_attr_destroy(&pthread_attr_default); }, -1,
         EINVAL},
        {"attr_destroy(own)", [&] { return pthread_attr_destroy(&own); }, 0, kUntouched},
        {"attr_setstacksize(null)", [] { return pthread_attr_setstacksize(nullptr, 4096); }, -1,
         EINVAL},
        {"attr_getstacksize(null)", [&] { return pthread_attr_getstacksize(nullptr, &size); }, -1,
         EINVAL},
        {"mutex_trylock(held)", [&] { return pthread_mutex_trylock(&held); }, -1, EBUSY},
        {"mutex_trylock(free)", [&] { return pthread_mutex_trylock(&free_mutex); }, 0, kUntouched},
        {"getspecific(never set)", [&] { return pthread_getspecific(never_set, &value); }, -1,
         EINVAL},
        {"yield(0)", [] { return pthread_yield(nullptr); }, 0, kUntouched},
        {"yield(1)", [] { return pthread_yield(reinterpret_cast<any_t>(1)); }, -1, kUntouched},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.call);
        errno = kUntouched;
        EXPECT_EQ(c.run(), c.result);
        EXPECT_EQ(errno, c.error);
    }
    EXPECT_EQ(pthread_attr_default, 32704) << "a failed destroy leaves the default alone";
    EXPECT_EQ(own, 0);
}

any_t try_held_mutex(any_t m) {
    events.push_back("other");
    return reinterpret_cast<any_t>(
        static_cast<std::intptr_t>(pthread_mutex_trylock(static_cast<pthread_mutex_t*>(m))));
}

TEST_F(PosixThreadsTest, TrylockOnHeldMutexDoesNotSwitch) {
    pthread_mutex_t m = {};
    pthread_mutex_lock(&m);
    pthread_t t = nullptr;
    ASSERT_EQ(pthread_create(&t, nullptr, try_held_mutex, &m), 0);
    cthread_yield(); // the other thread fails to take the lock and ends
    events.push_back("main");
    EXPECT_EQ(pthread_mutex_trylock(&m), -1);
    EXPECT_EQ(errno, EBUSY);
    events.push_back("main again");
    any_t result = nullptr;
    pthread_join(t, &result);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(result), -1);
    EXPECT_EQ(events, (std::vector<std::string>{"other", "main", "main again"}));
}

} // namespace
} // namespace substrate
