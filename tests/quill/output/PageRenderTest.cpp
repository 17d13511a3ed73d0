// One printed page as the printer receives it: where the header, the time
// scale, the channel scales and the traces land, the chosen line width, the
// clipping of the traces, pages that meet without repeating or losing a
// sample, and the min-max envelope of long pages.
#include "PrintFixture.h"

#include <cmath>

using namespace printtest;

namespace {

class PageRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        InitFormats(QStringLiteral("Quillmeter"));
    }
    // Printer pixels per page pixel in the layouts below.
    static constexpr int kZoom = 4;
};

// Rows of the trace's colour in one printer-pixel column of the graph area.
int TraceRows(const QImage& image, const PrintLayout& L, int x, const QColor& color) {
    return CountColor(image, QRect(x, L.HeaderHeight * 4, 1, L.GraphAreaHeight * 4), color);
}

TEST_F(PageRenderTest, PartsLandWhereTheLayoutPutsThem) {
    // Channel 0 at +20 codes (half a division above its zero line), channel 1 at -20.
    MakeDocument(2, 1000, 1000, [](int c, std::int32_t) { return static_cast<std::int16_t>(c == 0 ? 20 : -20); });
    const PrintLayout L = Layout(1, 1000, 300);
    const QImage page = Render(L, 1, 1000, 0);
    const auto at = [](int v) { return v * kZoom; };
    const QColor black(Qt::black);
    // Header text in its line, left; nothing dark to the right of a short text.
    EXPECT_GT(CountColor(page, QRect(0, 0, at(150), at(L.HeaderHeight)), black, 200), 20);
    // Time axis across the plot, with the first division line at the plot's left edge (sample 1).
    const int yT = L.HeaderHeight + L.GraphAreaHeight;
    EXPECT_GT(CountColor(page, QRect(at(L.ChannelScaleWidth), at(yT), at(L.PlotWidth), kZoom), black, 200),
              at(L.PlotWidth) * 9 / 10);
    EXPECT_GT(CountColor(page, QRect(at(L.ChannelScaleWidth) - 2, at(yT), 5, at(8)), black, 200), at(6));
    // Channel-scale axes 2 pixels left of the plot, in each graph's band.
    for (int g = 0; g < 2; ++g) {
        const int mid = L.HeaderHeight + Document.Graphs[g].Position;
        EXPECT_GT(CountColor(page, QRect(at(L.ChannelScaleWidth - 2), at(mid - 10), kZoom, at(20)), black, 200), at(15))
            << "graph " << g;
    }
    // Traces: 20 pixels above and below their zero lines, in their colours, across the plot.
    const int y0 = at(L.HeaderHeight + Document.Graphs[0].Position - 20);
    const int y1 = at(L.HeaderHeight + Document.Graphs[1].Position + 20);
    const int xMid = at(L.ChannelScaleWidth + L.PlotWidth / 2);
    EXPECT_GT(CountColor(page, QRect(xMid, y0 - 3, 1, 7), ChannelColor(0)), 0);
    EXPECT_GT(CountColor(page, QRect(xMid, y1 - 3, 1, 7), ChannelColor(1)), 0);
    EXPECT_EQ(CountColor(page, QRect(xMid, y1 - 3, 1, 7), ChannelColor(0)), 0);
}

TEST_F(PageRenderTest, TheChosenLineWidthIsHonouredInColourAndMonochrome) {
    MakeDocument(1, 500, 1000, [](int, std::int32_t) { return std::int16_t{0}; });
    struct Case {
        bool color;
        int lineWidth;  // list index: 0 is "1 pt"
    };
    for (const Case c : {Case{true, 0}, Case{true, 3}, Case{false, 0}, Case{false, 1}, Case{false, 7}}) {
        PrintLayout L = Layout(1, 500, 300);
        L.Color = c.color;
        L.LineWidth = c.lineWidth;
        const QImage page = Render(L, 1, 500, 0);
        const QColor expected = c.color ? ChannelColor(0) : QColor(Qt::black);
        // 288 dpi: one point is 4 printer pixels.
        const int rows = TraceRows(page, L, kZoom * (L.ChannelScaleWidth + 100), expected);
        const int points = c.lineWidth + 1;
        EXPECT_NEAR(rows, 4 * points, 2) << (c.color ? "colour " : "monochrome ") << points << " pt";
    }
}

TEST_F(PageRenderTest, TracesStayInsideThePlotArea) {
    // A trace swinging far beyond its graph, and one whose zero line lies above the page.
    MakeDocument(2, 1000, 1000, [](int c, std::int32_t s) {
        return static_cast<std::int16_t>(c == 0 ? ((s % 50) - 25) * 400 : 0);
    });
    Document.Graphs[1].Zero = -400;
    const PrintLayout L = Layout(1, 1000, 300);
    const QImage page = Render(L, 1, 1000, 0);
    const QRect plot(kZoom * L.ChannelScaleWidth, kZoom * L.HeaderHeight, kZoom * L.PlotWidth, kZoom * L.GraphAreaHeight);
    EXPECT_GT(CountColor(page, plot, ChannelColor(0)), 1000);
    int outside = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (plot.contains(x, y)) continue;
            outside += Near(page.pixel(x, y), ChannelColor(0)) || Near(page.pixel(x, y), ChannelColor(1));
        }
    }
    EXPECT_EQ(outside, 0);
}

