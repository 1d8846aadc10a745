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

// Log shared by the tests and the threads they start, cleared in SetUp; entries land in the order
// the threads run, so a test can check the interleaving as well as what ran.
std::vector<std::string> events;

class PosixThreadsTest : public ::testing::Test {
protected:
    // Saves the default attribute and cthread_stack_size so that tests which change them, as the
    // default-size test does, are restored in TearDown.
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
        // Yields while more than one cproc is counted, so forked threads can run to their end; the
        // limit of 100 keeps a thread that never ends from hanging the test.
        for (int i = 0; i < 100 && cproc_count() > 1; ++i)
            cthread_yield();
        cproc_t last = nullptr;
        // Walks the whole queue and keeps the last link, so the result is the tail, or null on an
        // empty queue; the cast treats each queue link as its cproc.
        for (cthread_queue_link* e = cthread_queued.waiters.queue.head; e; e = e->next)
            last = static_cast<cproc_t>(e);
        return last;
    }

private:
    pthread_attr_t saved_default_ = 0;
    long saved_stack_size_ = 0;
};

// Each case sets errno to 99 first, so a call that leaves errno alone shows 99. For example,
// destroying own returns 0 with errno still 99 and zeroes own, while yield(1) returns -1 without
// setting errno.
TEST_F(PosixThreadsTest, ErrorTable) {
    constexpr int kUntouched = 99;
    // An attribute here is a plain stack size, so 4096 is a private attribute whose change by
    // destroy can be checked.
    pthread_attr_t own = 4096;
    long size = 0;
    pthread_mutex_t held = {};
    pthread_mutex_t free_mutex = {};
    // Held by this thread so the trylock case on it must report EBUSY.
    pthread_mutex_lock(&held);
    static pthread_key_t never_set = nullptr; // key records live as long as the process
    // Created but never given a value in this thread, so getspecific on it fails with EINVAL.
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
        {"key_create(null)", [] { return pthread_key_create(nullptr, nullptr); }, -1, EINVAL},
        {"setspecific(null key)", [] { return pthread_setspecific(nullptr, nullptr); }, -1, EINVAL},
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

// Its entry in events shows whether pthread_once ran it: none of the refused calls may, and the
// one valid call at the end must run it once.
void never_called(pthread_once_t*) {
    events.push_back("once routine");
}

// Null arguments and sizes that no stack can have are refused with -1 and errno 22 before
// anything is touched.
TEST_F(PosixThreadsTest, NullArgumentsAndBadSizesAreRefused) {
    constexpr int kUntouched = 99;
    static pthread_key_t key = nullptr; // key records live as long as the process
    ASSERT_EQ(pthread_key_create(&key, nullptr), 0);
    // A stored value, so getspecific(key, null) fails only because of its null output pointer, not
    // because the entry is missing.
    ASSERT_EQ(pthread_setspecific(key, reinterpret_cast<any_t>(7)), 0);
    pthread_attr_t own = 4096;
    pthread_mutex_t m = {};
    pthread_cond_t c = {};
    pthread_once_t once = {};
    pthread_t thread = nullptr;
    struct Case {
        const char* call;
        std::function<int()> run;
    };
    const Case cases[] = {
        {"getspecific(key, null)", [] { return pthread_getspecific(key, nullptr); }},
        {"mutex_init(null)", [] { return pthread_mutex_init(nullptr, nullptr); }},
        {"mutex_destroy(null)", [] { return pthread_mutex_destroy(nullptr); }},
        {"mutex_lock(null)", [] { return pthread_mutex_lock(nullptr); }},
        {"mutex_trylock(null)", [] { return pthread_mutex_trylock(nullptr); }},
        {"mutex_unlock(null)", [] { return pthread_mutex_unlock(nullptr); }},
        {"cond_init(null)", [] { return pthread_cond_init(nullptr, nullptr); }},
        {"cond_destroy(null)", [] { return pthread_cond_destroy(nullptr); }},
        {"cond_signal(null)", [] { return pthread_cond_signal(nullptr); }},
        {"cond_broadcast(null)", [] { return pthread_cond_broadcast(nullptr); }},
        {"cond_wait(null, m)", [&] { return pthread_cond_wait(nullptr, &m); }},
        {"cond_wait(c, null)", [&] { return pthread_cond_wait(&c, nullptr); }},
        {"join(null)", [] { return pthread_join(nullptr, nullptr); }},
        {"create(fn null)", [&] { return pthread_create(&thread, nullptr, nullptr, nullptr); }},
        {"once(null)", [] { return pthread_once(nullptr, never_called); }},
        {"once(control, null)", [&] { return pthread_once(&once, nullptr); }},
        {"attr_setstacksize(-5)", [&] { return pthread_attr_setstacksize(&own, -5); }},
        {"attr_setstacksize(default, -1)",
         [] { return pthread_attr_setstacksize(&pthread_attr_default, -1); }},
        {"attr_setstacksize(past int)",
         [&] { return pthread_attr_setstacksize(&own, 2147483648L); }},
    };
    // Every case must return -1 and set errno to EINVAL; the checks after the loop show that none
    // of them changed its arguments.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.call);
        errno = kUntouched;
        EXPECT_EQ(k.run(), -1);
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_EQ(own, 4096);
    EXPECT_EQ(pthread_attr_default, 32704);
    EXPECT_EQ(once.state, 0);
    EXPECT_EQ(thread, nullptr);
    // The limits that are still sizes.
    EXPECT_EQ(pthread_attr_setstacksize(&own, 0), 0);
    EXPECT_EQ(own, 0);
    EXPECT_EQ(pthread_attr_setstacksize(&own, 2147483647L), 0);
    EXPECT_EQ(own, 2147483647);
    EXPECT_EQ(pthread_once(&once, never_called), 0);
    EXPECT_EQ(events, std::vector<std::string>{"once routine"});
    pthread_delspecific();
}

// Returns the trylock result through the thread's return value, so the joiner reads -1 for a
// failed attempt.
any_t try_held_mutex(any_t m) {
    events.push_back("other");
    return reinterpret_cast<any_t>(
        static_cast<std::intptr_t>(pthread_mutex_trylock(static_cast<pthread_mutex_t*>(m))));
}

// The expected order, other then main then main again, shows that the failed trylock in main did
// not give the other thread a turn.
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
    // The join collects the other thread's trylock result, checked next to be -1.
    pthread_join(t, &result);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(result), -1);
    EXPECT_EQ(events, (std::vector<std::string>{"other", "main", "main again"}));
}

