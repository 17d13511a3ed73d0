// The X-Y plot's picture, pixel by pixel: grid and zero lines, the curve at
// the scale the labels state, strips that hide what runs into them, a drag
// that moves the drawn curve instead of drawing it again, and points far
// outside the plot.
#include "XYDocument.h"
#include "anlXYPlot.h"
#include "anlXYScale.h"

#include <QFont>

#include <algorithm>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

namespace {

const QRgb Black = qRgb(0, 0, 0);
const QRgb White = qRgb(255, 255, 255);

class anlXYPlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        xytest::ResetDocument();
        anlXYPlot::BuildGridPattern(QSize(800, 600));
        data.View.LeftMargin = 34;
        data.View.BottomMargin = 25;
        data.View.SetBox(434, 225);  // plot 400 x 200, zero lines at x 234, y 100
    }

    // Both axes on made-up channels at 1000 codes per volt, with these pairs.
    void Points(const std::vector<XYPoint>& points) {
        data.XYPoints = points;
        data.XYPoints.push_back({});
        data.View.PointCount = static_cast<std::int32_t>(points.size());
        data.ChannelX = {0, 1000, 0};
        data.ChannelY = {1, 1000, 0};
        ++data.PointsRevision;
    }
    QRgb At(int x, int y) const { return plot.Picture().pixel(x, y); }
    int BlackIn(QRect area) const {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) count += At(x, y) == Black;
        return count;
    }

    anlXYData data;
    anlXYPlot plot;
    QFont font;
};

}  // namespace

TEST_F(anlXYPlotTest, GridZeroLinesAndStripsWithoutCurve) {
    plot.DrawXYPlot(data, font);
    ASSERT_EQ(plot.Picture().size(), QSize(434, 225));
    EXPECT_EQ(plot.CurveRenders(), 0u);
    // Dense grid dots every 2 pixels along the lines through the zero lines,
    // sparse ones (every 4) halfway between.
    const QRgb grey = qRgb(192, 192, 192);
    EXPECT_EQ(At(234 + 40, 2), grey);
    EXPECT_EQ(At(234 + 40, 3), White);
    EXPECT_EQ(At(234 + 20, 4), grey);
    EXPECT_EQ(At(234 + 20, 2), White);
    EXPECT_EQ(At(234 + 41, 2), White);
    // The zero lines are dotted in the button face, ANDed with what lies under them.
    const QRgb face = ColorFromRGB(FaceColor).rgb();
    int faced = 0;
    for (int x = 40; x < 300; ++x) faced += At(x, 100) == (face & grey) || At(x, 100) == face;
    EXPECT_GT(faced, 100);
    // Strips are white but for the scales: the Y axis line at x 34, the X line at y 200.
    EXPECT_EQ(At(34, 50), Black);
    EXPECT_EQ(At(200, 200), Black);
    EXPECT_EQ(At(5, 5 + 200), White);
    EXPECT_GT(BlackIn(QRect(0, 0, 30, 200)), 20);  // Y labels
    EXPECT_GT(BlackIn(QRect(40, 208, 390, 15)), 20);  // X labels
    // The label of the tick at the right edge (x 433) would be cut by the box: it is left out.
    EXPECT_EQ(At(433, 203), Black);
    EXPECT_EQ(BlackIn(QRect(426, 208, 8, 17)), 0);
}