TEST_F(PageRenderTest, PagesMeetWithoutRepeatingOrLosingASample) {
    // The last sample of page 1 spikes up, the first of page 2 down; nothing
    // else moves. Two samples per pixel put neighbours half a pixel apart.
    PrintLayout probe;
    MakeDocument(1, 10, 1000, [](int, std::int32_t) { return std::int16_t{0}; }, 2);
    probe = Layout(1, 10, 300);
    const std::int32_t spp = probe.SamplesPerPage;
    const std::int32_t last = 2 * spp + 1;  // a third page holding one sample
    MakeDocument(1, last, 1000, [spp, last](int, std::int32_t s) {
        if (s == spp) return std::int16_t{30};
        if (s == spp + 1) return std::int16_t{-30};
        if (s == last) return std::int16_t{25};
        return std::int16_t{0};
    }, 2);
    const PrintLayout L = Layout(1, last, 300);
    ASSERT_EQ(L.PageCount, 3);
    const QColor color = ChannelColor(0);
    const int zero = L.HeaderHeight + Document.Graphs[0].Position;
    const auto band = [&](int fromY, int toY) {  // rows fromY..toY (page pixels) over the whole plot
        return QRect(kZoom * L.ChannelScaleWidth, kZoom * fromY, kZoom * L.PlotWidth, kZoom * (toY - fromY));
    };
    const QImage first = Render(L, 1, last, 0);
    const QImage second = Render(L, 1, last, 1);
    const QImage third = Render(L, 1, last, 2);
    EXPECT_GT(CountColor(first, band(zero - 32, zero - 10), color), 0) << "the up spike is on page 1";
    EXPECT_EQ(CountColor(first, band(zero + 10, zero + 32), color), 0) << "page 1 does not show page 2's sample";
    EXPECT_GT(CountColor(second, band(zero + 10, zero + 32), color), 0) << "the down spike is on page 2";
    EXPECT_EQ(CountColor(second, band(zero - 32, zero - 10), color), 0) << "page 2 does not repeat page 1's sample";
    // The page of one sample prints its point at the plot's left edge.
    const QRect dot(kZoom * L.ChannelScaleWidth, kZoom * (zero - 25) - 6, 12, 12);
    EXPECT_GT(CountColor(third, dot, color), 4);
    EXPECT_EQ(CountColor(third, band(zero - 5, zero + 5), color), 0);
}

TEST_F(PageRenderTest, LongPagesDrawTheMinMaxEnvelopePerPrinterPixel) {
    // 2000 samples per page pixel: a +-30 square wave and one lone spike of a single sample.
    const std::int32_t samples = 600000;
    const std::int32_t spike = 300007;
    MakeDocument(1, samples, 100000, [](int, std::int32_t s) {
        if (s == spike) return std::int16_t{-60};
        return static_cast<std::int16_t>((s / 7) % 2 ? 30 : -30);
    }, 2000);
    const PrintLayout L = Layout(1, samples, 300);
    ASSERT_EQ(L.SamplesPerPixel, 2000);
    const QImage page = Render(L, 1, samples, 0);
    const QColor color = ChannelColor(0);
    const int zero = L.HeaderHeight + Document.Graphs[0].Position;
    // Every printer column of the trace spans the whole swing.
    const int columns = kZoom * std::min<std::int32_t>(L.PlotWidth, samples / 2000) - 8;
    int full = 0;
    for (int x = kZoom * L.ChannelScaleWidth + 4; x < kZoom * L.ChannelScaleWidth + columns; ++x) {
        full += TraceRows(page, L, x, color) >= kZoom * 60;
    }
    EXPECT_GE(full, columns - 8);
    // The spike's column reaches 60 pixels below the zero line; no other column does.
    const QRect below(0, kZoom * (zero + 45), page.width(), kZoom * 10);
    const int spikeX = kZoom * L.ChannelScaleWidth + (spike - 1) * kZoom / 2000;
    EXPECT_GT(CountColor(page, below, color), 0);
    EXPECT_EQ(CountColor(page, below.adjusted(0, 0, -(page.width() - spikeX + 8), 0), color), 0);
    EXPECT_EQ(CountColor(page, below.adjusted(spikeX + 8, 0, 0, 0), color), 0);
    // The picture holds a few points per printer column, not the 600000 samples.
    cMetaDC surface;
    ASSERT_TRUE(RenderPage(surface, L, {}, 1, samples, 0, PageFont()));
    const std::optional<QPicture> picture = surface.Picture();
    ASSERT_TRUE(picture.has_value());
    EXPECT_LT(picture->size(), 64 * 1024u);
}

TEST_F(PageRenderTest, TheTimeScaleStartsWithAPartDivision) {
    // At 5 samples per pixel a page starting at sample 1101 has its first division line 80 pixels in.
    MakeDocument(1, 5000, 1000, [](int, std::int32_t) { return std::int16_t{0}; }, 5);
    PrintLayout L = Layout(1101, 5000, 300);
    const QImage page = Render(L, 1101, 5000, 0);
    const int yT = L.HeaderHeight + L.GraphAreaHeight;
    const QColor black(Qt::black);
    const auto longTick = [&](int x) {  // the 8-pixel division line below the axis
        return CountColor(page, QRect(kZoom * x - 2, kZoom * (yT + 5), 6, kZoom * 2), black, 200);
    };
    EXPECT_GT(longTick(L.ChannelScaleWidth + 80), 0);
    EXPECT_GT(longTick(L.ChannelScaleWidth + 180), 0);
    EXPECT_EQ(longTick(L.ChannelScaleWidth + 40), 0);
    EXPECT_EQ(longTick(L.ChannelScaleWidth + 130), 0);
}

}  // namespace