any_t return_argument(any_t arg) {
    return arg;
}

// Expected stack_bytes of a cproc: two pages plus the size scaled by cthread_stack_scale; with
// 4096-byte pages and a scale of 1, block_for(65536) is 8192 + 65536 = 73728.
std::size_t block_for(long size) {
    return static_cast<std::size_t>(2 * getpgsize() + size * cthread_stack_scale);
}

TEST_F(PosixThreadsTest, DefaultAttributeSizeAppliesToNewCprocs) {
    // Setting the default attribute also sets cthread_stack_size, so the next cproc made gets a
    // 65536 stack; TearDown restores both.
    ASSERT_EQ(pthread_attr_setstacksize(&pthread_attr_default, 65536), 0);
    EXPECT_EQ(cthread_stack_size, 65536);
    pthread_t t = nullptr;
    ASSERT_EQ(pthread_create(&t, nullptr, return_argument, nullptr), 0);
    pthread_join(t, nullptr);
    cproc_t p = newest_idle_cproc();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->stack_bytes, block_for(65536)) << "65536 plus two pages";
}

// A private attribute sizes only the cproc made for its thread; the default attribute and
// cthread_stack_size keep their values.
TEST_F(PosixThreadsTest, PrivateAttributeSizesOnlyItsOwnNewCproc) {
    const long before = cthread_stack_size;
    pthread_attr_t attr = 0;
    pthread_attr_init(&attr);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 131072), 0);
    long size = 0;
    pthread_attr_getstacksize(&attr, &size);
    EXPECT_EQ(size, 131072);
    EXPECT_EQ(pthread_attr_default, 32704);

    pthread_t t = nullptr;
    ASSERT_EQ(pthread_create(&t, &attr, return_argument, nullptr), 0);
    pthread_join(t, nullptr);
    cproc_t p = newest_idle_cproc();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->stack_bytes, block_for(131072));
    EXPECT_EQ(cthread_stack_size, before) << "the substrate's size is left alone";

    // With an idle cproc at hand the attribute creates no stack at all.
    pthread_attr_t larger = 262144;
    // The idle cproc from the first thread is reused, so the 262144 size is never applied: the
    // count stays at 2, the newest idle cproc is still p, and its stack is still the 131072 block.
    ASSERT_EQ(pthread_create(&t, &larger, return_argument, nullptr), 0);
    pthread_join(t, nullptr);
    EXPECT_EQ(cthread_procs(), 2);
    EXPECT_EQ(newest_idle_cproc(), p);
    EXPECT_EQ(p->stack_bytes, block_for(131072));
}

