// A document for the printing tests: one block of known codes on several
// graphs, laid out like the main window's graph area, and a page rendered
// the way the print run sends it to the printer.
#pragma once

#include "BlockStore.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "PageRender.h"
#include "PrintLayout.h"
#include "cMetaDC.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace printtest {

using CodeFunction = std::function<std::int16_t(int channel, std::int32_t sample)>;

// Block 0 with `samples` frames of channels 0..channels-1 at `rate`, 40
// codes per volt; graph g shows channel g in a band of `band` pixels, 1 V per
// division, zero line in the middle. The main window shows spp samples per pixel.
inline void MakeDocument(int channels, std::int32_t samples, float rate, const CodeFunction& code,
                         std::int32_t spp = 1, std::int32_t band = 100) {
    InitScaleSteps();
    InitColors();
    InitDocumentDefaults();
    Selection = SelectionRec{};
    Document.Header.GraphCount = static_cast<std::int16_t>(channels);
    Document.Graphs.resize(channels);
    for (int g = 0; g < channels; ++g) {
        GraphRec& graph = Document.Graphs[g];
        graph.Channel = static_cast<std::int16_t>(g);
        graph.Position = band / 2 + g * band;
        graph.Zero = 0;
        graph.VoltsPerDiv = 1;
    }
    Document.Header.ViewOffset = 0;
    for (int t = 0; t <= 10; ++t) {
        if (ScaleSteps[18 - t] == spp) Document.Header.TimeScale = static_cast<std::int16_t>(t);
    }
    BlockRec b;
    b.Columns = static_cast<std::int16_t>(channels);
    for (int c = 0; c < channels; ++c) {
        b.ChannelOf.push_back(static_cast<std::int16_t>(c));
        b.Scale.push_back(40.0f);
        b.Offset.push_back(0.0f);
    }
    b.Rate = rate;
    b.Bits = 16;
    b.Start = 45000.5;
    b.Samples = samples;
    for (std::int32_t first = 1; first <= samples; first += PageSamples) {
        PageRec page;
        page.Count = std::min(PageSamples, samples - first + 1);
        page.Data.Reset(b.Columns, PageSamples);
        for (std::int32_t i = 1; i <= page.Count; ++i) {
            std::int16_t* frame = page.Data.Frame(i);
            for (int c = 0; c < channels; ++c) frame[c] = code(c, first + i - 1);
        }
        b.Pages.push_back(std::move(page));
    }
    b.PageCount = static_cast<std::int32_t>(b.Pages.size());
    Document.Blocks = {std::move(b)};
    Document.Header.BlockCount = 1;
    Document.Header.CurBlock = 0;
    Document.Header.TotalSamples = samples;
    Document.Caches.assign(1, BlockCache{});
    ReloadBlockCaches(0);
}

// The font the pages are measured and drawn in.
inline QFont PageFont() {
    QFont font = QApplication::font();
    font.setPixelSize(12);
    return font;
}

// The layout of the document's block 0 (samples first..last) on a printer
// `zoom` printer pixels per page pixel and `dpi` dots per inch, whose page
// is `width` page pixels wide.
inline PrintLayout Layout(std::int32_t first, std::int32_t last, std::int32_t width, int zoom = 4, int dpi = 288,
                          const PrintOptions& options = {}) {
    PrintLayout layout;
    layout.Block = 0;
    layout.Rate = Document.Blocks[0].Rate;
    layout.SamplesPerPixel = ScaleSteps[18 - Document.Header.TimeScale];
    layout.GraphCount = Document.Header.GraphCount;
    layout.Count = last - first + 1;
    layout.PrinterResolution = dpi;
    const std::int32_t th = QFontMetrics(PageFont()).height();
    const std::int32_t area = Document.Header.GraphCount * (Document.Graphs[0].Position * 2);
    const std::int32_t height = area + (options.Header ? th : 0) + (options.TimeScale ? th + 12 : 0);
    EXPECT_TRUE(ComputeLayout(layout, options, th, area, width * zoom, height * zoom));
    return layout;
}

// Page `page` as the printer receives it: the picture stretched over the
// printable area, on white.
inline QImage Render(const PrintLayout& layout, std::int32_t first, std::int32_t last, std::int32_t page,
                     const PrintOptions& options = {}) {
    QImage image(layout.PrinterWidth, layout.PrinterHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    cMetaDC surface;
    if (!RenderPage(surface, layout, options, first, last, page, PageFont())) return image;
    QPainter painter(&image);
    surface.Play(&painter, 0, 0, layout.PrinterWidth, layout.PrinterHeight);
    return image;
}

// Colour of channel c as the page draws it in a colour run.
inline QColor ChannelColor(int channel) {
    return ColorFromRGB(ChannelColors[Document.Channels[channel].Color]);
}

inline bool Near(QRgb pixel, const QColor& color, int tolerance = 60) {
    return std::abs(qRed(pixel) - color.red()) + std::abs(qGreen(pixel) - color.green()) +
               std::abs(qBlue(pixel) - color.blue()) <=
           tolerance;
}

// Pixels of the colour inside the rectangle.
inline int CountColor(const QImage& image, const QRect& area, const QColor& color, int tolerance = 60) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) n += Near(image.pixel(x, y), color, tolerance);
    }
    return n;
}

}  // namespace printtest
