// Graph rendering and recording costs of the main window: a full repaint of
// 16 graphs at 1920 x 1080 over blocks of 10^4, 10^6 and 10^7 samples per
// channel (each at the finest time scale that fills the window, so every
// column holds data), and against that warm repaint the cold ones: with the
// pixel columns forgotten, the first after the document changed (the caches
// loaded again, as an open, cut or calculation leaves them), and the first
// after a time-scale change (to the next coarser scale and back); and one
// recording tick at 10 kHz x 16 channels.
#include "RunBenchmarks.h"
#include "../tests/quill/mainwindow/ScriptedADC.h"

#include "AppendAcquiredData.h"
#include "BenchBlock.h"
#include "BlockStore.h"
#include "ChartView.h"
#include "Document.h"
#include "GDIutils.h"
#include "GraphRenderer.h"
#include "Trigger.h"
#include "mADC.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <cmath>
#include <random>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kChannels = 16;

// A sine of a few periods per window with noise and rare spikes, per channel.
std::int16_t Signal(int channel, std::int64_t sample, std::int32_t period) {
    static const std::vector<std::int16_t> noise = [] {
        std::mt19937 random(11);
        std::vector<std::int16_t> v(65536);
        for (auto& n : v) n = static_cast<std::int16_t>(std::normal_distribution<double>(0, 12)(random));
        return v;
    }();
    const double phase = 2 * M_PI * static_cast<double>(sample) / period + channel;
    int code = static_cast<int>(600 * std::sin(phase)) + noise[(sample * 7 + channel * 977) & 0xFFFF];
    if ((sample + channel * 131) % 250000 == 0) code += 1500;
    return static_cast<std::int16_t>(code);
}

void Setup() {
    InitScaleSteps();
    InitColors();
    InitTickMarks(QSize(kWidth, kHeight));
    InitGridBitmap(QSize(kWidth, kHeight));
    InitDocumentDefaults();
    Document.Header.GraphCount = kChannels;
    for (int g = 0; g < kChannels; ++g) {
        Document.Graphs[g].Channel = static_cast<std::int16_t>(g);
        Document.Graphs[g].Position = 33 + 67 * g;
        Document.Graphs[g].VoltsPerDiv = 5;  // 600 codes about 2/3 of a band
    }
}

// One block of n samples on every channel, pages full, caches loaded.
void MakeBlock(std::int64_t n, std::int32_t period) {
    MakeBenchBlock(kChannels, n, 10000, [period](int c, std::int64_t s) { return Signal(c, s, period); });
}

// How a repaint follows the one before.
enum Repaint { Warm, WarmFilled, ColumnsForgotten, DocumentChanged, TimeScaleChanged };

void FullRepaint(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const auto kind = static_cast<Repaint>(state.range(1));
    const bool filled = kind == WarmFilled;
    Setup();
    std::int32_t spp = 1;
    std::int32_t coarser = 1;
    for (int scale = 0; scale <= 10; ++scale) {
        if (n / ScaleSteps[18 - scale] >= kWidth) {
            spp = ScaleSteps[18 - scale];
            coarser = ScaleSteps[17 - scale];
        }
    }
    MakeBlock(n, spp * 400);
    for (int c = 0; c < kChannels; ++c) Document.Channels[c].Pattern = filled ? 0 : 1;
    ChartView view;
    GraphRenderer renderer(view);
    renderer.Resize(kWidth, kHeight);
    view.SamplesPerPixel = spp;
    view.UpdateTimeScroll(true);
    renderer.Render(true);  // summaries of the visible pages built once
    bool coarse = false;
    for (auto _ : state) {
        switch (kind) {
            case ColumnsForgotten: renderer.ForgetColumns(); break;
            case DocumentChanged:
                state.PauseTiming();
                ReloadBlockCaches(0);
                state.ResumeTiming();
                break;
            case TimeScaleChanged:
                coarse = !coarse;
                view.SamplesPerPixel = coarse ? coarser : spp;
                view.UpdateTimeScroll(true);
                break;
            default: break;
        }
        renderer.Render(true);
        benchmark::DoNotOptimize(renderer.Offscreen.constBits());
    }
    state.counters["samples_per_pixel"] = spp;
    state.counters["visible_samples"] = static_cast<double>(std::min<std::int64_t>(n, std::int64_t(kWidth) * spp)) * kChannels;
    Document = DocumentRec{};
}

void RecordingTick(benchmark::State& state) {
    const std::int32_t spp = static_cast<std::int32_t>(state.range(0));
    constexpr int kFrames = 200;  // 20 ms at 10 kHz
    Setup();
    ScriptedADC adc(kChannels);
    Driver = &adc;
    ADCInfo = ADCInfoRec{};
    ADCInfo.Rate = 10000;
    for (int c = 0; c < kChannels; ++c) ADCInfo.Channels.push_back({QStringLiteral("c"), 100.0f});
    std::vector<std::int16_t> list;
    for (int c = 0; c < kChannels; ++c) list.push_back(static_cast<std::int16_t>(c));
    Document.Blocks.emplace_back();
    Document.Blocks.back().Rate = 10000;
    Document.Caches.emplace_back();
    Document.Header.BlockCount = 1;
    Trigger = TriggerSettings{};
    ArmTrigger(10000);
    Recording = true;
    ChartView view;
    GraphRenderer renderer(view);
    renderer.Resize(kWidth, kHeight);
    view.SamplesPerPixel = spp;
    view.UpdateTimeScroll(true);
    std::int64_t sample = 0;
    std::vector<double> ticks;
    ticks.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t first = sample;
        adc.Polls.push_back(ScriptedADC::Generated(list, kFrames, [&](int r, int k) { return Signal(r, first + k, 4000); }));
        sample += kFrames;
        state.ResumeTiming();
        // The tick: the frames appended, the chart widened, the strip drawn.
        // The block grows to its full size: ticks late in a long block and
        // those that add a page count as much as the others.
        const auto start = std::chrono::steady_clock::now();
        if (AppendAcquiredData().Appended >= 1) {
            view.GrowLastBlock();
            Document.Header.ViewRight = view.ChartWidth;
            renderer.ScrollRedraw();
        }
        ticks.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ticks.begin(), ticks.end());
    if (!ticks.empty()) {
        state.counters["p50_ms"] = ticks[ticks.size() / 2];
        state.counters["p99_ms"] = ticks[ticks.size() * 99 / 100];
        state.counters["max_ms"] = ticks.back();
        state.counters["frames"] = static_cast<double>(Document.Blocks[0].Samples);
    }
    state.SetItemsProcessed(state.iterations() * kFrames * kChannels);
    Recording = false;
    Driver = nullptr;
    Document = DocumentRec{};
}

}  // namespace

BENCHMARK(FullRepaint)
    ->ArgsProduct({{10000, 1000000, 10000000}, {0}})
    ->Args({1000000, 1})
    ->ArgsProduct({{10000000}, {ColumnsForgotten, DocumentChanged, TimeScaleChanged}})
    ->Unit(benchmark::kMillisecond);
// 50000 ticks of 200 frames: the block grows to 10^7 frames.
BENCHMARK(RecordingTick)->Arg(1)->Arg(20)->Iterations(50000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
