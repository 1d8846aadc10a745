// Exception frames belong to the cooperative thread that opened them.
#include "platform/Exceptions.h"
#include "platform/Runtime.h"
#include "substrate/threads/cthreads.h"

#include <exception>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A plain exception holding only a chain and a text.
krx_exception* raise(const char* chain, const char* text) {
    return krx_exception_new(chain, "Test", 1, text, 0, &emptyContext, nullptr, 0);
}

// Each test calls this before forking cooperative threads; the runtime gets type_repository_null
// as its only repository.
void startRuntime() {
    const krx_type_repository* repositories[] = {&type_repository_null};
    krx_init(nullptr, repositories);
}

// Shared by all cooperative threads; because threads switch only at yields, the order of the
// entries records the interleaving.
std::vector<std::string> trace;

// The worker opens a frame, lets the main thread run in the middle of its
// body, then throws; its own frame must catch it.
substrate::any_t workerWithFrame(substrate::any_t) {
    // The frame is opened on the worker's own thread, so the worker's throw must land here even
    // while main's frame is open.
    TryFrame frame;
    int caught = frame.run([] {
        trace.push_back("worker body");
        substrate::cthread_yield(); // main throws inside its own frame meanwhile
        trace.push_back("worker throws");
        eh_throw(raise("Exception:Worker", "worker"));
    });
    trace.push_back(caught && frame.handle("Worker") ? "worker caught its own" : "worker lost it");
    substrate::cthread_yield(); // handling code may yield
    // The check runs after a yield in which main had its own exception, so it shows that the
    // current exception is kept separately for each thread.
    trace.push_back(eh_current_exception() == frame.exception() ? "worker sees its exception"
                                                                : "worker sees another");
    return nullptr;
}

// The worker opens no frame, so its throw has nowhere to go; the death test expects the process to
// end even though main's frame is running.
substrate::any_t workerWithoutFrame(substrate::any_t) {
    eh_throw(raise("Exception", "worker had no frame"));
}

// Yields from a destructor, that is in the middle of unwinding.
struct YieldWhileUnwinding {
    // Yields while the worker's throw is unwinding, so the main thread runs while that exception
    // is still in flight.
    ~YieldWhileUnwinding() {
        trace.push_back("worker unwinding");
        substrate::cthread_yield();
    }
};

substrate::any_t workerYieldingMidThrow(substrate::any_t) {
    TryFrame frame;
    int caught = frame.run([] {
        YieldWhileUnwinding guard;
        eh_throw(raise("Exception:Worker", "worker"));
    });
    trace.push_back(caught && frame.handle("Worker") ? "worker caught its own" : "worker lost it");
    return nullptr;
}

} // namespace

// The expected trace has main report zero uncaught exceptions while the worker is suspended
// mid-unwinding, and both throws caught by their own threads' frames.
TEST(FrameThreadsTest, ThrowAndCatchOnOneThreadWhileAnotherIsUnwinding) {
    startRuntime();
    trace.clear();
    substrate::cthread_t worker = substrate::cthread_fork(workerYieldingMidThrow, nullptr);
    substrate::cthread_yield(); // the worker throws and yields from a destructor
    TryFrame mainFrame;
    int caught = mainFrame.run([] {
        trace.push_back(std::uncaught_exceptions() == 0 ? "main sees no exception in flight"
                                                        : "main sees the worker's exception");
        eh_throw(raise("Exception:Main", "main"));
    });
    EXPECT_EQ(caught, 1);
    EXPECT_TRUE(mainFrame.handle("Main"));
    substrate::cthread_join(worker);
    const std::vector<std::string> want = {"worker unwinding", "main sees no exception in flight",
                                           "worker caught its own"};
    EXPECT_EQ(trace, want);
}

// The main thread throws inside its frame while the worker sits in its own frame's body; after the
// next yield the worker throws, and main's held exception must stay "Main".
TEST(FrameThreadsTest, EachThreadCatchesInItsOwnFrames) {
    startRuntime();
    trace.clear();
    TryFrame mainFrame;
    substrate::cthread_t worker = nullptr;
    int caught = mainFrame.run([&] {
        worker = substrate::cthread_fork(workerWithFrame, nullptr);
        substrate::cthread_yield(); // worker enters its frame's body
        trace.push_back(eh_ml_current() == mainFrame.memory() ? "main memory is its own"
                                                              : "main memory is the worker's");
        trace.push_back("main throws");
        eh_throw(raise("Exception:Main", "main"));
    });
    ASSERT_EQ(caught, 1);
    EXPECT_TRUE(mainFrame.handle("Main"));
    substrate::cthread_yield(); // worker throws now, while main's frame holds an exception
    // If the worker's throw had reached main's frame, that frame would now hold the worker's
    // exception and this check would fail.
    EXPECT_TRUE(mainFrame.handle("Main")) << "the worker's throw did not reach main's frame";
    substrate::cthread_join(worker);
    EXPECT_EQ(eh_current_exception(), mainFrame.exception());
    const std::vector<std::string> want = {"worker body",           "main memory is its own",
                                           "main throws",           "worker throws",
                                           "worker caught its own", "worker sees its exception"};
    EXPECT_EQ(trace, want);
}

// The fputs and the exit code 3 are reached only if main's frame caught the worker's throw, which
// would fail the expected exit status of 1.
TEST(FrameThreadsDeathTest, WorkerThrowWithoutFrameEndsProcessEvenWhenMainHasOne) {
    EXPECT_EXIT(
        {
            startRuntime();
            TryFrame mainFrame;
            mainFrame.run([] {
                substrate::cthread_t worker = substrate::cthread_fork(workerWithoutFrame, nullptr);
                substrate::cthread_join(worker);
            });
            std::fputs("main frame caught the worker's exception\n", stderr);
            std::exit(3);
        },
        testing::ExitedWithCode(1), "worker had no frame");
}
