// The zoom view's redraw (scale, grid and curve, time axis, as a scroll
// step or a zoom redraws them) on blocks of 10^6 and 10^7 samples, at 1:1
// (1000 samples in view) and 1:100 (10 in view), with the view in the middle
// of the block; and opening on such a block (the channel's range and the first
// redraw). The baseline clears the same three images and reads the same
// visible samples without drawing.
#include "RunBenchmarks.h"
#include "../tests/quill/analysis/CalcDocument.h"

#include "GDIutils.h"
#include "anlZoomRender.h"
#include "anlZoomScale.h"
#include "anlZoomState.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 500;

std::int16_t Sine(std::int16_t, std::int32_t k) {
    return static_cast<std::int16_t>(std::lround(1500 * std::sin(k * 0.0123)) + (k * 7919) % 61 - 30);
}

void MakeBlock(std::int32_t samples) {
    static std::int32_t made = 0;
    if (made == samples) return;
    calctest::ClearDocument();
    calctest::AddBlock({0}, samples, Sine, 1000, 0, 10000);
    made = samples;
}

struct Images {
    QImage Graph{kWidth, kHeight, QImage::Format_RGB32};
    QImage Scale{60, kHeight + 2, QImage::Format_RGB32};
    QImage Time{kWidth, 24, QImage::Format_RGB32};
};

ZoomState Open(std::int16_t timeStep) {
    ZoomState s;
    s.Load(0, 0);
    s.SetTimeStep(timeStep);
    s.GraphResized(kWidth, kHeight);
    s.ViewStart = s.ViewSamples / 2;
    s.UpdateTimeScroll(true);
    s.UpdateScaleScroll(true);
    return s;
}

void Redraw(ZoomState& s, Images& images, ZoomCurveBuffers& buffers, const QFont& font) {
    s.PullBackBaseline();
    const ZoomScaleRows scale = ZoomScale(s.BaselineShift + s.PlotCentre, s.PlotHeight, s.VoltsPerDivision);
    s.GridRowOffset = scale.GridRowOffset;
    DrawZoomScale(images.Scale, scale, font);
    DrawZoomTimeAxis(images.Time, ZoomTimeLabels(s.ViewStart, s.PixelsPerSample, s.ViewRate, s.PlotWidth), font);
    images.Graph.fill(Qt::white);
    DrawZoomCurve(images.Graph, s, buffers);
}

// Args: block samples, time step (0 = 1:1, 6 = 1:100).
void ZoomRedraw(benchmark::State& state) {
    MakeBlock(static_cast<std::int32_t>(state.range(0)));
    ZoomState s = Open(static_cast<std::int16_t>(state.range(1)));
    Images images;
    ZoomCurveBuffers buffers;
    const QFont font = QApplication::font();
    for (auto _ : state) {
        // One sample on, as the Right key scrolls.
        s.ViewStart += 1;
        s.UpdateTimeScroll(true);
        Redraw(s, images, buffers, font);
        benchmark::DoNotOptimize(images.Graph.constBits());
    }
}

void ZoomRedrawBaseline(benchmark::State& state) {
    MakeBlock(static_cast<std::int32_t>(state.range(0)));
    ZoomState s = Open(static_cast<std::int16_t>(state.range(1)));
    Images images;
    std::vector<float> volts;
    for (auto _ : state) {
        s.ViewStart += 1;
        images.Scale.fill(Qt::white);
        images.Time.fill(Qt::white);
        images.Graph.fill(Qt::white);
        s.Shown().ReadVolts(s.ViewStart + 1, static_cast<std::int32_t>(s.Visible()) + 2, volts);
        benchmark::DoNotOptimize(volts.data());
    }
}

void ZoomOpen(benchmark::State& state) {
    MakeBlock(static_cast<std::int32_t>(state.range(0)));
    Images images;
    ZoomCurveBuffers buffers;
    const QFont font = QApplication::font();
    for (auto _ : state) {
        ZoomState s = Open(0);
        Redraw(s, images, buffers, font);
        benchmark::DoNotOptimize(images.Graph.constBits());
    }
}

}  // namespace

BENCHMARK(ZoomRedraw)->ArgsProduct({{1000000, 10000000}, {0, 6}})->Unit(benchmark::kMillisecond);
BENCHMARK(ZoomRedrawBaseline)->ArgsProduct({{1000000, 10000000}, {0, 6}})->Unit(benchmark::kMillisecond);
BENCHMARK(ZoomOpen)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitScaleSteps();
    InitColors();
    InitTickMarks(QSize(1920, 1080));
    InitGridBitmap(QSize(1920, 1080));
    InitDocumentDefaults();
    return RunBenchmarks(argc, argv);
}
