// Graph rendering and recording costs of the main window: a full repaint of
// 16 graphs at 1920 x 1080 over blocks of 10^4, 10^6 and 10^7 samples per
// channel (each at the finest time scale that fills the window, so every
// column holds data), and against that warm repaint the cold ones: with the
// pixel columns forgotten, the first after the document changed (the caches
// loaded again, as an open, cut or calculation leaves them), and the first
// after a time-scale change (to the next coarser scale and back); one
// recording tick at 10 kHz x 16 channels (with the first tick and the
// resident memory per recorded sample of a recording of 10^7 frames), and the
// share of a core the interface thread of the main window spends recording 8
// channels at 10 kHz, against one repaint of its unchanged graph box.
#include "RunBenchmarks.h"
#include "../tests/quill/mainwindow/ScriptedADC.h"

#include "AppendAcquiredData.h"
#include "BenchBlock.h"
#include "BlockStore.h"
#include "ChartView.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "GraphRenderer.h"
#include "PictureBox.h"
#include "ProgramSettings.h"
#include "Record.h"
#include "Trigger.h"
#include "mADC.h"
#include "mMain.h"

#include <QApplication>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <random>

#include <malloc.h>
#include <unistd.h>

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

// Processor time of the calling thread, seconds.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The resident memory of the process, bytes (memory freed before is first
// given back, so that it is not counted as reused).
double ResidentBytes() {
    malloc_trim(0);
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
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

// One block of n samples on every channel, pages full, caches loaded. The
// blocks made are kept for the next run of the same size: Google Benchmark
// runs a case several times to find its iteration count, and making 10^7
// frames takes far longer than the repaints measured.
struct MadeBlock {
    std::vector<BlockRec> blocks;
    std::vector<BlockCache> caches;
};
std::map<std::pair<std::int64_t, std::int32_t>, MadeBlock>& MadeBlocks() {
    static std::map<std::pair<std::int64_t, std::int32_t>, MadeBlock> made;
    return made;
}

void MakeBlock(std::int64_t n, std::int32_t period) {
    const auto found = MadeBlocks().find({n, period});
    if (found == MadeBlocks().end()) {
        MakeBenchBlock(kChannels, n, 10000, [period](int c, std::int64_t s) { return Signal(c, s, period); });
        return;
    }
    Document.Blocks = std::move(found->second.blocks);
    Document.Caches = std::move(found->second.caches);
    MadeBlocks().erase(found);
    Document.Header.BlockCount = 1;
    Document.Header.CurBlock = 0;
    Document.Header.TotalSamples = static_cast<std::int32_t>(n);
    ReloadBlockCaches(0);
}

// Keeps the block of a run for the next, and empties the document.
void KeepBlock(std::int64_t n, std::int32_t period) {
    MadeBlocks()[{n, period}] = MadeBlock{std::move(Document.Blocks), std::move(Document.Caches)};
    Document = DocumentRec{};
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
        benchmark::DoNotOptimize(renderer.Offscreen.Storage().constBits());
    }
    state.counters["samples_per_pixel"] = spp;
    state.counters["visible_samples"] = static_cast<double>(std::min<std::int64_t>(n, std::int64_t(kWidth) * spp)) * kChannels;
    KeepBlock(n, spp * 400);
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
    const double residentBefore = ResidentBytes();
    // What the start of a recording prepares before its first tick.
    const double started = ThreadSeconds();
    PrepareBlockPage(kChannels);
    renderer.Prepare();
    state.counters["start_ms"] = 1000 * (ThreadSeconds() - started);
    double firstTick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t first = sample;
        adc.Polls.push_back(ScriptedADC::Generated(list, kFrames, [&](int r, int k) { return Signal(r, first + k, 4000); }));
        sample += kFrames;
        state.ResumeTiming();
        // The tick: the frames appended, the chart widened, the strip drawn;
        // its processor time, which the load of a shared machine leaves alone.
        // The block grows to its full size: ticks late in a long block and
        // those that add a page count as much as the others.
        const double start = ThreadSeconds();
        if (AppendAcquiredData().Appended >= 1) {
            view.GrowLastBlock();
            Document.Header.ViewRight = view.ChartWidth;
            renderer.ScrollRedraw();
        }
        ticks.push_back(1000 * (ThreadSeconds() - start));
        if (ticks.size() == 1) firstTick = ticks.front();
    }
    // Everything the recording keeps: pages, summaries, the renderer's columns.
    const double recorded = static_cast<double>(Document.Blocks[0].Samples) * kChannels;
    if (recorded > 0) state.counters["resident_bytes_per_sample"] = (ResidentBytes() - residentBefore) / recorded;
    std::sort(ticks.begin(), ticks.end());
    if (!ticks.empty()) {
        state.counters["first_ms"] = firstTick;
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

// The main window recording 8 channels at 10 kHz with its graph box at
// 1920 x 1080: one iteration is one poll of its timer (20 ms of frames) with
// the repaint it causes.
constexpr int kWindowChannels = 8;

struct RecordingWindow {
    ScriptedADC adc{kWindowChannels};
    std::unique_ptr<Record> window;
    std::vector<std::int16_t> list;
    std::int64_t sample = 0;

    RecordingWindow() {
        QLocale::setDefault(QLocale::c());
        AppTitle = QStringLiteral("Quillmeter");
        InitFormats(AppTitle);
        InitGDI();
        InitDocumentDefaults();
        LoadDocument = DocumentRec{};
        ProgramSettings.GCount = kWindowChannels;
        Recording = false;
        Trigger = TriggerSettings{};
        adc.AddRef();
        SetDriver(&adc);
        AnalysisMode = false;
        ReadADCInfo();
        Document.Header.Rate = 10000;
        window = std::make_unique<Record>();
        window->show();
        window->resize(2200, 1300);
        QApplication::processEvents();
        // The graph box to its full size.
        const QSize missing = QSize(kWidth, kHeight) - window->pbGraph->size();
        window->resize(window->size() + missing);
        QApplication::processEvents();
        window->cmdStart->click();
        window->tmrGet->stop();  // the benchmark polls
        for (int c = 0; c < kWindowChannels; ++c) list.push_back(static_cast<std::int16_t>(c));
    }
    ~RecordingWindow() {
        if (Recording) window->cmdStart->click();
        window.reset();
        SetDriver(nullptr);
        ADCInfo = ADCInfoRec{};
        Document = DocumentRec{};
    }
    void Queue() {
        const std::int64_t first = sample;
        adc.Polls.push_back(ScriptedADC::Generated(list, 200, [&](int r, int k) { return Signal(r, first + k, 4000); }));
        sample += 200;
    }
    void Tick() {
        window->tmrGet_Timer();
        QApplication::processEvents();
    }
};

void RecordingWindowTick(benchmark::State& state) {
    RecordingWindow w;
    double used = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.Queue();
        state.ResumeTiming();
        const double before = ThreadSeconds();
        w.Tick();
        used += ThreadSeconds() - before;
    }
    state.counters["samples_per_pixel"] = w.window->View.SamplesPerPixel;
    state.counters["graph_width"] = w.window->pbGraph->width();
    state.counters["graph_height"] = w.window->pbGraph->height();
    // The interface thread's processor time per poll interval of recording.
    if (state.iterations() > 0)
        state.counters["core_share_percent"] =
            100.0 * used / static_cast<double>(state.iterations()) / (w.window->tmrGet->interval() / 1000.0);
}

// The floor: one repaint of the unchanged graph box.
void RecordingWindowRepaint(benchmark::State& state) {
    RecordingWindow w;
    for (int i = 0; i < 20; ++i) {
        w.Queue();
        w.Tick();
    }
    for (auto _ : state) w.window->pbGraph->repaint();
}

}  // namespace

BENCHMARK(FullRepaint)
    ->ArgsProduct({{10000, 1000000, 10000000}, {0}})
    ->Args({1000000, 1})
    ->ArgsProduct({{10000000}, {ColumnsForgotten, DocumentChanged, TimeScaleChanged}})
    // The repaint is shared out over the cores: the time waited, with the
    // processor time of all threads beside it.
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// 50000 ticks of 200 frames: the block grows to 10^7 frames.
BENCHMARK(RecordingTick)->Arg(1)->Arg(20)->Iterations(50000)->Unit(benchmark::kMicrosecond);
// 1500 polls: 30 s of recording, the chart well past the window's width.
BENCHMARK(RecordingWindowTick)->Iterations(1500)->Unit(benchmark::kMicrosecond);
BENCHMARK(RecordingWindowRepaint)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
