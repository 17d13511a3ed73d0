// The zoom view's model on small documents: which channel it shows, the
// range and the vertical scroll bar, the time scroll bar of short and very
// long blocks, the view kept inside the block, drags, and channels it
// cannot convert.
#include "CalcDocument.h"
#include "GDIutils.h"
#include "anlZoomMeasure.h"
#include "anlZoomState.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

using namespace calctest;

namespace {

std::int16_t Ramp(std::int16_t channel, std::int32_t k) {
    return static_cast<std::int16_t>(channel == 3 ? (k % 2001) - 1000 : -(k % 501));
}

class anlZoomStateTest : public EmptyDocumentTest {
protected:
    // A graph 400 x 200 at 1:1 on channel `channel` of block 0.
    ZoomState Open(std::int16_t channel) {
        ZoomState s;
        EXPECT_TRUE(s.Load(0, channel));
        s.GraphResized(400, 200);
        s.UpdateScaleScroll(false);
        return s;
    }
};

}  // namespace

TEST_F(anlZoomStateTest, ChoosesTheChannelAndItsDivision) {
    AddBlock({3, 5}, 3000, Ramp);
    Document.Channels[3].DivIndex = 12;
    ZoomState s;
    ASSERT_TRUE(s.Load(0, 3));
    EXPECT_EQ(s.ViewChannel, 3);
    EXPECT_EQ(s.DivStep, 12);
    EXPECT_FLOAT_EQ(s.VoltsPerDivision, 0.1f);
    EXPECT_EQ(s.PixelsPerSample, 1);
    EXPECT_EQ(s.ViewSamples, 3000);
    EXPECT_FLOAT_EQ(s.ViewRate, 1000);
    // The range of the whole block, from codes -1000..1000 at 1000 codes a volt.
    EXPECT_FLOAT_EQ(s.Shown().MinValue, -1.0f);
    EXPECT_FLOAT_EQ(s.Shown().MaxValue, 1.0f);
    EXPECT_FLOAT_EQ(s.Shown().Volts(1000), 0.0f);
    EXPECT_FLOAT_EQ(s.Shown().Volts(3000), -0.001f);
    EXPECT_FALSE(s.Channels[5].Loaded);

    // A channel without samples (or none at all) gives way to the first one with samples.
    for (std::int16_t asked : {std::int16_t(1), std::int16_t(-1)}) {
        ZoomState other;
        ASSERT_TRUE(other.Load(0, asked));
        EXPECT_EQ(other.ViewChannel, 3) << asked;
    }
    // A block without any channel, or no block at all: nothing to show, no crash.
    ZoomState none;
    EXPECT_FALSE(none.Load(4, 0));
}

TEST_F(anlZoomStateTest, RangeAgainstTheGraphSetsTheScaleBar) {
    AddBlock({3, 5}, 3000, Ramp);
    Document.Channels[3].DivIndex = 12;  // 0.1 V: +-1 V is +-400 pixels, more than the graph's 100
    ZoomState s = Open(3);
    EXPECT_EQ(s.HalfRange, 400);
    EXPECT_TRUE(s.ScaleBar.Enabled);
    EXPECT_EQ(s.ScaleBar.LargeChange, 16384);  // 32767 x 200 / 400, half to even
    s.BaselineShift = 500;
    s.UpdateScaleScroll(true);
    EXPECT_EQ(s.BaselineShift, 400);
    EXPECT_EQ(s.ScaleBar.Value, -32767);  // the thumb up: the curve down
    s.ScaleBar.Value = 16384;
    s.ScaleScrolled();
    EXPECT_EQ(s.BaselineShift, -200);

    // At 1 V a division the curve fits: no bar, the shift within half the graph.
    s.ChangeDivision(-3);
    EXPECT_EQ(s.DivStep, 9);
    s.BaselineShift = 0;
    s.ShiftBaseline(170);
    s.UpdateScaleScroll(true);
    EXPECT_FALSE(s.ScaleBar.Enabled);
    EXPECT_EQ(s.HalfRange, 100);
    EXPECT_EQ(s.BaselineShift, 100);
    // Divisions stay within 1 kV .. 1 mV.
    s.ChangeDivision(-40);
    EXPECT_EQ(s.DivStep, 0);
    s.ChangeDivision(+40);
    EXPECT_EQ(s.DivStep, 18);
    EXPECT_FLOAT_EQ(s.VoltsPerDivision, 0.001f);
}

