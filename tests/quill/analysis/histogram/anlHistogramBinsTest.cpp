// The histogram's counting and bins on small blocks: the widths offered,
// every sample in exactly one bin (also where a bin edge falls on half a
// code), inverted and all-negative channels, and the text of the counts.
#include "CalcDocument.h"
#include "CalculatedPoints.h"
#include "GDIutils.h"
#include "anlHistogramBins.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace calctest;

namespace {

class HistogramBinsTest : public EmptyDocumentTest {
protected:
    // A counted record of channel 0 of a new block whose codes run first..last, each once.
    HistChannel Ramp(std::int32_t first, std::int32_t last, float scale, float offset = 0) {
        const std::int16_t b = AddBlock(
            {0}, last - first + 1, [first](std::int16_t, std::int32_t s) { return static_cast<std::int16_t>(first + s - 1); },
            scale, offset);
        return Counted(b, scale, offset);
    }
    HistChannel Counted(std::int16_t block, float scale, float offset) {
        HistChannel record;
        record.CodeScale = scale;
        record.CodeOffset = offset;
        const ChannelPoints points(block, 0);
        CountChannelCodes(record, points, 1, points.Samples());
        return record;
    }
    static std::int64_t Sum(const HistogramBins& bins) {
        return std::accumulate(bins.HistBins.begin(), bins.HistBins.end(), std::int64_t{0});
    }
};

}  // namespace

TEST_F(HistogramBinsTest, WidthsOfferedAndTheMiddleOneChosen) {
    // 200 codes per volt (5 mV a code), values 0.12 V .. 0.98 V.
    HistChannel record = Ramp(24, 196, 200);
    std::int16_t widest = 0, narrowest = 18;
    SetupIntervals(record, widest, narrowest);
    QStringList offered;
    for (std::int16_t step = widest; step <= narrowest; ++step) offered << IntervalText(step);
    EXPECT_EQ(offered.join(u','), QStringLiteral("1 V,0.5 V,0.2 V,0.1 V,50mV,20mV,10mV"));
    EXPECT_EQ(IntervalText(static_cast<std::int16_t>(widest + MiddleInterval(widest, narrowest))), QStringLiteral("0.1 V"));

    // 2000 codes per volt over 9 V: 50 mV gives 180 bins, 20 mV would give 450.
    ClearDocument();
    record = Ramp(-9000, 9000, 2000);
    SetupIntervals(record, widest, narrowest);
    EXPECT_EQ(IntervalText(narrowest), QStringLiteral("50mV"));
    EXPECT_EQ(IntervalText(widest), QStringLiteral("10 V"));

    QStringList all;
    for (std::int16_t step = 0; step <= 18; ++step) all << IntervalText(step);
    EXPECT_EQ(all.join(u','), QStringLiteral("1kV,0.5kV,0.2kV,0.1kV,50 V,20 V,10 V,5 V,2 V,1 V,0.5 V,0.2 V,0.1 V,"
                                             "50mV,20mV,10mV,5mV,2mV,1mV"));
}

TEST_F(HistogramBinsTest, BinsOfTheExampleRamp) {
    const HistChannel record = Ramp(24, 196, 200);
    EXPECT_EQ(record.Counts.PosCount, 173);
    EXPECT_EQ(record.MeanCode, 110);
    const HistogramBins bins = ComputeBins(record, 0.1f);
    EXPECT_FLOAT_EQ(bins.FirstCentre, 0.1f);
    ASSERT_EQ(bins.HistBinCount(), 10);
    // 0.05..0.15 V holds codes 24..29, the last bin codes 190..196, the rest 20 codes each.
    EXPECT_EQ(bins.HistBins, (std::vector<std::int32_t>{6, 20, 20, 20, 20, 20, 20, 20, 20, 7}));
    EXPECT_EQ(HistogramStatistics(record),
              QStringLiteral("Points:\t173\r\nMax:\t0.98 V\r\nMin:\t0.12 V\r\nMean:\t0.55 V\r\n"));
}

