// Channel calculator rates on a 10^7-sample block: the evaluator alone for
// simple arithmetic (goal >= 10^8 samples/s on one core) and for the moving
// averages at N = 10 and 1000 (goal: flat in N, within 2x of arithmetic),
// against a copy of the same arrays; and a whole recomputed channel as the
// user waits for it (values read, evaluated, re-quantised into the cache).
// The run over a 16-channel block of 10^6 samples ('Ch(d) = Ch(d) + Ch(d+1)'
// for every channel, one list as a job runs it) is measured against the
// evaluator alone on the same operands in the same run: goal >= 0.25 of the
// evaluator's rate, in the time waited (the run uses every core; its CPU
// time over all threads is shown beside it).
#include "BenchBlock.h"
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

std::vector<float> Values(unsigned seed, std::int32_t n = Samples) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-5, 5);
    std::vector<float> v(static_cast<std::size_t>(n) + 1);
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

constexpr int RunChannels = 16;
constexpr std::int32_t RunSamples = 1'000'000;

// 'Ch(d) = Ch(d) + Ch(d+1)' for d = 1..16 (Ch16 takes Ch1), evaluator only,
// on operands already in place. Every other pass subtracts in reverse order,
// which undoes the pass before, so values stay in range however long it runs.
void BM_EvaluatorAlone16Channels(benchmark::State& state) {
    std::vector<std::vector<float>> ch;
    for (int c = 0; c < RunChannels; ++c) {
        ch.push_back(Values(static_cast<unsigned>(c + 1), RunSamples));
    }
    ChannelFormula plus, minus;
    plus.Func = QStringLiteral("+");
    minus.Func = QStringLiteral("-");
    bool forward = true;
    for (auto _ : state) {
        for (int i = 0; i < RunChannels; ++i) {
            const int d = forward ? i : RunChannels - 1 - i;
            if (!EvaluateFormula(forward ? plus : minus, ch[(d + 1) % RunChannels], ch[d]))
                state.SkipWithError("refused");
        }
        forward = !forward;
        benchmark::DoNotOptimize(ch[0].data());
    }
    state.SetItemsProcessed(state.iterations() * RunChannels * RunSamples);
}

// The same formulas through the run, as the user waits for them: values
// read from the cache, evaluated, re-quantised and committed, undo kept.
void BM_RunFormula16Channels(benchmark::State& state) {
    MakeBenchBlock(RunChannels, RunSamples, 1000.0f, [](int c, std::int64_t s) {
        return static_cast<std::int16_t>((s * (c + 3) + c * 977) % 20000 - 10000);
    });
    const BlockCache original = Document.Caches[0];
    CalcCatalogue catalogue;
    CalcRun run(catalogue);
    std::vector<ChannelFormula> formulas;
    for (std::int16_t d = 0; d < RunChannels; ++d)
        formulas.push_back({QStringLiteral("+"), d, static_cast<std::int16_t>((d + 1) % RunChannels), 1, 0, 0, {}});
    for (auto _ : state) {
        state.PauseTiming();
        Document.Caches[0] = original;
        state.ResumeTiming();
        // As a job runs a list: codes kept between its formulas, dropped at its end.
        run.KeepColumnsFor(formulas);
        for (const ChannelFormula& f : formulas) {
            if (!run.RunFormula(f, {true}).NotFinite.empty()) state.SkipWithError("not finite");
        }
        run.NoColumnsKept();
    }
    state.SetItemsProcessed(state.iterations() * RunChannels * RunSamples);
    Document.Blocks.clear();
    Document.Caches.clear();
}

}  // namespace

BENCHMARK(BM_EvaluatorAlone16Channels)->Unit(benchmark::kMillisecond);
// The run shares its passes out over the cores: the time waited is the figure.
BENCHMARK(BM_RunFormula16Channels)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_CopyOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Add)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Multiply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Divide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smooth)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothTriangle)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunFormulaOnABlock)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