TEST_F(anlZoomStateTest, TimeBarOfShortAndLongBlocks) {
    AddBlock({3}, 1000, Ramp);
    ZoomState s = Open(3);
    EXPECT_TRUE(s.TimeBar.Enabled);
    EXPECT_EQ(s.TimeBar.Max, 600);
    EXPECT_EQ(s.TimeBar.LargeChange, 480);
    s.ViewStart = 300;
    s.UpdateTimeScroll(true);
    EXPECT_EQ(s.TimeBar.Value, 300);
    // Scrolled to the end, then the graph grows past the block: the view
    // stays on the block's first sample, never before it.
    s.TimeBar.Value = s.TimeBar.Max;
    s.TimeScrolled();
    EXPECT_EQ(s.ViewStart, 600);
    s.GraphResized(1500, 200);
    EXPECT_FALSE(s.TimeBar.Enabled);
    EXPECT_EQ(s.ViewStart, 0);
    // At 1:100 the same block needs the bar again.
    s.SetTimeStep(6);
    EXPECT_EQ(s.PixelsPerSample, 100);
    s.UpdateTimeScroll(false);
    EXPECT_TRUE(s.TimeBar.Enabled);
    EXPECT_EQ(s.TimeBar.Max, 985);
}

TEST_F(anlZoomStateTest, ThumbFollowsTheViewInABlockOfTenMillionSamples) {
    AddBlock({3}, 10000000, Ramp);
    ZoomState s = Open(3);
    EXPECT_EQ(s.TimeBar.Max, 32767);
    EXPECT_EQ(s.TimeBar.LargeChange, 1);
    s.ViewStart = 5000000;  // 5e6 x 32767 passes 32 bits
    s.UpdateTimeScroll(true);
    EXPECT_EQ(s.TimeBar.Value, 16384);
    s.TimeBar.Value = s.TimeBar.Max;
    s.TimeScrolled();
    EXPECT_EQ(s.ViewStart, 10000000 - 400);
    EXPECT_FALSE(s.StepRight());
    EXPECT_TRUE(s.StepLeft());
    EXPECT_EQ(s.ViewStart, 10000000 - 401);
}

TEST_F(anlZoomStateTest, DragCarriesTheRemainder) {
    AddBlock({3}, 1000, Ramp);
    ZoomState s = Open(3);
    s.SetTimeStep(2);  // 5 pixels a sample
    s.UpdateTimeScroll(false);
    s.DragStart = 100;
    EXPECT_FALSE(s.DragTime(98));  // less than half a sample
    EXPECT_EQ(s.DragStart, 100);
    EXPECT_TRUE(s.DragTime(97));  // dragging left shows later samples
    EXPECT_EQ(s.ViewStart, 1);
    EXPECT_EQ(s.DragStart, 95);
    EXPECT_TRUE(s.DragTime(100));
    EXPECT_EQ(s.ViewStart, 0);
    EXPECT_EQ(s.DragStart, 100);
    EXPECT_FALSE(s.DragTime(200));  // not before the block's start
    EXPECT_EQ(s.ViewStart, 0);
}

TEST_F(anlZoomStateTest, PointsAndReadoutsAtBothEndsOfTheBlock) {
    AddBlock({3}, 150, Ramp);
    ZoomState s = Open(3);
    // First sample at x = 0, its value on the curve.
    ZoomPoint first = ZoomPointAt(s, 0);
    EXPECT_EQ(first.Sample, 1);
    EXPECT_EQ(first.X, 0);
    EXPECT_EQ(first.Y, 100 - static_cast<int>(std::lround(40 * s.Shown().Volts(1) / s.VoltsPerDivision)));
    // Beyond the last sample the point stays on the last one.
    const ZoomPoint last = ZoomPointAt(s, 300);
    EXPECT_EQ(last.Sample, 150);
    EXPECT_EQ(last.X, 149);
    EXPECT_EQ(ZoomVoltageReadout(s, 150), QStringLiteral("Voltage: -0.85 V"));
    EXPECT_EQ(ZoomTimeReadout(s, 150), QStringLiteral("Time: 149 ms"));
    EXPECT_EQ(ZoomTimeDifference(s, 150, 1), QStringLiteral("Time: \u0394 149 ms"));
    // Left of the block there is no sample.
    EXPECT_LT(ZoomPointAt(s, -3).Sample, 1);
}

TEST_F(anlZoomStateTest, ChannelWithScaleZeroIsSkipped) {
    AddBlock({3}, 150, Ramp);
    Document.Caches[0].Channels[3].Scale = 0;
    ZoomState s = Open(3);
    EXPECT_FALSE(s.Shown().HasValues());
    EXPECT_EQ(s.Shown().MinValue, 0);
    EXPECT_EQ(s.Shown().MaxValue, 0);
    EXPECT_FALSE(s.ScaleBar.Enabled);
    EXPECT_EQ(ZoomVoltageReadout(s, 5), QStringLiteral("Voltage: -"));
    EXPECT_EQ(ZoomVoltageDifference(s, 1, 5), QStringLiteral("Voltage: \u0394 -"));
    EXPECT_EQ(ZoomPointAt(s, 10).Y, s.PlotCentre);
    std::vector<float> volts;
    EXPECT_EQ(s.Shown().ReadVolts(1, 10, volts), 0);
}