// Every sample lands in exactly one bin, whatever the width, scale and offset.
TEST_F(HistogramBinsTest, BinsSumToPoints) {
    struct Case {
        const char* name;
        std::int32_t first, last;
        float scale, offset, interval;
    } cases[] = {
        {"edges on half codes", 0, 99, 1000, 0, 0.005f},
        {"edges on half codes, negative", -99, 0, 1000, 0, 0.005f},
        {"offset", -500, 700, 1000, 0.123f, 0.02f},
        {"inverted", -300, 300, -250, 0, 0.01f},
        {"inverted with offset", -3000, 1000, -3276.8f, -1.5f, 0.05f},
        {"whole code range", -32768, 32767, 3276.8f, 0, 0.1f},
        {"one code", 7, 7, 100, 0, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDocument();
        const HistChannel record = Ramp(c.first, c.last, c.scale, c.offset);
        const HistogramBins bins = ComputeBins(record, c.interval);
        EXPECT_EQ(Sum(bins), c.last - c.first + 1);
        EXPECT_EQ(record.Counts.PosCount + record.Counts.NegCount, c.last - c.first + 1);
        // The extremes lie in the outer bins.
        EXPECT_GT(bins.HistBins.front(), 0);
        EXPECT_GT(bins.HistBins.back(), 0);
    }
}

// A code counts in the bin whose value range holds it, the lower edge
// included and the upper one not; edges that fall on half a code or on a
// whole code (in float, a hair beside it) move no code to a neighbour.
TEST_F(HistogramBinsTest, EachCodeInTheBinThatHoldsItsValue) {
    struct Case {
        const char* name;
        std::int32_t first, last;
        double scale, offset, interval, firstCentre;
    } cases[] = {
        {"5 codes a bin, edges on half codes", 0, 99, 1000, 0, 0.005, 0},
        {"5 codes a bin, negative", -99, 0, 1000, 0, 0.005, -0.1},
        {"one code a bin", 0, 20, 1000, 0, 0.001, 0},
        {"two codes a bin, edges on whole codes", 0, 50, 1000, 0, 0.002, 0},
        {"inverted, 5 codes a bin", -99, 0, -1000, 0, 0.005, 0},
        {"offset of half a code", 0, 99, 1000, 0.0005, 0.005, 0},
        {"offset, 20 codes a bin", -500, 700, 1000, 0.123, 0.02, -0.38},
        {"20 codes a bin at 200 codes per volt", 24, 196, 200, 0, 0.1, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDocument();
        const HistogramBins bins = ComputeBins(
            Ramp(c.first, c.last, static_cast<float>(c.scale), static_cast<float>(c.offset)), static_cast<float>(c.interval));
        EXPECT_NEAR(bins.FirstCentre, c.firstCentre, 1e-6);
        // The bin of each value, from the decimal edges.
        std::vector<std::int32_t> want;
        for (std::int32_t code = c.first; code <= c.last; ++code) {
            const double above = (code / c.scale + c.offset - (c.firstCentre - c.interval / 2)) / c.interval;
            const auto j = static_cast<std::size_t>(std::floor(above + 1e-9));
            if (want.size() <= j) want.resize(j + 1);
            ++want[j];
        }
        EXPECT_EQ(bins.HistBins, want);
    }
    ClearDocument();
    const HistogramBins halves = ComputeBins(Ramp(0, 99, 1000), 0.005f);
    std::vector<std::int32_t> want(21, 5);
    want.front() = 3;  // codes 0..2
    want.back() = 2;   // codes 98 and 99
    EXPECT_EQ(halves.HistBins, want);
}

// An offset only renames the values: a channel moved by a large exact offset
// keeps the counts of every bin at every width offered, also at scales where
// a float step of the values there is a fair share of a code.
TEST_F(HistogramBinsTest, LargeExactOffsetMovesNoCode) {
    struct Case {
        const char* name;
        std::int32_t first, last;
        float scale, offset;
    } cases[] = {
        {"1000 codes per volt", 0, 99, 1000, 1000},
        {"lowest code on an edge of the widest bins", -1000, 1003, 1000, 1000},
        {"negative offset", -1000, 1003, 1000, -1000},
        {"a converter's scale", -1638, 3000, 3276.8f, 1000},
        {"a calculated channel's scale", -32000, 32000, 32000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDocument();
        const HistChannel unmoved = Ramp(c.first, c.last, c.scale);
        const HistChannel moved = Ramp(c.first, c.last, c.scale, c.offset);
        std::int16_t widest = 0, narrowest = 18;
        SetupIntervals(unmoved, widest, narrowest);
        ASSERT_LT(widest, narrowest);
        for (std::int16_t step = widest; step <= narrowest; ++step) {
            SCOPED_TRACE(IntervalText(step).toStdString());
            const float interval = ScaleSteps[step] / 1000.0f;
            const HistogramBins want = ComputeBins(unmoved, interval), got = ComputeBins(moved, interval);
            EXPECT_EQ(got.HistBins, want.HistBins);
            EXPECT_NEAR(got.FirstCentre - c.offset, want.FirstCentre, 1e-3);
            EXPECT_GT(got.HistBins.front(), 0);
        }
    }
}

// No bin starts at the last bin's upper edge: the highest code, lying on it,
// counts in the last bin.
TEST_F(HistogramBinsTest, HighestCodeOnTheLastUpperEdge) {
    for (const float offset : {0.0f, 1000.0f}) {
        SCOPED_TRACE(offset);
        ClearDocument();
        const HistogramBins bins = ComputeBins(Ramp(0, 95, 1000, offset), 0.01f);
        std::vector<std::int32_t> want(10, 10);
        want.front() = 5;  // codes 0..4
        want.back() = 11;  // codes 85..95
        EXPECT_EQ(bins.HistBins, want);
    }
}

TEST_F(HistogramBinsTest, InvertedChannelGivesTheSameValues) {
    const auto wave = [](std::int16_t, std::int32_t s) { return static_cast<std::int16_t>((s * 37) % 801 - 200); };
    const std::int16_t upright = AddBlock({0}, 5000, wave, 400, 0.25f);
    const std::int16_t inverted =
        AddBlock({0}, 5000, [&](std::int16_t c, std::int32_t s) { return static_cast<std::int16_t>(-wave(c, s)); }, -400, 0.25f);
    const HistChannel a = Counted(upright, 400, 0.25f);
    const HistChannel b = Counted(inverted, -400, 0.25f);
    EXPECT_EQ(HistogramStatistics(a), HistogramStatistics(b));
    EXPECT_FLOAT_EQ(b.CodeScale, 400);  // its magnitude once counted
    const HistogramBins binsA = ComputeBins(a, 0.05f), binsB = ComputeBins(b, 0.05f);
    EXPECT_EQ(binsA.HistBins, binsB.HistBins);  // not mirrored
    EXPECT_FLOAT_EQ(binsA.FirstCentre, binsB.FirstCentre);
}

TEST_F(HistogramBinsTest, AllNegativeCodesAddNoBinsUpToZero) {
    const HistChannel record = Ramp(-400, -101, 100);  // -4 V .. -1.01 V
    EXPECT_EQ(record.Counts.MaxCode, -101);
    EXPECT_EQ(record.Counts.MinCode, -400);
    EXPECT_TRUE(HistogramStatistics(record).contains(QStringLiteral("Max:\t-1.01 V")));
    const HistogramBins bins = ComputeBins(record, 0.5f);
    EXPECT_FLOAT_EQ(bins.FirstCentre, -4.0f);
    ASSERT_EQ(bins.HistBinCount(), 7);  // centres -4 .. -1
    EXPECT_FLOAT_EQ(bins.FirstCentre + (bins.HistBinCount() - 1) * bins.Interval, -1.0f);
    EXPECT_EQ(Sum(bins), 300);
}

TEST_F(HistogramBinsTest, CodeZeroCountsInTheBinThatStartsThere) {
    // Codes -1, 0, 0, 1 at 10 codes per volt in bins of 0.1 V: each code its own bin.
    const std::int16_t codes[] = {-1, 0, 0, 1};
    const std::int16_t b = AddBlock({0}, 4, [&](std::int16_t, std::int32_t s) { return codes[s - 1]; }, 10);
    const HistogramBins bins = ComputeBins(Counted(b, 10, 0), 0.1f);
    EXPECT_FLOAT_EQ(bins.FirstCentre, -0.1f);
    EXPECT_EQ(bins.HistBins, (std::vector<std::int32_t>{1, 2, 1}));
}

TEST_F(HistogramBinsTest, TextOfTheCounts) {
    HistogramBins bins;
    bins.Interval = 0.05f;
    bins.FirstCentre = -0.1f;
    bins.HistBins = {3, 0, 12, 1};
    EXPECT_EQ(HistogramText(bins, QStringLiteral("Channel 1")),
              QStringLiteral("Voltage[V]\tN(\"Channel 1\")\r\n-0.1\t3\r\n-0.05\t0\r\n0.0\t12\r\n0.05\t1"));
    EXPECT_EQ(DecimalsText(1.23456, 1, 4), QStringLiteral("1.2346"));
    EXPECT_EQ(DecimalsText(-0.00001, 1, 4), QStringLiteral("0.0"));
    EXPECT_EQ(DecimalsText(12.0, 0, 0), QStringLiteral("12"));
}

// Calculated points may leave the 16-bit range: they count at the nearest end
// of the table instead of outside it.
TEST_F(HistogramBinsTest, CalculatedPointsBeyondSixteenBits) {
    const std::int16_t b = AddBlock({0}, 4, [](std::int16_t, std::int32_t s) { return static_cast<std::int16_t>(s); }, 1000);
    CalculatedPoints calc(b, 0);
    calc.Set(1, 40000);
    calc.Set(2, -50000);
    ASSERT_TRUE(calc.Commit());
    const HistChannel record = Counted(b, 1000, 0);
    EXPECT_EQ(record.Counts.MaxCode, CodeCounts::Largest);
    EXPECT_EQ(record.Counts.MinCode, -CodeCounts::Largest);
    EXPECT_EQ(Sum(ComputeBins(record, 1.0f)), 4);
}
