// str_bench.cpp: building a 1 MB text from 20-byte pieces and replacing a word all over it,
// with Str against std::string doing the same work in the same run.
//
// std::string's replacement is written the way Str::gsub works (search, copy the stretch
// before the match and the replacement into a new buffer, keep the tail), so the ratio
// compares the string machinery rather than two algorithms.
#include "bench/RatioReporter.h"
#include "foundation/Str.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kTextBytes = 1 << 20;
constexpr const char kPiece[] = "path=@PREFIX@/bin;\n "; // 20 bytes
constexpr int kPieceBytes = sizeof(kPiece) - 1;
constexpr int kPieces = kTextBytes / kPieceBytes;
constexpr const char kPattern[] = "@PREFIX@";
constexpr const char kReplacement[] = "/opt/kestal/1.0";

static_assert(kPieceBytes == 20, "pieces of 20 bytes");

Str buildStr() {
    Str s;
    for (int i = 0; i < kPieces; ++i)
        s += kPiece;
    return s;
}

std::string buildStdString() {
    std::string s;
    for (int i = 0; i < kPieces; ++i)
        s += kPiece;
    return s;
}

int gsubStdString(std::string& s, const std::string& pat, const std::string& repl) {
    std::string out;
    size_t from = 0;
    int count = 0;
    for (size_t at; (at = s.find(pat, from)) != std::string::npos; from = at + pat.size()) {
        if (out.capacity() == 0)
            out.reserve(s.size());
        out.append(s, from, at - from);
        out += repl;
        ++count;
    }
    if (count == 0)
        return 0;
    out.append(s, from, std::string::npos);
    s.swap(out);
    return count;
}

void BM_Str_Append1MB(benchmark::State& state) {
    int length = 0;
    for (auto _ : state) {
        Str s = buildStr();
        length = s.length();
        benchmark::DoNotOptimize(s.chars());
    }
    if (length != kPieces * kPieceBytes)
        state.SkipWithError("wrong length");
}
BENCHMARK(BM_Str_Append1MB);

void BM_StdString_Append1MB(benchmark::State& state) {
    size_t length = 0;
    for (auto _ : state) {
        std::string s = buildStdString();
        length = s.size();
        benchmark::DoNotOptimize(s.data());
    }
    if (length != size_t(kPieces) * kPieceBytes)
        state.SkipWithError("wrong length");
}
BENCHMARK(BM_StdString_Append1MB);

// Each iteration copies the built text and replaces in the copy.
void BM_Str_Gsub1MB(benchmark::State& state) {
    const Str text = buildStr();
    const Str repl(kReplacement);
    int count = 0;
    for (auto _ : state) {
        Str s = text;
        count = s.gsub(kPattern, repl);
        benchmark::DoNotOptimize(s.chars());
    }
    if (count != kPieces)
        state.SkipWithError("wrong count");
}
BENCHMARK(BM_Str_Gsub1MB);

void BM_StdString_Gsub1MB(benchmark::State& state) {
    const std::string text = buildStdString();
    const std::string pat(kPattern), repl(kReplacement);
    int count = 0;
    for (auto _ : state) {
        std::string s = text;
        count = gsubStdString(s, pat, repl);
        benchmark::DoNotOptimize(s.data());
    }
    if (count != kPieces)
        state.SkipWithError("wrong count");
}
BENCHMARK(BM_StdString_Gsub1MB);

// Both steps together, as the issue's goal states them.
void BM_Str_AppendThenGsub1MB(benchmark::State& state) {
    int count = 0;
    for (auto _ : state) {
        Str s = buildStr();
        count = s.gsub(kPattern, kReplacement);
        benchmark::DoNotOptimize(s.chars());
    }
    if (count != kPieces)
        state.SkipWithError("wrong count");
}
BENCHMARK(BM_Str_AppendThenGsub1MB);

void BM_StdString_AppendThenGsub1MB(benchmark::State& state) {
    const std::string pat(kPattern), repl(kReplacement);
    int count = 0;
    for (auto _ : state) {
        std::string s = buildStdString();
        count = gsubStdString(s, pat, repl);
        benchmark::DoNotOptimize(s.data());
    }
    if (count != kPieces)
        state.SkipWithError("wrong count");
}
BENCHMARK(BM_StdString_AppendThenGsub1MB);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* work : {"Append1MB", "Gsub1MB", "AppendThenGsub1MB"}) {
        double str = reporter.time(std::string("BM_Str_") + work);
        double base = reporter.time(std::string("BM_StdString_") + work);
        if (str > 0 && base > 0)
            std::printf("Str / std::string, %s: %.2fx (goal: at most 1.50x)\n", work, str / base);
    }
    benchmark::Shutdown();
    return 0;
}
