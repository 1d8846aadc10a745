// array_bench.cpp: reading an Array by index in order, against iterating a std::list.
//
// The position cache makes each in-order access one node step, so the ratio to std::list
// should stay flat as the list grows; a ratio that grows with the size means the lookup
// walks from an end.
#include "bench/RatioReporter.h"
#include "foundation/Array.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <list>
#include <string>

namespace {

void BM_Array_ReadForwardThenBack(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Array<int> a;
    for (int i = 0; i < n; ++i)
        a.put(i);
    long sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < a.length(); ++i)
            sum += a[i];
        for (int i = a.length() - 1; i >= 0; --i)
            sum += a[i];
        benchmark::DoNotOptimize(sum);
    }
    if (sum != static_cast<long>(state.iterations()) * n * (n - 1L))
        state.SkipWithError("wrong sum");
}
BENCHMARK(BM_Array_ReadForwardThenBack)->RangeMultiplier(8)->Range(64, 1 << 15);

void BM_StdList_ReadForwardThenBack(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::list<int> l;
    for (int i = 0; i < n; ++i)
        l.push_back(i);
    long sum = 0;
    for (auto _ : state) {
        for (int x : l)
            sum += x;
        for (auto it = l.rbegin(); it != l.rend(); ++it)
            sum += *it;
        benchmark::DoNotOptimize(sum);
    }
    if (sum != static_cast<long>(state.iterations()) * n * (n - 1L))
        state.SkipWithError("wrong sum");
}
BENCHMARK(BM_StdList_ReadForwardThenBack)->RangeMultiplier(8)->Range(64, 1 << 15);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [name, time] : reporter.times()) {
        const std::string prefix = "BM_Array_ReadForwardThenBack/";
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string size = name.substr(prefix.size());
        double base = reporter.time("BM_StdList_ReadForwardThenBack/" + size);
        if (base > 0)
            std::printf("Array / std::list, %s elements: %.2fx\n", size.c_str(), time / base);
    }
    benchmark::Shutdown();
    return 0;
}
