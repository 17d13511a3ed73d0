// Channel calculator rates on a 10^7-sample block: the evaluator alone for
// simple arithmetic (goal >= 10^8 samples/s on one core) and for the moving
// averages at N = 10 and 1000 (goal: flat in N, within 2x of arithmetic),
// against a copy of the same arrays; and a whole recomputed channel as the
// user waits for it (values read, evaluated, re-quantised into the cache).
#include "BlockStore.h"
#include "CalcCatalogue.h"
#include "CalcRun.h"
#include "EvaluateFormula.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::int32_t Samples = 10'000'000;

std::vector<float> Values(unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-5, 5);
    std::vector<float> v(Samples + 1);
    v[0] = 1000;
    for (std::size_t i = 1; i < v.size(); ++i) v[i] = uniform(generator);
    return v;
}

void Evaluate(benchmark::State& state, const char* func, std::int32_t N) {
    const std::vector<float> source = Values(1), destination = Values(2);
    std::vector<float> a = source, b = destination;
    ChannelFormula f;
    f.Func = QString::fromLatin1(func);
    f.IntParam = N;
    for (auto _ : state) {
        // Fresh operands each time, as a run fills them per block.
        std::memcpy(a.data(), source.data(), a.size() * sizeof(float));
        std::memcpy(b.data(), destination.data(), b.size() * sizeof(float));
        if (!EvaluateFormula(f, a, b)) state.SkipWithError("refused");
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(state.iterations() * Samples);
}

void BM_CopyOnly(benchmark::State& state) {
    const std::vector<float> source = Values(1), destination = Values(2);
    std::vector<float> a = source, b = destination;
    for (auto _ : state) {
        std::memcpy(a.data(), source.data(), a.size() * sizeof(float));
        std::memcpy(b.data(), destination.data(), b.size() * sizeof(float));
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(state.iterations() * Samples);
}

void BM_Add(benchmark::State& state) { Evaluate(state, "+", 0); }
void BM_Multiply(benchmark::State& state) { Evaluate(state, "*", 0); }
void BM_Divide(benchmark::State& state) { Evaluate(state, "/", 0); }
void BM_Smooth(benchmark::State& state) { Evaluate(state, "Smooth", static_cast<std::int32_t>(state.range(0))); }
void BM_SmoothTriangle(benchmark::State& state) {
    Evaluate(state, "SmoothTriangle", static_cast<std::int32_t>(state.range(0)));
}

// 'Ch1 = Ch1 + Ch2' on one block of two recorded channels, through the run.
void BM_RunFormulaOnABlock(benchmark::State& state) {
    BlockRec block;
    block.Rate = 1000;
    block.Columns = 2;
    block.ChannelOf = {0, 1};
    block.Scale = {1000, 1000};
    block.Offset = {0, 0};
    for (std::int32_t first = 1; first <= Samples; first += PageSamples) {
        PageRec page;
        page.Count = std::min(PageSamples, Samples - first + 1);
        page.Data.Reset(2, PageSamples);
        page.Data(1, 0) = 1;
        for (std::int32_t k = 1; k <= page.Count; ++k) {
            page.Data(0, k) = static_cast<std::int16_t>((first + k) % 20000 - 10000);
            page.Data(1, k) = static_cast<std::int16_t>((first + k) * 7 % 20000 - 10000);
        }
        block.Pages.push_back(std::move(page));
    }
    block.PageCount = static_cast<std::int32_t>(block.Pages.size());
    block.Samples = Samples;
    Document.Blocks = {std::move(block)};
    Document.Caches.assign(1, {});
    Document.Header.BlockCount = 1;
    ReloadBlockCaches(0);
    const BlockCache original = Document.Caches[0];

    CalcCatalogue catalogue;
    CalcRun run(catalogue);
    ChannelFormula f{QStringLiteral("+"), 0, 1, 1, 0, 0, {}};
    for (auto _ : state) {
        state.PauseTiming();
        Document.Caches[0] = original;
        state.ResumeTiming();
        run.RunFormula(f, {true});
    }
    state.SetItemsProcessed(state.iterations() * Samples);
    Document.Blocks.clear();
    Document.Caches.clear();
}

}  // namespace

BENCHMARK(BM_CopyOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Add)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Multiply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Divide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smooth)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothTriangle)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunFormulaOnABlock)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