TEST_F(PosixThreadsTest, CreateWithoutWhereToPutTheThread) {
    // A null place for the handle still creates the thread; with no handle to join, the thread at
    // the tail of waiting_cthreads is detached and the yield lets it run.
    EXPECT_EQ(pthread_create(nullptr, nullptr, return_argument, nullptr), 0);
    cthread_detach(static_cast<cthread_t>(waiting_cthreads.tail));
    pthread_yield(nullptr);
}

// Values passed to note_destroyed, with "null" for a null value, so a test can see which stored
// values were destroyed and in what order.
std::vector<std::string> destroyed;

void note_destroyed(any_t value) {
    destroyed.push_back(value == nullptr ? "null" : static_cast<const char*>(value));
}

// Keys live as long as the process, like every key record.
pthread_key_t noted_key = nullptr;
// Has no destructor, so its value "other" never shows in destroyed.
pthread_key_t plain_key = nullptr;

// Creates both keys only on the first call across all tests, since keys are never deleted; a
// failing ASSERT here returns from make_keys only.
void make_keys() {
    if (noted_key == nullptr) {
        ASSERT_EQ(pthread_key_create(&noted_key, note_destroyed), 0);
        ASSERT_EQ(pthread_key_create(&plain_key, nullptr), 0);
    }
}

// The destructor runs only when an existing entry gets a different value: the first set and the
// repeat of "first" destroy nothing, "second" destroys "first".
TEST_F(PosixThreadsTest, SettingANewValueDestroysTheOldOneOnly) {
    make_keys();
    destroyed.clear();
    char first[] = "first", second[] = "second";
    ASSERT_EQ(pthread_setspecific(noted_key, first), 0);
    EXPECT_TRUE(destroyed.empty()) << "a new entry destroys nothing";
    ASSERT_EQ(pthread_setspecific(noted_key, first), 0);
    EXPECT_TRUE(destroyed.empty()) << "the same value again destroys nothing";
    ASSERT_EQ(pthread_setspecific(noted_key, second), 0);
    EXPECT_EQ(destroyed, (std::vector<std::string>{"first"}));
    any_t value = nullptr;
    ASSERT_EQ(pthread_getspecific(noted_key, &value), 0);
    EXPECT_EQ(value, second);
    pthread_setspecific(noted_key, nullptr);
}

// Sets a value under both keys, logs the value read back under noted_key, then ends the way named
// by how: by returning, by pthread_exit or by cthread_exit.
any_t set_values_and(any_t how) {
    static char mine[] = "mine";
    static char other[] = "other";
    pthread_setspecific(noted_key, mine);
    pthread_setspecific(plain_key, other);
    any_t value = nullptr;
    pthread_getspecific(noted_key, &value);
    events.push_back(static_cast<const char*>(value));
    if (std::string(static_cast<const char*>(how)) == "pthread_exit")
        pthread_exit(nullptr);
    if (std::string(static_cast<const char*>(how)) == "cthread_exit")
        cthread_exit(nullptr);
    return nullptr;
}