TEST_F(anlXYPlotTest, CurveAtTheScaleOfTheLabels) {
    // 5 V per division: (5 V, 5 V) one division right of and above the crossing.
    Points({{-10000, -10000}, {0, 0}, {5000, 5000}, {10000, 5000}});
    plot.DrawXYPlot(data, font);
    EXPECT_EQ(plot.CurveRenders(), 1u);
    EXPECT_EQ(At(234, 100), Black);
    EXPECT_EQ(At(234 + 40, 100 - 40), Black);
    EXPECT_EQ(At(234 + 20, 100 - 20), Black);   // on the 45-degree line
    EXPECT_EQ(At(234 + 60, 100 - 40), Black);   // on the level segment
    EXPECT_NE(At(234 + 40, 100 - 41), Black);
    EXPECT_EQ(At(234 - 80, 100 + 80), Black);  // (-10 V, -10 V)

    // Coarser X scale: 10 V per division halves the horizontal distances.
    ChangeDivision(data.View.AxisX, -1);
    plot.DrawXYPlot(data, font, true);  // a scale change draws the curve again even so
    EXPECT_EQ(plot.CurveRenders(), 2u);
    EXPECT_EQ(At(234 + 20, 100 - 40), Black);
    EXPECT_EQ(At(234 + 40, 100 - 40), Black);  // (10 V, 5 V)
    EXPECT_NE(At(234 + 41, 100 - 40), Black);
}

TEST_F(anlXYPlotTest, LargeCodesPerPixelKeepTheScale) {
    // 1 kV per division at 3276.8 codes per volt is 81920 codes a pixel: the
    // point of 2 kV lies two divisions right, not where a 32767 cap would put it.
    Points({{0, 0}, {6553600, 0}});
    data.ChannelX.CodeScale = 3276.8f;
    ChangeDivision(data.View.AxisX, -7);
    plot.DrawXYPlot(data, font);
    EXPECT_EQ(At(234 + 80, 100), Black);
    EXPECT_NE(At(234 + 81, 100), Black);
    EXPECT_NE(At(234 + 160, 100), Black);
}

TEST_F(anlXYPlotTest, StripsHideTheCurveAndPointsFarOutsideAreCut) {
    // A line from far left to far right through y = 100 - 4 V, and one
    // beyond any pixel range crossing the plot vertically at x 234 + 2 V.
    Points({{-2000000000, 4000}, {2000000000, 4000}, {2000, -2000000000}, {2000, 2000000000}});
    plot.DrawXYPlot(data, font);
    EXPECT_EQ(At(40, 100 - 32), Black);
    EXPECT_EQ(At(433, 100 - 32), Black);
    EXPECT_EQ(At(234 + 16, 1), Black);
    EXPECT_EQ(At(234 + 16, 199), Black);
    // No curve pixel in the strips: the Y strip's row and the X strip's column stay white.
    EXPECT_EQ(At(2, 100 - 32), White);
    EXPECT_EQ(At(234 + 16, 222), White);
}

TEST_F(anlXYPlotTest, DragMovesTheDrawnCurveUntilRelease) {
    Points({{-3000, -1000}, {2000, 4000}, {6000, -2000}, {-3000, -1000}});
    plot.DrawXYPlot(data, font);
    ASSERT_EQ(plot.CurveRenders(), 1u);

    for (int step = 1; step <= 5; ++step) {
        data.View.AxisX.BaselineShift = -7 * step;
        data.View.AxisY.BaselineShift = 3 * step;
        plot.DrawXYPlot(data, font, true);
    }
    EXPECT_EQ(plot.CurveRenders(), 1u);
    const QImage moved = plot.Picture();

    // The release draws the curve anew, and it looks the same as the moved one.
    plot.DrawXYPlot(data, font);
    EXPECT_EQ(plot.CurveRenders(), 2u);
    EXPECT_EQ(plot.Picture(), moved);
    // Nothing moved since: no new drawing of the curve.
    plot.DrawXYPlot(data, font);
    EXPECT_EQ(plot.CurveRenders(), 2u);
    // New points are drawn even in the middle of a drag.
    ++data.PointsRevision;
    plot.DrawXYPlot(data, font, true);
    EXPECT_EQ(plot.CurveRenders(), 3u);
}

TEST_F(anlXYPlotTest, NoCurveWithoutAScale) {
    Points({{0, 0}, {5000, 5000}});
    data.ChannelY.CodeScale = 0;
    plot.DrawXYPlot(data, font);
    EXPECT_EQ(plot.CurveRenders(), 0u);
    EXPECT_NE(At(234 + 40, 100 - 40), Black);
}

