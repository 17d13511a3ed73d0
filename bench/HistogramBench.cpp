// The histogram of a 10^7-sample channel: counting every code (goal >= 5 x
// 10^8 samples/s) against a plain pass reading the same samples; the bins of
// one width from the counts; the redraw of the picture; and the whole window
// opening on the block as the user waits for it.
#include "RunBenchmarks.h"
#include "../tests/quill/analysis/CalcDocument.h"
#include "ChannelPoints.h"
#include "Document.h"
#include "GDIutils.h"
#include "anlHistogram.h"
#include "anlHistogramBins.h"
#include "anlHistogramPlot.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numeric>
#include <random>

namespace {

constexpr std::int32_t Samples = 10'000'000;

// Two recorded channels: a noisy sine on channel 0 (its codes wander over a
// few thousand values, as a real signal does), a slow ramp on channel 1.
void MakeBlock() {
    if (!Document.Blocks.empty()) return;
    std::mt19937 generator(7);
    std::normal_distribution<float> noise(0, 40);
    calctest::AddBlock({0, 1}, Samples, [&](std::int16_t channel, std::int32_t s) {
        if (channel == 1) return static_cast<std::int16_t>(s / 400 % 20000 - 10000);
        return static_cast<std::int16_t>(std::lround(3000 * std::sin(s * 0.001) + noise(generator)));
    }, 1000, 0, 100000);
}

// Baseline: every sample read through the same reader and summed.
void BM_PlainPass(benchmark::State& state) {
    MakeBlock();
    std::array<std::int32_t, 4096> chunk;
    for (auto _ : state) {
        const ChannelPoints points(0, 0);
        std::int64_t sum = 0;
        for (std::int32_t s = 1; s <= Samples;) {
            const std::int32_t n = points.Read(s, static_cast<std::int32_t>(chunk.size()), chunk.data());
            for (std::int32_t i = 0; i < n; ++i) sum += chunk[i];
            s += n;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Samples);
}

void Count(benchmark::State& state, std::int16_t channel, float scale) {
    MakeBlock();
    for (auto _ : state) {
        HistChannel record;
        record.CodeScale = scale;
        CountChannelCodes(record, ChannelPoints(0, channel), 1, Samples);
        benchmark::DoNotOptimize(record.MeanCode);
    }
    state.SetItemsProcessed(state.iterations() * Samples);
}

void BM_CountChannelCodes(benchmark::State& state) { Count(state, 0, 1000); }
void BM_CountChannelCodesRamp(benchmark::State& state) { Count(state, 1, 1000); }
void BM_CountChannelCodesInverted(benchmark::State& state) { Count(state, 0, -1000); }

HistChannel Counted(float offset = 0) {
    HistChannel record;
    record.CodeScale = 1000;
    record.CodeOffset = offset;
    CountChannelCodes(record, ChannelPoints(0, 0), 1, Samples);
    return record;
}

// Bins of one width (mV) from the counts (a new choice in the width list)
// at an offset (V). Every edge of these widths lies on a code, which takes
// the exact test; at 10^6 V the edges in double are furthest off.
void BM_ComputeBins(benchmark::State& state) {
    MakeBlock();
    const HistChannel record = Counted(static_cast<float>(state.range(1)));
    const float interval = static_cast<float>(state.range(0)) / 1000.0f;
    for (auto _ : state) benchmark::DoNotOptimize(ComputeBins(record, interval).HistBins.data());
    state.counters["bins"] = ComputeBins(record, interval).HistBinCount();
}

// The picture of a 640 x 400 graph box with 10 and 200 bins.
void BM_DrawHistogram(benchmark::State& state) {
    MakeBlock();
    const HistChannel record = Counted();
    const HistogramBins bins = ComputeBins(record, static_cast<float>(state.range(0)) / 1000.0f);
    HistogramPlot plot(QApplication::font());
    plot.SetBox(640, 400);
    plot.AutoScale(*std::max_element(bins.HistBins.begin(), bins.HistBins.end()), 400);
    QImage picture;
    for (auto _ : state) {
        plot.DrawHistogram(picture, bins, 15, QColor(255, 0, 0), QStringLiteral("Channel 1"));
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["bins"] = bins.HistBinCount();
}

// The window as the command opens it: channels listed, the current one
// counted and binned, laid out and drawn.
void BM_OpenWindow(benchmark::State& state) {
    MakeBlock();
    for (auto _ : state) {
        anlHistogram window;
        window.resize(700, 460);
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.pbGraph);
    }
}

}  // namespace

BENCHMARK(BM_PlainPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountChannelCodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountChannelCodesRamp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountChannelCodesInverted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeBins)
    ->Args({10, 0})
    ->Args({500, 0})
    ->Args({10, 1000000})
    ->Args({2, 1000000})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawHistogram)->Arg(1000)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitScaleSteps();
    InitColors();
    InitDocumentDefaults();
    return RunBenchmarks(argc, argv);
}
