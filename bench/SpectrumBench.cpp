// What a user of the spectrum window waits for, at full size (16 channels,
// 32768-point spectra, a 1280 x 800 window): the redraw after a move of the
// frequency scroll bar (goal: under 16 ms), against only copying and painting
// the picture; and the spectra of all channels for a new FFT size, against
// only reading their samples.
#include "RunBenchmarks.h"
#include "../tests/quill/analysis/CalcDocument.h"

#include "ChannelPoints.h"
#include "Formats.h"
#include "GDIutils.h"
#include "anlSpectrum.h"

#include <QApplication>
#include <QListWidget>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

constexpr std::int32_t Samples = 70000;

// Sixteen channels of two tones each and some noise-like ripple.
void BuildDocument() {
    static bool built = false;
    if (built) return;
    built = true;
    InitGDI();
    InitFormats(QStringLiteral("Quillmeter"));
    InitDocumentDefaults();
    std::vector<std::int16_t> channels(16);
    for (std::int16_t c = 0; c < 16; ++c) channels[c] = c;
    calctest::AddBlock(channels, Samples, [](std::int16_t c, std::int32_t k) {
        const double t = k / 10000.0;
        const double v = std::sin(2 * std::numbers::pi * (50 + 40 * c) * t) + 0.3 * std::sin(2 * std::numbers::pi * 1234 * t) +
                         0.05 * std::sin(k * 0.7 * (c + 1));
        return static_cast<std::int16_t>(std::lround(8000 * v));
    }, 8000, 0, 10000);
}

// A shown window with every channel ticked at the largest size.
std::unique_ptr<anlSpectrum> FullWindow() {
    BuildDocument();
    auto window = std::make_unique<anlSpectrum>(nullptr);
    window->resize(1280, 800);
    window->show();
    for (int row = 0; row < window->lstCh->count(); ++row) window->lstCh->item(row)->setCheckState(Qt::Checked);
    QApplication::processEvents();
    return window;
}

void BM_SpectrumScrollRedraw(benchmark::State& state) {
    const auto window = FullWindow();
    QScrollBar* bar = window->scTime;
    int position = 0;
    for (auto _ : state) {
        position = (position + 997) % (bar->maximum() + 1);
        bar->setValue(position);
        window->pbGraph->repaint();
    }
    state.counters["bins"] = window->Plot.BinCount;
    state.counters["channels"] = static_cast<double>(window->Data.ShownChannels().size());
}

// The baseline: the same picture copied to the screen and painted, nothing drawn.
void BM_SpectrumRepaintOnly(benchmark::State& state) {
    const auto window = FullWindow();
    for (auto _ : state) {
        QImage screen = window->Plot.Picture.copy();
        benchmark::DoNotOptimize(screen.bits());
        window->pbGraph->repaint();
    }
}

void BM_SpectraOfSixteenChannels(benchmark::State& state) {
    BuildDocument();
    anlSpectrumData data;
    data.Load();
    for (std::int16_t c = 0; c < 16; ++c) data.SetShown(c, true);
    for (auto _ : state) {
        data.SetFFTSize(LargestFFTSize);
        benchmark::DoNotOptimize(data.SpecChannels[15].Points.data());
    }
    state.SetItemsProcessed(state.iterations() * 16 * LargestFFTSize);
}

// The baseline: the same samples read and turned into volts, no transform.
void BM_ReadSixteenChannels(benchmark::State& state) {
    BuildDocument();
    std::vector<std::int32_t> codes(LargestFFTSize);
    std::vector<float> volts(LargestFFTSize);
    for (auto _ : state) {
        for (std::int16_t c = 0; c < 16; ++c) {
            const ChannelPoints points(0, c);
            points.Read(1, LargestFFTSize, codes.data());
            for (std::int32_t i = 0; i < LargestFFTSize; ++i) volts[i] = codes[i] / points.Scale() + points.Offset();
            benchmark::DoNotOptimize(volts.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * 16 * LargestFFTSize);
}

}  // namespace

BENCHMARK(BM_SpectrumScrollRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectrumRepaintOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectraOfSixteenChannels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSixteenChannels)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