// Returning and pthread_exit both run the noted_key destructor on "mine"; cthread_exit runs none.
// plain_key's value is never reported, as that key has no destructor.
TEST_F(PosixThreadsTest, ValuesAreReleasedWhenTheFunctionReturnsOrAtPthreadExit) {
    make_keys();
    struct Case {
        const char* how;
        std::vector<std::string> destroyed;
    };
    const Case cases[] = {
        {"return", {"mine"}},
        {"pthread_exit", {"mine"}},
        {"cthread_exit", {}}, // keeps its entries; they go with the record, unreleased
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        destroyed.clear();
        events.clear();
        pthread_t t = nullptr;
        ASSERT_EQ(pthread_create(&t, nullptr, set_values_and, const_cast<char*>(c.how)), 0);
        pthread_join(t, nullptr);
        EXPECT_EQ(events, (std::vector<std::string>{"mine"}));
        EXPECT_EQ(destroyed, c.destroyed);
    }
}

int once_runs = 0;

// The control's state is 1 while the routine runs; the yield lets the other callers reach
// pthread_once before the routine has finished.
void count_once(pthread_once_t* control) {
    EXPECT_EQ(control->state, 1);
    ++once_runs;
    events.push_back("routine starts");
    pthread_yield(nullptr); // the other callers arrive while it runs
    events.push_back("routine ends");
}

pthread_once_t once_control = {};

any_t call_once(any_t name) {
    pthread_once(&once_control, count_once);
    events.push_back(static_cast<const char*>(name));
    return nullptr;
}

// Main enters the routine first, as the threads start only when it yields. "routine starts" and
// "routine ends" being the first two events shows every caller waited for the routine. The 6
// events are the two routine entries plus the four caller names, with once_runs at 1.
TEST_F(PosixThreadsTest, OnceRunsTheRoutineOnceAndLateCallersWaitForIt) {
    pthread_t threads[3];
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(pthread_create(&threads[i], nullptr, call_once, const_cast<char*>(names[i])), 0);
    call_once(const_cast<char*>("main"));
    for (pthread_t t : threads)
        pthread_join(t, nullptr);
    EXPECT_EQ(once_runs, 1);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "routine starts");
    EXPECT_EQ(events[1], "routine ends");
    EXPECT_EQ(events.size(), 6u);
}

struct Mailbox {
    pthread_mutex_t lock;
    pthread_cond_t changed;
    int letters;
};

// Posts three letters, each under the lock with a signal, and yields after each unlock so the
// waiter can wake between letters.
any_t post_letters(any_t box) {
    auto* m = static_cast<Mailbox*>(box);
    for (int i = 0; i < 3; ++i) {
        pthread_mutex_lock(&m->lock);
        ++m->letters;
        pthread_cond_signal(&m->changed);
        pthread_mutex_unlock(&m->lock);
        pthread_yield(nullptr);
    }
    return nullptr;
}

TEST_F(PosixThreadsTest, ConditionWaitThroughTheInterface) {
    Mailbox box;
    ASSERT_EQ(pthread_mutex_init(&box.lock, &pthread_mutexattr_default), 0);
    ASSERT_EQ(pthread_cond_init(&box.changed, &pthread_condattr_default), 0);
    box.letters = 0;
    pthread_t t = nullptr;
    ASSERT_EQ(pthread_create(&t, nullptr, post_letters, &box), 0);
    pthread_mutex_lock(&box.lock);
    // The loop rechecks the count after every wake, as one wake may follow a single letter and
    // three are needed before going on.
    while (box.letters < 3)
        ASSERT_EQ(pthread_cond_wait(&box.changed, &box.lock), 0);
    pthread_mutex_unlock(&box.lock);
    // The mutex and condition are destroyed only after the join, when the poster can no longer use
    // them.
    EXPECT_EQ(pthread_join(t, nullptr), 0);
    EXPECT_EQ(pthread_cond_destroy(&box.changed), 0);
    EXPECT_EQ(pthread_mutex_destroy(&box.lock), 0);
}

} // namespace
} // namespace substrate
