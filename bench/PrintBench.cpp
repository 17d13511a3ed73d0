// Printing one page: 16 graphs over blocks of 4 x 10^6 and 10^7 samples per
// channel at 2000 samples per pixel (the longest page a time scale makes,
// about 1.8 x 10^6 samples per channel), and at 20 samples per pixel. Each
// run records the page picture and spools it as PDF at 600 dpi, as the print
// run does; the page printed is the block's middle one. The baseline prints
// the same page with its header and scales but without the traces.
#include "RunBenchmarks.h"
#include "BenchBlock.h"
#include "BlockStore.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "PageRender.h"
#include "PrintLayout.h"
#include "cMetaDC.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kChannels = 16;
constexpr int kBand = 40;

// A few periods of a sine per page with a fast ripple on top.
std::int16_t Code(int channel, std::int64_t sample) {
    const double slow = std::sin(2 * M_PI * static_cast<double>(sample) / 400000 + channel);
    const int ripple = static_cast<int>((sample * 37 + channel * 11) % 61) - 30;
    return static_cast<std::int16_t>(500 * slow + ripple);
}

void MakeDocument(std::int64_t n, std::int32_t spp) {
    InitScaleSteps();
    InitColors();
    InitDocumentDefaults();
    Document.Header.GraphCount = kChannels;
    for (int g = 0; g < kChannels; ++g) {
        Document.Graphs[g].Channel = static_cast<std::int16_t>(g);
        Document.Graphs[g].Position = kBand / 2 + kBand * g;
        Document.Graphs[g].VoltsPerDiv = 10;
    }
    for (int t = 0; t <= 10; ++t) {
        if (ScaleSteps[18 - t] == spp) Document.Header.TimeScale = static_cast<std::int16_t>(t);
    }
    MakeBenchBlock(kChannels, n, 100000, [](int c, std::int64_t s) { return Code(c, s); });
}

void PrintOnePage(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const auto spp = static_cast<std::int32_t>(state.range(1));
    const bool baseline = state.range(2) != 0;
    InitFormats(QStringLiteral("Quillmeter"));
    MakeDocument(n, spp);
    QFont font = QApplication::font();
    font.setPixelSize(12);

    // The layout on A4 landscape at 600 dpi, as the PDF printer has it.
    QBuffer probe;
    probe.open(QIODevice::WriteOnly);
    QPdfWriter printer(&probe);
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    PrintLayout layout;
    layout.Block = 0;
    layout.Rate = Document.Blocks[0].Rate;
    layout.SamplesPerPixel = spp;
    layout.GraphCount = kChannels;
    layout.Count = static_cast<std::int32_t>(n);
    layout.PrinterResolution = 600;
    if (!ComputeLayout(layout, {}, QFontMetrics(font).height(), kChannels * kBand, printer.width(), printer.height())) {
        state.SkipWithError("no layout");
        return;
    }
    const std::int32_t page = layout.PageCount / 2;
    BlockCache traces;
    if (baseline) std::swap(traces, Document.Caches[0]);  // scales drawn, no trace has data

    std::int64_t bytes = 0;
    for (auto _ : state) {
        QBuffer spool;
        spool.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&spool);
            writer.setResolution(600);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageOrientation(QPageLayout::Landscape);
            QPainter painter(&writer);
            cMetaDC surface;
            RenderPage(surface, layout, {}, 1, layout.Count, page, font);
            surface.Play(&painter, 0, 0, layout.PrinterWidth, layout.PrinterHeight);
        }
        bytes = spool.size();
    }
    if (baseline) std::swap(traces, Document.Caches[0]);
    state.counters["page_samples"] = static_cast<double>(layout.SamplesPerPage) * kChannels;
    state.counters["spool_bytes"] = static_cast<double>(bytes);
    Document = DocumentRec{};
}

}  // namespace

BENCHMARK(PrintOnePage)
    ->ArgsProduct({{4000000, 10000000}, {2000}, {0, 1}})
    ->Args({10000000, 20, 0})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
