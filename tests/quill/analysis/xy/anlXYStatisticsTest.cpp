// The X-Y view's range, channel loading and statistics: the range a selection
// or the current block gives, the codes read across pages, and the text of
// correlation, covariation and the per-channel values for pairs whose
// answers are known.
#include "XYDocument.h"
#include "anlDataPadCalc.h"
#include "anlXYData.h"
#include "anlXYStatistics.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

using calctest::AddBlock;
using xytest::SetScale;

namespace {

class anlXYStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override { xytest::ResetDocument(); }
    void TearDown() override { calctest::ClearDocument(); }

    // Both channels chosen and loaded, the statistics text split in lines.
    QStringList Load(anlXYData& data, std::int16_t x, std::int16_t y) {
        data.LoadXYRange();
        data.ChannelX.Channel = x;
        data.LoadXYChannel(false);
        data.ChannelY.Channel = y;
        data.LoadXYChannel(true);
        return ComputeXYStatistics(data).split(QStringLiteral("\r\n"));
    }
};

// Channel 0 is a ramp 0..n-1, channel 1 the same codes, channel 2 constant.
std::int16_t Ramp(std::int16_t channel, std::int32_t sample) {
    return static_cast<std::int16_t>(channel == 2 ? 700 : sample - 1);
}

}  // namespace

TEST_F(anlXYStatisticsTest, GeneralNumbers) {
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {1, 15, "1"},
        {-1, 15, "-1"},
        {0.0632455532033676, 15, "0.0632455532033676"},
        {1.0 / 3, 15, "0.333333333333333"},
        {0.1 + 0.2, 15, "0.3"},
        {1.5e-7, 15, "1.5E-07"},
        {1234567890123456789.0, 15, "1.23456789012346E+18"},
        {1234567, 15, "1234567"},  // no thousands separator
        {0.5f, 7, "0.5"},
        {0.2f, 7, "0.2"},  // the single's own digits, not its double expansion
    };
    for (const auto& c : cases) EXPECT_EQ(GeneralNumberText(c.value, c.digits), QLatin1String(c.text)) << c.value;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(GeneralNumberText(1234.5, 15), QStringLiteral("1234,5"));
    QLocale::setDefault(QLocale::c());
}

TEST_F(anlXYStatisticsTest, RangeOfSelectionOrCurrentBlock) {
    AddBlock({0, 1}, 1000, Ramp);
    AddBlock({0, 1}, 1000, Ramp);
    AddBlock({0, 1}, 800, Ramp);
    Document.Header.CurBlock = 1;
    const struct {
        SelectionRec selection;
        const char* caption;
        std::int16_t block;
        std::int32_t first, last;
    } cases[] = {
        {{}, "XY View - Block 2", 1, 1, 1000},
        {{1, 2, 500, 200}, "XY View - Selection in Block 3", 2, 200, 500},  // ends in either order
        {{1, 0, 7, 7}, "XY View - Selection in Block 1", 0, 7, 7},
    };
    anlXYData data;
    for (const auto& c : cases) {
        Selection = c.selection;
        data.LoadXYRange();
        EXPECT_EQ(data.Caption, QLatin1String(c.caption));
        EXPECT_EQ(data.View.ViewBlock, c.block);
        EXPECT_EQ(data.View.RangeFirst, c.first);
        EXPECT_EQ(data.View.RangeLast, c.last);
        EXPECT_EQ(data.View.PointCount, c.last - c.first + 1);
        EXPECT_EQ(data.XYPoints.size(), static_cast<std::size_t>(c.last - c.first + 2));
        EXPECT_EQ(data.ChannelX.Channel, -1);
        EXPECT_EQ(data.ChannelY.Channel, -1);
    }

    Selection = cases[1].selection;
    data.LoadXYRange();
    data.ChannelX.Channel = 0;
    data.LoadXYChannel(false);
    EXPECT_EQ(data.XYPoints[0].x, 199);  // sample 200
    EXPECT_EQ(data.XYPoints[300].x, 499);
    EXPECT_EQ(data.XYPoints[301].x, 0);  // the spare element
    EXPECT_DOUBLE_EQ(data.ChannelX.MeanCode, 349);
    EXPECT_EQ(data.ChannelX.MaxCode, 499);
    EXPECT_EQ(data.ChannelX.MinCode, 199);
}

