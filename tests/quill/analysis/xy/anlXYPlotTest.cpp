// The X-Y plot's picture, pixel by pixel: grid and zero lines, the curve at
// the scale the labels state, strips that hide what runs into them, a drag
// that moves the drawn curve instead of drawing it again, and points far
// outside the plot.
#include "XYDocument.h"
#include "anlXYPlot.h"
#include "anlXYScale.h"

#include <QFont>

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
