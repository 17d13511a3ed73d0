// What a user of the X-Y view waits for over a block of 10^7 samples: one
// step of dragging the zero lines (the drawn curve moved, grid, zero lines
// and scales drawn anew), the same step through the window (mouse event and
// repaint of the graph box), the full drawing of the curve that follows a
// release or a scale change, and the loading of both channels at opening.
// The baseline is the copy of a box-sized picture that any redraw does.
#include "RunBenchmarks.h"
#include "../tests/quill/analysis/CalcDocument.h"

#include "GDIutils.h"
#include "ProgramSettings.h"
#include "anlXY.h"
#include "anlXYGraphBox.h"
#include "anlXYPlot.h"
#include "anlXYScale.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

constexpr std::int32_t kSamples = 10000000;
constexpr int kBoxWidth = 1800;  // the box of a window maximized on a 1920 x 1080 screen
constexpr int kBoxHeight = 860;

// A noisy Lissajous figure: the two channels at periods of 997 and 1499 samples.
std::int16_t Figure(std::int16_t channel, std::int32_t s) {
    static const std::vector<std::int16_t> noise = [] {
        std::mt19937 random(5);
        std::vector<std::int16_t> v(65536);
        for (auto& n : v) n = static_cast<std::int16_t>(std::normal_distribution<double>(0, 20)(random));
        return v;
    }();
    const double phase = 2 * M_PI * s / (channel == 0 ? 997.0 : 1499.0);
    return static_cast<std::int16_t>(std::lrint(3000 * std::sin(phase + channel)) + noise[(s * 7 + channel * 131) & 0xFFFF]);
}

void MakeDocument() {
    InitScaleSteps();
    InitColors();
    InitDocumentDefaults();
    calctest::ClearDocument();
    calctest::AddBlock({0, 1}, kSamples, Figure);
    Document.Header.CurBlock = 0;
    Document.Header.CurGraph = 0;
    Document.Graphs[0].Channel = 0;
    Selection = SelectionRec{};
}

// Both channels loaded at 0.5 V per division, the box of a large window.
anlXYData LoadedData() {
    anlXYData data;
    data.LoadXYRange();
    data.ChannelX.Channel = 0;
    data.LoadXYChannel(false);
    data.ChannelY.Channel = 1;
    data.LoadXYChannel(true);
    data.View.LeftMargin = 34;
    data.View.BottomMargin = 25;
    data.View.SetBox(kBoxWidth, kBoxHeight);
    ChangeDivision(data.View.AxisX, 3);
    ChangeDivision(data.View.AxisY, 3);
    return data;
}

// The document, both channels loaded and the grid of a 1920 x 1080 screen.
anlXYData ReadyToDraw() {
    MakeDocument();
    anlXYPlot::BuildGridPattern(QSize(1920, 1080));
    return LoadedData();
}

void XYDragRedraw(benchmark::State& state) {
    anlXYData data = ReadyToDraw();
    anlXYPlot plot;
    const QFont font;
    plot.DrawXYPlot(data, font);
    int step = 0;
    for (auto _ : state) {
        // The pointer wanders a few pixels at a time, both zero lines following.
        DragBaselines(data.View, DragBoth, {0, 0}, {step % 7 - 3, step % 5 - 2});
        plot.DrawXYPlot(data, font, true);
        benchmark::DoNotOptimize(plot.Picture().constBits());
        ++step;
    }
    state.counters["curve_renders"] = static_cast<double>(plot.CurveRenders());
    state.counters["points"] = kSamples;
}

void XYCurveRedraw(benchmark::State& state) {
    anlXYData data = ReadyToDraw();
    anlXYPlot plot;
    const QFont font;
    int step = 0;
    for (auto _ : state) {
        data.View.AxisX.BaselineShift = step++ % 2;  // a release at a new place
        plot.DrawXYPlot(data, font);
        benchmark::DoNotOptimize(plot.Picture().constBits());
    }
    state.counters["points"] = kSamples;
}

void XYLoadChannels(benchmark::State& state) {
    MakeDocument();
    for (auto _ : state) {
        anlXYData data = LoadedData();
        benchmark::DoNotOptimize(data.XYPoints.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples * 2);
}

// Baseline: the picture cleared and a plot-sized layer copied onto it.
void XYPictureCopyBaseline(benchmark::State& state) {
    QImage picture(kBoxWidth, kBoxHeight, QImage::Format_RGB32);
    QImage layer(kBoxWidth - 34, kBoxHeight - 25, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    for (auto _ : state) {
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.drawImage(QPoint(34, 0), layer);
        painter.end();
        benchmark::DoNotOptimize(picture.constBits());
    }
}

void XYWindowDrag(benchmark::State& state) {
    MakeDocument();
    InitArrowPictures();
    anlXY window;
    window.resize(1920, 1080);
    window.show();
    ChangeDivision(window.Data.View.AxisX, 3);
    QApplication::processEvents();
    QWidget* box = window.pbGraph;
    const QPoint start(box->width() / 2, box->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(start), QPointF(box->mapToGlobal(start)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
    int step = 0;
    for (auto _ : state) {
        const QPoint at = start + QPoint(step % 9 - 4, step % 5 - 2);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(box->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(box, &move);
        box->repaint();
        ++step;
    }
    state.counters["curve_renders"] = static_cast<double>(window.Plot().CurveRenders());
    state.counters["box_width"] = box->width();
    state.counters["box_height"] = box->height();
    window.reject();
}

}  // namespace

BENCHMARK(XYDragRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(XYWindowDrag)->Unit(benchmark::kMillisecond);
BENCHMARK(XYPictureCopyBaseline)->Unit(benchmark::kMillisecond);
// The curve is drawn on several threads: the wait is the wall time, the work all threads' CPU time.
BENCHMARK(XYCurveRedraw)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(XYLoadChannels)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTitle = QStringLiteral("Quillmeter");
    InitRegistry();
    return RunBenchmarks(argc, argv);
}
