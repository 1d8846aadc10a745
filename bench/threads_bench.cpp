// threads_bench.cpp: a yield ping-pong between two cooperative threads, against the same
// ping-pong on Boost.Context's fcontext and on swapcontext, in the same run.
//
// Every iteration is two switches (there and back); the figures are nanoseconds per switch.
#include "bench/RatioReporter.h"
#include "substrate/threads/cthreads.h"

#include <benchmark/benchmark.h>

#if defined(SVRINST_HAVE_FCONTEXT)
#include <boost/context/detail/fcontext.hpp>
#endif

#include <ucontext.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t kPartnerStack = 64 * 1024;

// ---- cthreads ----

bool partner_stops = false;
long partner_turns = 0;

// Runs as the forked partner: each turn counts itself and yields back to the benchmark; it leaves
// the loop only when it sees partner_stops after being resumed.
substrate::any_t yield_until_stopped(substrate::any_t) {
    while (!partner_stops) {
        ++partner_turns;
        substrate::cthread_yield();
    }
    return nullptr;
}

void BM_Cthread_YieldPingPong(benchmark::State& state) {
    substrate::cthread_init();
    partner_stops = false;
    partner_turns = 0;
    substrate::cthread_t partner = substrate::cthread_fork(yield_until_stopped, nullptr);
    substrate::cthread_yield(); // the partner starts and yields back
    // Taken after the partner's first turn, so each timed yield should add exactly one turn; with
    // 1000 iterations the difference must be 1000.
    const long before = partner_turns;
    for (auto _ : state)
        substrate::cthread_yield();
    if (partner_turns - before != static_cast<long>(state.iterations()))
        state.SkipWithError("the partner did not run once per yield");
    // The flag is set before the join, because the partner checks it only after it is resumed.
    partner_stops = true;
    substrate::cthread_join(partner);
}
BENCHMARK(BM_Cthread_YieldPingPong);

// ---- Boost.Context fcontext ----

#if defined(SVRINST_HAVE_FCONTEXT)
namespace fctx = boost::context::detail;

long fcontext_turns = 0;

// Never returns: each jump hands back the benchmark's suspended context in from.fctx, and the next
// turn jumps back to it.
void fcontext_partner(fctx::transfer_t from) {
    for (;;) {
        ++fcontext_turns;
        from = fctx::jump_fcontext(from.fctx, nullptr);
    }
}

void BM_Fcontext_PingPong(benchmark::State& state) {
    char* stack = static_cast<char*>(std::malloc(kPartnerStack));
    // The partner's stack is given by its top, stack + kPartnerStack, with its size.
    fctx::fcontext_t partner =
        fctx::make_fcontext(stack + kPartnerStack, kPartnerStack, fcontext_partner);
    fcontext_turns = 0;
    for (auto _ : state)
        partner = fctx::jump_fcontext(partner, nullptr).fctx;
    // Checks that every timed jump ran one partner turn and came back.
    if (fcontext_turns != static_cast<long>(state.iterations()))
        state.SkipWithError("the partner did not run once per jump");
    std::free(stack); // the partner stays suspended for good
}
BENCHMARK(BM_Fcontext_PingPong);
#endif

// ---- swapcontext ----

ucontext_t bench_context;
// The partner's saved place while the benchmark runs, and bench_context the benchmark's saved
// place while the partner runs.
ucontext_t partner_context;
long ucontext_turns = 0;

void ucontext_partner() {
    for (;;) {
        ++ucontext_turns;
        // Saves the partner's place and resumes the benchmark; the next swap from the benchmark
        // returns here.
        swapcontext(&partner_context, &bench_context);
    }
}

void BM_Swapcontext_PingPong(benchmark::State& state) {
    char* stack = static_cast<char*>(std::malloc(kPartnerStack));
    // makecontext needs a context already filled by getcontext, so this comes first.
    getcontext(&partner_context);
    partner_context.uc_stack.ss_sp = stack;
    partner_context.uc_stack.ss_size = kPartnerStack;
    // No successor context, since ucontext_partner never returns.
    partner_context.uc_link = nullptr;
    makecontext(&partner_context, ucontext_partner, 0);
    ucontext_turns = 0;
    for (auto _ : state)
        swapcontext(&bench_context, &partner_context);
    if (ucontext_turns != static_cast<long>(state.iterations()))
        state.SkipWithError("the partner did not run once per swap");
    std::free(stack);
}
BENCHMARK(BM_Swapcontext_PingPong);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each iteration is two switches, so 80 ns per iteration gives 40 ns per switch.
    const auto per_switch = [&](const char* name) { return reporter.time(name) / 2; };
    const double cthread = per_switch("BM_Cthread_YieldPingPong");
    const double fcontext = per_switch("BM_Fcontext_PingPong");
    const double swapctx = per_switch("BM_Swapcontext_PingPong");
    std::printf("ns per switch: cthread_yield %.2f, fcontext %.2f, swapcontext %.2f\n", cthread,
                fcontext, swapctx);
    // A ratio is printed only when both figures are positive, so a zero figure never divides.
    if (cthread > 0 && fcontext > 0)
        std::printf("cthread_yield / fcontext: %.2fx (goal: at most 2x)\n", cthread / fcontext);
    if (cthread > 0 && swapctx > 0)
        std::printf("swapcontext / cthread_yield: %.1fx (goal: at least 10x)\n", swapctx / cthread);
    benchmark::Shutdown();
    return 0;
}