TEST_F(anlXYStatisticsTest, LoadingAcrossPagesAndChannelsWithoutData) {
    const auto code = [](std::int16_t channel, std::int32_t s) {
        return static_cast<std::int16_t>(channel == 0 ? s % 30000 : -(s % 30000));
    };
    AddBlock({0, 3}, 3 * PageSamples + 100, code);
    Selection = SelectionRec{1, 0, PageSamples - 5, 2 * PageSamples + 7};
    anlXYData data;
    data.LoadXYRange();
    EXPECT_TRUE(data.ChannelHasData(0));
    EXPECT_TRUE(data.ChannelHasData(3));
    EXPECT_FALSE(data.ChannelHasData(1));
    EXPECT_FALSE(data.ChannelHasData(-1));
    EXPECT_FALSE(data.ChannelHasData(16));
    data.ChannelX.Channel = 0;
    data.LoadXYChannel(false);
    data.ChannelY.Channel = 3;
    data.LoadXYChannel(true);
    for (std::int32_t k = 0; k < data.View.PointCount; ++k) {
        const std::int32_t s = data.View.RangeFirst + k;
        ASSERT_EQ(data.XYPoints[k].x, s % 30000) << k;
        ASSERT_EQ(data.XYPoints[k].y, -(s % 30000)) << k;
    }

    // Choosing a channel without data leaves no codes of the one before.
    data.ChannelY.Channel = 1;
    data.LoadXYChannel(true);
    EXPECT_EQ(data.ChannelY.CodeScale, 0);
    EXPECT_EQ(data.XYPoints[10].y, 0);
    EXPECT_FALSE(data.Drawable());
}

TEST_F(anlXYStatisticsTest, SameChannelOnBothAxesCorrelatesOne) {
    AddBlock({0, 1}, 1000, Ramp);  // 1000 codes per volt
    anlXYData data;
    const QStringList lines = Load(data, 0, 0);
    // Codes 0..999: mean 499.5, variance (n^2 - 1) / 12 codes^2.
    const QStringList expected = {
        "Correlation:\t1",
        "Covariation:\t0.08333325",
        " \tX - Channel 1\tY - Channel 1",
        "Mean:\t0.4995\t0.4995",
        "Variance:\t0.08333325\t0.08333325",
        "Std. Deviation:\t" + GeneralNumberText(std::sqrt(0.08333325), 15) + "\t" + GeneralNumberText(std::sqrt(0.08333325), 15),
        "Std. Error:\t" + GeneralNumberText(std::sqrt(0.08333325 / 1000), 15) + "\t" + GeneralNumberText(std::sqrt(0.08333325 / 1000), 15),
    };
    EXPECT_EQ(lines, expected);
    EXPECT_DOUBLE_EQ(data.Covariance, data.ChannelX.Variance);
    EXPECT_DOUBLE_EQ(data.ChannelY.Variance, 0.08333325);
}

TEST_F(anlXYStatisticsTest, InvertedCopyCorrelatesMinusOne) {
    const std::int16_t b = AddBlock({0, 1}, 1000, Ramp);
    SetScale(b, 1, -1000);
    anlXYData data;
    const QStringList lines = Load(data, 0, 1);
    EXPECT_EQ(lines[0], QStringLiteral("Correlation:\t-1"));
    EXPECT_EQ(lines[1], QStringLiteral("Covariation:\t-0.08333325"));
    EXPECT_EQ(lines[3], QStringLiteral("Mean:\t0.4995\t-0.4995"));
    // The largest value of the inverted channel has the smallest code.
    EXPECT_EQ(data.ChannelY.MaxCode, 0);
    EXPECT_EQ(data.ChannelY.MinCode, 999);
    EXPECT_EQ(data.ChannelX.MaxCode, 999);
}

