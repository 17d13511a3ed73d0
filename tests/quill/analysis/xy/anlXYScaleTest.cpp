// The X-Y plot's scales: step captions, label texts and units, the tick rows
// of both scales for known geometries, step changes at the ends, where a
// drag starts, the grid's phase and where codes land in pixels.
#include "XYDocument.h"
#include "anlXYScale.h"

#include <gtest/gtest.h>

namespace {

class anlXYScaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        xytest::ResetDocument();
        // A 400 x 200 plot right of a 34-pixel strip and above a 25-pixel one.
        view.LeftMargin = 34;
        view.BottomMargin = 25;
        view.SetBox(434, 225);
    }
    XYView view;
};

std::vector<std::pair<std::int32_t, QString>> Rows(const std::vector<ScaleTick>& ticks) {
    std::vector<std::pair<std::int32_t, QString>> rows;
    for (const ScaleTick& tick : ticks) rows.emplace_back(tick.Position, tick.Label);
    return rows;
}

using RowList = std::vector<std::pair<std::int32_t, QString>>;

}  // namespace

TEST_F(anlXYScaleTest, GeometryOfTheBox) {
    EXPECT_EQ(view.PlotWidth, 400);
    EXPECT_EQ(view.PlotHeight, 200);
    EXPECT_EQ(view.PlotCentreX, 234);
    EXPECT_EQ(view.PlotCentreY, 100);
    view.SetBox(435, 226);  // halves are truncated
    EXPECT_EQ(view.PlotCentreX, 234);
    EXPECT_EQ(view.PlotCentreY, 100);
}

TEST_F(anlXYScaleTest, DivisionCaptions) {
    const char* expected[19] = {"1 kV", "0.5 kV", "0.2 kV", "0.1 kV", "50 V", "20 V", "10 V",
                                "5 V",  "2 V",    "1 V",    "0.5 V",  "0.2 V", "0.1 V", "50.0 mV",
                                "20.0 mV", "10.0 mV", "5.0 mV", "2.0 mV", "1.0 mV"};
    for (int i = 0; i < 19; ++i) EXPECT_EQ(DivisionCaption(ScaleSteps[i]), QLatin1String(expected[i])) << i;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(DivisionCaption(ScaleSteps[10]), QStringLiteral("0,5 V"));
    EXPECT_EQ(DivisionCaption(ScaleSteps[13]), QStringLiteral("50,0 mV"));
    QLocale::setDefault(QLocale::c());
}

TEST_F(anlXYScaleTest, LabelsAndUnits) {
    const struct {
        int step;  // ScaleSteps index of the axis
        double volts;
        const char* label;
        const char* unit;
    } cases[] = {
        {7, 5, "5", "V"},          {7, -10, "-10", "V"},       {7, 0, "0", "V"},
        {10, 0.5, "0.5", "V"},     {10, 1.0, "1.0", "V"},      {10, 1.5, "1.5", "V"},
        {12, 0.1f, "0.1", "V"},    {12, 3 * 0.1f, "0.3", "V"},  // 0.1 V per division is not millivolts
        {11, 3 * 0.2f, "0.6", "V"},
        {13, 0.05f, "50", "mV"},   {13, 0.1, "100", "mV"},     {18, 0.003, "3", "mV"},
        {18, 0.000001, "0", "mV"},  // too small to tell from zero
        {2, 200, "0.2", "kV"},     {2, 400, "0.4", "kV"},      {2, 1000, "1.0", "kV"},
        {0, 2000, "2", "kV"},      {0, -1000, "-1", "kV"},
    };
    for (const auto& c : cases) {
        const float v = static_cast<float>(ScaleSteps[c.step] / 1000.0);
        EXPECT_EQ(ScaleLabel(c.volts, v), QLatin1String(c.label)) << c.step << " " << c.volts;
        EXPECT_EQ(ScaleUnit(v), QLatin1String(c.unit)) << c.step;
    }
}

TEST_F(anlXYScaleTest, YScaleRowsFallOnTheirValues) {
    // At opening: 5 V per division, "0" on the zero line at the plot centre.
    EXPECT_EQ(Rows(YScaleTicks(view)),
              (RowList{{-20, "15"}, {20, "10"}, {60, "5"}, {100, "0"}, {140, "-5"}, {180, "-10"}}));
    view.AxisY.BaselineShift = 30;  // zero line 30 pixels lower
    EXPECT_EQ(Rows(YScaleTicks(view)), (RowList{{10, "15"}, {50, "10"}, {90, "5"}, {130, "0"}, {170, "-5"}}));
    view.AxisY.BaselineShift = 0;
    ChangeDivision(view.AxisY, 3);  // 0.5 V
    EXPECT_EQ(Rows(YScaleTicks(view))[3], (std::pair<std::int32_t, QString>(100, "0")));
    EXPECT_EQ(Rows(YScaleTicks(view))[1], (std::pair<std::int32_t, QString>(20, "1.0")));
}

