// The histogram's counting and bins on small blocks: the widths offered,
// every sample in exactly one bin (also where a bin edge falls on half a
// code), the bins against exact arithmetic at large offsets, inverted and
// all-negative channels, and the text of the counts.
#include "CalcDocument.h"
#include "CalculatedPoints.h"
#include "GDIutils.h"
#include "anlHistogramBins.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

using namespace calctest;

namespace {

// A decimal written in a test's table ("3276.8", "-1e5") as digits x 10^exponent.
struct ExactDecimal {
    __int128 Digits = 0;
    int Exponent = 0;
};

ExactDecimal ReadDecimal(const char* text) {
    ExactDecimal d;
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    bool point = false;
    for (; *p != 0 && *p != 'e'; ++p) {
        if (*p == '.') {
            point = true;
            continue;
        }
        d.Digits = d.Digits * 10 + (*p - '0');
        if (point) --d.Exponent;
    }
    if (*p == 'e') d.Exponent += std::atoi(p + 1);
    if (negative) d.Digits = -d.Digits;
    return d;
}

__int128 TimesPowerOf10(__int128 x, int n) {
    for (; n > 0; --n) {
        if (__builtin_mul_overflow(x, 10, &x)) ADD_FAILURE() << "the exact bins leave 128 bits";
    }
    return x;
}

__int128 Times(__int128 a, __int128 b) {
    __int128 product = 0;
    if (__builtin_mul_overflow(a, b, &product)) ADD_FAILURE() << "the exact bins leave 128 bits";
    return product;
}

// Bins worked out code by code in integers: the value of code c is
// c / scale + offset exactly, and it lies in the bin centred at k x width
// for k = floor(value / width + 1/2) = floor((2c + 2 offset scale + width scale) / (2 width scale)).
class ExactBins {
public:
    ExactBins(const char* scale, const char* offset, const char* width)
        : s_(ReadDecimal(scale)), o_(ReadDecimal(offset)), w_(ReadDecimal(width)) {
        if (s_.Digits < 0) s_.Digits = -s_.Digits;  // codes come sign-normalised
        const int os = o_.Exponent + s_.Exponent, ws = w_.Exponent + s_.Exponent;
        lowest_ = std::min({0, os, ws});
        offsetTerm_ = TimesPowerOf10(Times(2 * o_.Digits, s_.Digits), os - lowest_);
        widthTerm_ = TimesPowerOf10(Times(w_.Digits, s_.Digits), ws - lowest_);
    }
    // The bin index k of code c, and whether c lies on that bin's lower edge.
    std::int64_t Bin(std::int32_t c, bool* onLowerEdge = nullptr) const {
        const __int128 numerator = TimesPowerOf10(2 * static_cast<__int128>(c), -lowest_) + offsetTerm_ + widthTerm_;
        const __int128 denominator = 2 * widthTerm_;
        __int128 k = numerator / denominator;
        if (numerator % denominator != 0 && numerator < 0) --k;
        if (onLowerEdge != nullptr) *onLowerEdge = numerator % denominator == 0;
        return static_cast<std::int64_t>(k);
    }
    // The histogram of codes (code, count): bin 0 holds the lowest code, the
    // highest code on the last bin's upper edge counts in the last bin.
    std::vector<std::int32_t> Histogram(const std::vector<std::pair<std::int32_t, std::int32_t>>& codes,
                                        std::int64_t* firstBin) const {
        std::int32_t low = codes.front().first, high = low;
        for (const auto& [c, n] : codes) low = std::min(low, c), high = std::max(high, c);
        const std::int64_t first = Bin(low);
        bool onEdge = false;
        std::int64_t last = Bin(high, &onEdge);
        if (onEdge && last > first) --last;
        std::vector<std::int32_t> bins(static_cast<std::size_t>(last - first + 1));
        for (const auto& [c, n] : codes) bins[static_cast<std::size_t>(std::min(Bin(c), last) - first)] += n;
        *firstBin = first;
        return bins;
    }

private:
    ExactDecimal s_, o_, w_;
    int lowest_ = 0;
    __int128 offsetTerm_ = 0, widthTerm_ = 0;
};

// The decimal a width of the list stands for: ScaleSteps millivolts.
std::string WidthText(std::int16_t step) { return std::to_string(ScaleSteps[step]) + "e-3"; }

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
    // A counted record whose codes run first..last, code c (as normalised)
    // 1 + |c| % 3 times, and those codes with their counts.
    HistChannel Weighted(std::int32_t first, std::int32_t last, float scale, float offset,
                         std::vector<std::pair<std::int32_t, std::int32_t>>& codes) {
        std::vector<std::int16_t> samples;
        codes.clear();
        for (std::int32_t code = first; code <= last; ++code) {
            const std::int32_t normalised = scale < 0 ? -code : code;
            codes.emplace_back(normalised, 1 + std::abs(normalised) % 3);
            const auto times = static_cast<std::size_t>(codes.back().second);
            samples.insert(samples.end(), times, static_cast<std::int16_t>(code));
        }
        const auto n = static_cast<std::int32_t>(samples.size());
        const auto sample = [&](std::int16_t, std::int32_t s) { return samples[s - 1]; };
        const std::int16_t b = AddBlock({0}, n, sample, scale, offset);
        return Counted(b, scale, offset);
    }
    // The bin whose centre is `centre`, by the bins' own centres.
    static std::int32_t BinAt(const HistogramBins& bins, double centre) {
        const auto j = static_cast<std::int32_t>(std::lround((centre - bins.FirstCentre) / bins.Interval));
        return j >= 0 && j < bins.HistBinCount() ? bins.HistBins[j] : -1;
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

// The widest width of the list is a kilovolt. Bins narrower than a code
// are made while they stay within the count of codes; a channel whose code
// is far wider (a calculation into megavolts) gets no bins, instead of
// billions that no memory holds.
TEST_F(HistogramBinsTest, CodesWiderThanTheWidestWidth) {
    struct Case {
        const char* name;
        std::int32_t first, last;
        float scale;  // codes per volt
        bool binned;
    } cases[] = {
        {"999 V a code, whole range", -32000, 32000, 1.001e-3f, true},
        {"10 kV a code, short span", 0, 10, 1e-4f, true},
        {"10 kV a code, whole range", -32000, 32000, 1e-4f, false},
        {"330 MV a code, whole range", -32000, 32000, 3e-9f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDocument();
        const HistChannel record = Ramp(c.first, c.last, c.scale);
        std::int16_t widest = 0, narrowest = 18;
        SetupIntervals(record, widest, narrowest);
        EXPECT_EQ(narrowest, 0);
        const HistogramBins bins = ComputeBins(record, ScaleSteps[narrowest] / 1000.0f);
        EXPECT_LE(bins.HistBinCount(), HistogramBins::MostBins);
        EXPECT_EQ(Sum(bins), c.binned ? c.last - c.first + 1 : 0);
        EXPECT_EQ(record.Counts.PosCount + record.Counts.NegCount, c.last - c.first + 1);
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

// Every code in the bin whose value range holds it, the first bin the one of
// the lowest code, checked against bins worked out code by code in integers
// from the decimals the scale, offset and width stand for: every width of
// the list, offsets up to 10^7 V, codes near and far from the offset.
TEST_F(HistogramBinsTest, BinsMatchExactArithmetic) {
    const char* scales[] = {"333", "1000", "3276.8", "64000", "-3276.8", "200"};
    const char* offsets[] = {"0", "1e5", "-1e5", "1e6", "-1e6", "1e7", "-1e7", "0.123", "1e-30", "-1e-30"};
    const std::pair<std::int32_t, std::int32_t> ranges[] = {{-1000, 1003}, {30000, 30500}, {-32768, -31500}};
    for (const char* scale : scales) {
        for (const char* offset : offsets) {
            for (const auto& [first, last] : ranges) {
                SCOPED_TRACE(std::string(scale) + " codes/V, offset " + offset + ", codes " + std::to_string(first) +
                             ".." + std::to_string(last));
                ClearDocument();
                std::vector<std::pair<std::int32_t, std::int32_t>> codes;
                const HistChannel record = Weighted(first, last, std::stof(scale), std::stof(offset), codes);
                for (std::int16_t step = 0; step <= 18; ++step) {
                    SCOPED_TRACE(IntervalText(step).toStdString());
                    const std::string width = WidthText(step);
                    std::int64_t firstBin = 0;
                    const ExactBins exact(scale, offset, width.c_str());
                    const std::vector<std::int32_t> want = exact.Histogram(codes, &firstBin);
                    const HistogramBins got = ComputeBins(record, ScaleSteps[step] / 1000.0f);
                    ASSERT_EQ(got.HistBins, want);
                    EXPECT_FLOAT_EQ(got.FirstCentre, static_cast<float>(firstBin * std::stod(width)));
                }
            }
        }
    }
}

// The cases that showed the faults: a float centre two or more bins off at a
// large offset, and codes a few thousandths of a code below an edge.
TEST_F(HistogramBinsTest, FirstBinAndCodesJustBelowAnEdge) {
    // Codes 0..99 at 1000 codes per volt in 10 mV bins: 5, nine 10s, 5, wherever the offset.
    std::vector<std::int32_t> tens(11, 10);
    tens.front() = tens.back() = 5;
    const float tiny = std::numeric_limits<float>::denorm_min();  // "1e-45"
    for (const float offset : {0.0f, -1e5f, 1e5f, 1e7f, 1e-30f, tiny}) {
        SCOPED_TRACE(offset);
        ClearDocument();
        const HistogramBins bins = ComputeBins(Ramp(0, 99, 1000, offset), 0.01f);
        EXPECT_EQ(bins.HistBins, tens);
        EXPECT_FLOAT_EQ(bins.FirstCentre, std::round(offset));
    }
    // A hair below zero puts code 5 (5 mV, the edge) into bin 0.
    std::vector<std::int32_t> below(11, 10);
    below.front() = 6;
    below.back() = 4;
    for (const float offset : {-1e-30f, -tiny}) {
        SCOPED_TRACE(offset);
        ClearDocument();
        EXPECT_EQ(ComputeBins(Ramp(0, 99, 1000, offset), 0.01f).HistBins, below);
    }

    // Codes -1000..1003 at 64000 codes per volt, 10^6 V, 1 mV bins: bin 0
    // covers 999999.9835 .. 999999.9845 V, codes -1056 up to -993.
    ClearDocument();
    const HistogramBins far = ComputeBins(Ramp(-1000, 1003, 64000, 1e6f), 0.001f);
    EXPECT_EQ(far.HistBins.front(), 8);
    EXPECT_EQ(far.HistBinCount(), 33);

    // 333 codes per volt: code 30298 is 90.984985 V, below the edge at
    // 90.985 V (code 30298.005).
    ClearDocument();
    const HistogramBins third = ComputeBins(Ramp(30000, 30500, 333), 0.01f);
    EXPECT_EQ(BinAt(third, 90.98), 4);  // codes 30295..30298
    EXPECT_EQ(BinAt(third, 90.99), 3);  // codes 30299..30301

    // 3276.8 codes per volt: code 30063 is 9.1744995 V, below the edge at
    // 9.1745 V (code 30063.0016).
    ClearDocument();
    const HistogramBins converter = ComputeBins(Ramp(30000, 30500, 3276.8f), 0.001f);
    EXPECT_EQ(BinAt(converter, 9.174), 4);  // codes 30060..30063
    EXPECT_EQ(BinAt(converter, 9.175), 3);  // codes 30064..30066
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