TEST_F(anlXYStatisticsTest, ConstantChannelIsDivisionByZero) {
    AddBlock({0, 2}, 1000, Ramp);
    anlXYData data;
    const QStringList lines = Load(data, 0, 2);
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("Correlation:\tDivision by zero!"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("Covariation:\t0"));
    EXPECT_EQ(lines[3], QStringLiteral(" \tX - Channel 1\tY - Channel 3"));
    EXPECT_EQ(lines[4], QStringLiteral("Mean:\t0.4995\t0.7"));
    EXPECT_EQ(lines[5], QStringLiteral("Variance:\t0.08333325\t0"));
    EXPECT_TRUE(lines[6].endsWith(QStringLiteral("\t0")));
    EXPECT_TRUE(lines[7].endsWith(QStringLiteral("\t0")));

    // A single sample has no variance either.
    Selection = SelectionRec{1, 0, 10, 10};
    EXPECT_EQ(Load(data, 0, 0)[0], QStringLiteral("Correlation:\tDivision by zero!"));
}

TEST_F(anlXYStatisticsTest, MeansInEachChannelsOwnVoltsAndStandardError) {
    // X: codes 4000 and 6000 alternating at 2000 codes per volt and 0.5 V:
    // mean 3 V. Y: +-2000 codes at 1000 per volt, offset -1 V: mean -1 V,
    // standard deviation 2 V, standard error sqrt(4 / 1000).
    const std::int16_t b = AddBlock({0, 1}, 1000, [](std::int16_t channel, std::int32_t s) {
        const bool odd = s % 2 != 0;
        return static_cast<std::int16_t>(channel == 0 ? (odd ? 4000 : 6000) : (odd ? 2000 : -2000));
    });
    SetScale(b, 0, 2000, 0.5f);
    SetScale(b, 1, 1000, -1);
    anlXYData data;
    const QStringList lines = Load(data, 0, 1);
    EXPECT_EQ(lines[3], QStringLiteral("Mean:\t3\t-1"));
    EXPECT_EQ(lines[4], QStringLiteral("Variance:\t0.25\t4"));
    EXPECT_EQ(lines[5], QStringLiteral("Std. Deviation:\t0.5\t2"));
    EXPECT_EQ(lines[6], "Std. Error:\t" + GeneralNumberText(std::sqrt(0.25 / 1000), 15) + QStringLiteral("\t0.0632455532033676"));
    EXPECT_EQ(lines[0], QStringLiteral("Correlation:\t-1"));
    EXPECT_EQ(lines[1], QStringLiteral("Covariation:\t-1"));
}

TEST_F(anlXYStatisticsTest, LongRangeKeepsSmallVarianceOnLargeCodes) {
    // Two million codes of 30000 and 30001: a single-precision sum would lose
    // the half code of the mean and the quarter code squared of the variance.
    AddBlock({0}, 2000000, [](std::int16_t, std::int32_t s) { return static_cast<std::int16_t>(30000 + s % 2); });
    anlXYData data;
    const QStringList lines = Load(data, 0, 0);
    EXPECT_DOUBLE_EQ(data.ChannelX.MeanCode, 30000.5);
    EXPECT_DOUBLE_EQ(data.ChannelX.Variance, 0.25 / 1e6);
    EXPECT_EQ(lines[3], QStringLiteral("Mean:\t30.0005\t30.0005"));
    EXPECT_EQ(lines[0], QStringLiteral("Correlation:\t1"));
}

TEST_F(anlXYStatisticsTest, ChannelWithoutScaleShowsDashes) {
    const std::int16_t b = AddBlock({0, 1}, 100, Ramp);
    Document.Caches[b].Channels[1].Scale = 0;  // a cache without a scale
    anlXYData data;
    const QStringList lines = Load(data, 0, 1);
    EXPECT_EQ(lines[0], QStringLiteral("Correlation:\t-"));
    EXPECT_EQ(lines[1], QStringLiteral("Covariation:\t-"));
    EXPECT_EQ(lines[3], QStringLiteral("Mean:\t0.0495\t-"));
    EXPECT_EQ(lines[4], QStringLiteral("Variance:\t") + GeneralNumberText(data.ChannelX.Variance, 15) + QStringLiteral("\t-"));
    EXPECT_TRUE(lines[6].endsWith(QStringLiteral("\t-")));
    EXPECT_FALSE(data.Drawable());

    // Unset channels give no statistics at all.
    data.LoadXYRange();
    EXPECT_EQ(ComputeXYStatistics(data), QString());
}