namespace {

// The curve as drawing every segment makes it: each segment cut to the
// centres of the border pixels, its ends rounded, and every pixel of the
// line walk between them inked.
QImage EverySegment(const anlXYData& data) {
    const XYView& view = data.View;
    QImage layer(view.PlotWidth, view.PlotHeight, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    const QRectF box(QPointF(-0.49, -0.49), QPointF(view.PlotWidth - 0.51, view.PlotHeight - 0.51));
    auto ink = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < layer.width() && y < layer.height()) layer.setPixel(x, y, 0xFF000000u);
    };
    auto line = [&](double ax, double ay, double bx, double by) {
        int x = static_cast<int>(std::lrint(ax)), y = static_cast<int>(std::lrint(ay));
        const int ex = static_cast<int>(std::lrint(bx)), ey = static_cast<int>(std::lrint(by));
        const int dx = std::abs(ex - x), dy = -std::abs(ey - y), sx = x < ex ? 1 : -1, sy = y < ey ? 1 : -1;
        for (int error = dx + dy;;) {
            ink(x, y);
            if (x == ex && y == ey) return;
            const int twice = 2 * error;
            if (twice >= dy) error += dy, x += sx;
            if (twice <= dx) error += dx, y += sy;
        }
    };
    const XYMapping map = MapXY(data);
    double px = 0, py = 0;
    for (std::int32_t k = 0; k < view.PointCount; ++k) {
        const XYPoint& point = data.XYPoints[static_cast<std::size_t>(k)];
        double ax = px, ay = py, bx = map.XScale * point.x + map.XOrigin - view.LeftMargin;
        double by = map.YScale * point.y + map.YOrigin;
        px = bx;
        py = by;
        if (k == 0) {
            if (box.contains(bx, by)) line(bx, by, bx, by);
            continue;
        }
        // Liang-Barsky against the box.
        double t0 = 0, t1 = 1;
        const double dx = bx - ax, dy = by - ay;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {ax - box.left(), box.right() - ax, ay - box.top(), box.bottom() - ay};
        bool misses = false;
        for (int i = 0; i < 4 && !misses; ++i) {
            if (p[i] == 0) {
                misses = q[i] < 0;
                continue;
            }
            const double t = q[i] / p[i];
            (p[i] < 0 ? t0 : t1) = p[i] < 0 ? std::max(t0, t) : std::min(t1, t);
            misses = t0 > t1;
        }
        if (misses) continue;
        if (box.contains(ax, ay) && box.contains(bx, by)) {
            line(ax, ay, bx, by);
        } else {
            line(ax + t0 * dx, ay + t0 * dy, ax + t1 * dx, ay + t1 * dy);
        }
    }
    return layer;
}

}  // namespace