TEST_F(anlXYScaleTest, XScaleRowsCountFromTheRightEdge) {
    RowList expected;
    for (int i = 0; i <= 9; ++i) expected.emplace_back(433 - 40 * i, ScaleLabel(25 - 5 * i, 5));
    EXPECT_EQ(Rows(XScaleTicks(view)), expected);
    view.AxisX.BaselineShift = -30;  // zero line 30 pixels to the right, at x = 264
    const RowList moved = Rows(XScaleTicks(view));
    ASSERT_EQ(moved.size(), 10u);
    EXPECT_EQ(moved.front(), (std::pair<std::int32_t, QString>(423, "20")));
    EXPECT_EQ(moved[4], (std::pair<std::int32_t, QString>(263, "0")));
    EXPECT_EQ(moved.back(), (std::pair<std::int32_t, QString>(63, "-25")));
}

TEST_F(anlXYScaleTest, DivisionStepsStopAtTheEnds) {
    XYAxisView axis;
    ChangeDivision(axis, +1);
    EXPECT_EQ(axis.DivStep, 8);
    EXPECT_FLOAT_EQ(axis.VoltsPerDivision, 2);
    axis.DivStep = 18;
    ChangeDivision(axis, +1);  // Zoom+ at 1 mV
    EXPECT_EQ(axis.DivStep, 18);
    EXPECT_FLOAT_EQ(axis.VoltsPerDivision, 0.001f);
    axis.DivStep = 0;
    ChangeDivision(axis, -1);  // Zoom- at 1 kV
    EXPECT_EQ(axis.DivStep, 0);
    EXPECT_FLOAT_EQ(axis.VoltsPerDivision, 1000);
}

TEST_F(anlXYScaleTest, WhereADragStartsAndWhatItMoves) {
    const struct {
        int x, y, mode;
    } cases[] = {
        {0, 0, DragYOnly},      {34, 199, DragYOnly},  // the Y strip includes its right edge
        {35, 199, DragBoth},    {433, 0, DragBoth},     {35, 200, DragXOnly},
        {433, 224, DragXOnly},  {34, 200, DragNone},    {10, 220, DragNone},
    };
    for (const auto& c : cases) EXPECT_EQ(DragModeAt(view, c.x, c.y), c.mode) << c.x << "," << c.y;

    DragBaselines(view, DragBoth, {100, 100}, {110, 95});  // right and up
    EXPECT_EQ(view.AxisX.BaselineShift, -10);
    EXPECT_EQ(view.AxisY.BaselineShift, -5);
    DragBaselines(view, DragYOnly, {100, 100}, {130, 120});
    EXPECT_EQ(view.AxisX.BaselineShift, -10);
    EXPECT_EQ(view.AxisY.BaselineShift, 15);
    DragBaselines(view, DragXOnly, {100, 100}, {90, 50});
    EXPECT_EQ(view.AxisX.BaselineShift, 0);
    EXPECT_EQ(view.AxisY.BaselineShift, 15);
}

TEST_F(anlXYScaleTest, GridPhaseFollowsTheZeroLines) {
    EXPECT_EQ(GridSource(view), QPoint(40, 20));
    for (int shift : {-57, -40, -1, 0, 7, 33, 81}) {
        view.AxisX.BaselineShift = shift;
        view.AxisY.BaselineShift = shift;
        const QPoint source = GridSource(view);
        EXPECT_GT(source.x(), 0);
        EXPECT_GT(source.y(), 0);
        // The pattern's dense lines (multiples of 40) reach the zero lines.
        EXPECT_EQ((source.x() + view.PlotCentreX - shift - view.LeftMargin) % 40, 0) << shift;
        EXPECT_EQ((source.y() + view.PlotCentreY + shift) % 40, 0) << shift;
    }
}

TEST_F(anlXYScaleTest, CodesLandAtTheScaleShown) {
    anlXYData data;
    data.View = view;
    data.ChannelX = {0, 3276.8f, 0};
    data.ChannelY = {1, 1000, 1};
    EXPECT_FALSE(MapXY(anlXYData{}).Valid);

    // 1 kV per division on 3276.8 codes per volt: 81920 codes a pixel, where
    // a 16-bit extent would stop at 32767; two divisions stay 80 pixels.
    ChangeDivision(data.View.AxisX, -7);
    XYMapping map = MapXY(data);
    ASSERT_TRUE(map.Valid);
    EXPECT_NEAR(map.XScale * 6553600 + map.XOrigin, 234 + 80, 1e-4);  // 3276.8 as a single
    // The Y offset counts: code 4000 is 5 V, one division above the zero line.
    EXPECT_NEAR(map.YScale * 4000 + map.YOrigin, 100 - 40, 1e-9);

    // Moved zero lines, and an inverted channel draws larger values to the right.
    data.View.AxisX = XYAxisView{};
    data.View.AxisX.BaselineShift = 20;
    data.View.AxisY.BaselineShift = -10;
    data.ChannelX.CodeScale = -1000;
    map = MapXY(data);
    EXPECT_NEAR(map.XScale * -5000 + map.XOrigin, 214 + 40, 1e-9);
    EXPECT_NEAR(map.YScale * -1000 + map.YOrigin, 90, 1e-9);
}