TEST_F(anlXYPlotTest, BinnedCurveMatchesDrawingEverySegment) {
    // A noisy walk of long and short steps that runs out of the plot and
    // back, with jumps far outside and repeated points; 80 codes per volt at
    // 1 V per division puts every odd code on a half pixel.
    std::mt19937 random(11);
    auto makeWalk = [&random](int count) {
        std::vector<XYPoint> walk;
        std::int32_t x = 0, y = 0;
        for (int k = 0; k < count; ++k) {
            const int kind = static_cast<int>(random() % 100);
            if (kind < 70) {
                x += static_cast<std::int32_t>(random() % 7) - 3;
                y += static_cast<std::int32_t>(random() % 7) - 3;
            } else if (kind < 95) {
                x += static_cast<std::int32_t>(random() % 81) - 40;
                y += static_cast<std::int32_t>(random() % 81) - 40;
            } else if (kind < 98) {
                x = static_cast<std::int32_t>(random() % 2001) - 1000;
                y = static_cast<std::int32_t>(random() % 2001) - 1000;
            } else {
                walk.push_back({kind % 2 ? 2000000000 : -2000000000, y});
            }
            x = std::clamp(x, -1200, 1200);
            y = std::clamp(y, -1200, 1200);
            walk.push_back({x, y});
        }
        return walk;
    };
    const std::vector<XYPoint> walk = makeWalk(30000);
    // Long enough that the drawing is shared out in runs: one point but for
    // a corner of a small triangle wherever a run may begin (a share of the
    // curve or a multiple of a power of two), so that a segment left out
    // where two runs meet shows.
    std::vector<XYPoint> longWalk(3000000, XYPoint{-4500, -2400});
    std::vector<std::size_t> starts;
    for (std::size_t runs = 2; runs <= 8; ++runs) {
        for (std::size_t r = 1; r < runs; ++r) starts.push_back(longWalk.size() * r / runs);
    }
    for (std::size_t start = 1 << 16; start < longWalk.size(); start += 1 << 16) starts.push_back(start);
    int corner = 0;
    for (const std::size_t start : starts) {
        const std::int32_t x = -4000 + 250 * (corner % 4), y = -2300 + 53 * (corner % 90);
        longWalk[start - 1] = {x, y};
        longWalk[start] = {x + 1000, y};
        longWalk[start + 1] = {x + 1000, y + 1000};
        ++corner;
    }
    // Long and wide: codes beyond what 16 bits hold, on both sides of the
    // plot's edges, steps of a few pixels at 20 V per division and jumps far
    // outside, in runs of some hundred thousand points apiece.
    std::vector<XYPoint> wideWalk;
    wideWalk.reserve(3500000);
    for (std::int32_t x = 0, y = 0; wideWalk.size() < 3500000;) {
        const int kind = static_cast<int>(random() % 1000);
        if (kind < 990) {
            x += static_cast<std::int32_t>(random() % 6001) - 3000;
            y += static_cast<std::int32_t>(random() % 6001) - 3000;
        } else if (kind < 998) {
            x = static_cast<std::int32_t>(random() % 240001) - 120000;
            y = static_cast<std::int32_t>(random() % 240001) - 120000;
        } else {
            wideWalk.push_back({x, kind % 2 ? 2000000000 : -2000000000});
        }
        x = std::clamp(x, -130000, 130000);
        y = std::clamp(y, -60000, 60000);
        wideWalk.push_back({x, y});
    }

    struct Case {
        const std::vector<XYPoint>* Points;
        float ScaleX, ScaleY;
        int StepX, StepY;    // divisions changed from 5 V
        int ShiftX, ShiftY;  // baselines
    };
    const Case cases[] = {
        {&walk, 80, 80, 2, 2, 0, 0},       // 1 V: half pixels
        {&walk, 80, -80, 3, 1, 17, -9},    // an inverted axis, moved zero lines
        {&walk, 1000, 1000, 6, 6, 0, 0},   // zoomed in: long segments
        {&walk, 1000, 333, -2, 0, -50, 40},
        {&walk, 3.5f, 7.25f, 0, 4, 3, 3},  // zoomed out: most segments within a pixel
        {&longWalk, 1000, 1000, 2, 2, 0, 0},
        {&wideWalk, 1000, 1000, -2, -2, 5, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        Points(*c.Points);
        data.ChannelX.CodeScale = c.ScaleX;
        data.ChannelY.CodeScale = c.ScaleY;
        data.View.AxisX = XYAxisView{};
        data.View.AxisY = XYAxisView{};
        ChangeDivision(data.View.AxisX, c.StepX);
        ChangeDivision(data.View.AxisY, c.StepY);
        data.View.AxisX.BaselineShift = c.ShiftX;
        data.View.AxisY.BaselineShift = c.ShiftY;
        plot.DrawXYPlot(data, font);
        const QImage expected = EverySegment(data);
        const QImage& drawn = plot.CurveLayer();
        ASSERT_EQ(drawn.size(), expected.size());
        int inked = 0, differing = 0;
        for (int py = 0; py < expected.height(); ++py) {
            for (int px = 0; px < expected.width(); ++px) {
                inked += expected.pixel(px, py) != 0;
                differing += drawn.pixel(px, py) != expected.pixel(px, py);
            }
        }
        EXPECT_GT(inked, 500);
        EXPECT_EQ(differing, 0);
    }
}
