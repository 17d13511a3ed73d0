// The spectra of the spectrum window: the analysed range and its FFT sizes,
// amplitudes and maxima of known signals, short ranges repeated, the channel
// chosen first, the texts, the block of Convert to Block, and channels whose
// scale is 0.
#include "CalcDocument.h"
#include "GDIutils.h"
#include "anlSpectrumData.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

using namespace calctest;

namespace {

class anlSpectrumDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        InitScaleSteps();
        InitPointTemplate();
        InitDocumentDefaults();
        ClearDocument();
        Selection = SelectionRec{};
        Document.Header.CurGraph = 0;
        Document.Graphs[0].Channel = 0;
    }
    void TearDown() override {
        ClearDocument();
        Selection = SelectionRec{};
    }
};

// A sine of amplitude volts at hz, sampled at rate, as codes of scale codes per volt.
CodeOf Sine(double hz, double rate, double volts, double scale = 10000) {
    return [=](std::int16_t, std::int32_t k) {
        return static_cast<std::int16_t>(std::lround(scale * volts * std::sin(2 * std::numbers::pi * hz * (k - 1) / rate)));
    };
}

// The last line of the maxima text for one channel.
QString MaximaLine(const anlSpectrumData& data) {
    const QStringList lines = data.MaximaText().split(QStringLiteral("\r\n"));
    return lines.size() >= 2 ? lines[1] : QString();
}

}  // namespace

TEST_F(anlSpectrumDataTest, SizesFollowTheRange) {
    struct Case {
        std::int32_t samples;
        std::vector<std::int32_t> sizes;
        std::int32_t rangeLast;
    };
    const Case cases[] = {
        {100, {128}, 100},
        {128, {128}, 128},
        {129, {128}, 128},
        {5000, {128, 256, 512, 1024, 2048, 4096}, 4096},
        {70000, {128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768}, 32768},
    };
    for (const Case& c : cases) {
        ClearDocument();
        AddBlock({0}, c.samples, Sine(10, 1000, 1));
        anlSpectrumData data;
        ASSERT_TRUE(data.Load());
        EXPECT_EQ(data.FFTSizes, c.sizes) << c.samples;
        EXPECT_EQ(data.RangeFirst, 1);
        EXPECT_EQ(data.RangeLast, c.rangeLast) << c.samples;
        EXPECT_EQ(data.FFTSize, c.sizes.back());
        EXPECT_FALSE(data.FromSelection);
    }
}

TEST_F(anlSpectrumDataTest, SineGivesItsAmplitudeAndFrequency) {
    AddBlock({0}, 1024, Sine(64, 1024, 1), 10000, 0, 1024);
    anlSpectrumData data;
    ASSERT_TRUE(data.Load());
    ASSERT_EQ(data.FFTSize, 1024);
    EXPECT_FLOAT_EQ(data.FreqStep, 1.0f);
    const SpectrumChannel& ch = data.SpecChannels[0];
    EXPECT_TRUE(ch.Shown && ch.Computed);
    EXPECT_EQ(ch.MaxBin, 64);
    EXPECT_NEAR(ch.MaxAmplitude, 1.0, 1e-4);
    EXPECT_EQ(ch.CodesPerVolt, std::lround(32000 / ch.MaxAmplitude));
    EXPECT_EQ(ch.Points[64], QPoint(63, 32000));
    EXPECT_EQ(data.MaximaText().split(QStringLiteral("\r\n"))[0], QStringLiteral("Max\tA, V\tF, Hz\t"));
    EXPECT_EQ(MaximaLine(data), QStringLiteral("Ch1:\t1.0\t64.0"));
    EXPECT_TRUE(data.MaximaText().endsWith(QStringLiteral("\r\n")));

    // A smaller size analyses the first samples only: the sine then lies on bin 16 of 256.
    AddBlock({0}, 5000, Sine(64, 1024, 0.5), 10000, 0, 1024);
    Document.Header.CurBlock = 1;
    ASSERT_TRUE(data.Load());
    data.SetFFTSize(256);
    EXPECT_EQ(data.SpecChannels[0].MaxBin, 16);
    EXPECT_NEAR(data.SpecChannels[0].MaxAmplitude, 0.5, 1e-4);
    EXPECT_EQ(MaximaLine(data), QStringLiteral("Ch1:\t0.5\t64.0"));
}

// A selection of 100 samples, marked backwards in the middle of a block: the
// 128 values transformed are its 100 samples and its first 28 again, in volts.
TEST_F(anlSpectrumDataTest, ShortSelectionIsRepeated) {
    const auto code = [](std::int16_t, std::int32_t k) { return static_cast<std::int16_t>((k * 37) % 1000 - 300); };
    AddBlock({0}, 1000, code, 250, 0.5f);
    Selection = {1, 0, 300, 201, 0, 0, 0};
    anlSpectrumData data;
    ASSERT_TRUE(data.Load());
    EXPECT_TRUE(data.FromSelection);
    EXPECT_EQ(data.RangeFirst, 201);
    EXPECT_EQ(data.RangeLast, 300);
    ASSERT_EQ(data.FFTSizes, std::vector<std::int32_t>{128});

    std::vector<double> x;
    for (int i = 0; i < 128; ++i) x.push_back(code(0, 201 + i % 100) / 250.0 + 0.5);
    const SpectrumChannel& ch = data.SpecChannels[0];
    for (int k = 1; k <= 64; ++k) {
        std::complex<double> sum;
        for (int n = 0; n < 128; ++n) sum += x[n] * std::polar(1.0, -2 * std::numbers::pi * k * n / 128);
        const double expected = 2 * std::abs(sum) / 128;
        // Within half a plotted code and float rounding.
        EXPECT_NEAR(data.Amplitude(0, k), expected, 0.5 / ch.CodesPerVolt + 1e-5 * ch.MaxAmplitude) << k;
    }
}

TEST_F(anlSpectrumDataTest, ConstantChannelHasNoMaximum) {
    AddBlock({0}, 300, [](std::int16_t, std::int32_t) { return std::int16_t{1234}; }, 1000, 2.0f);
    anlSpectrumData data;
    ASSERT_TRUE(data.Load());
    const SpectrumChannel& ch = data.SpecChannels[0];
    EXPECT_EQ(ch.MaxAmplitude, 0.0f);
    EXPECT_EQ(ch.MaxBin, 0);
    EXPECT_EQ(ch.CodesPerVolt, 1);
    EXPECT_EQ(MaximaLine(data), QStringLiteral("Ch1:\t0.0\t0.0"));
}

TEST_F(anlSpectrumDataTest, CodesPerVoltStayUsable) {
    struct Case {
        float amplitude;
        std::int32_t codes;
    };
    const Case cases[] = {
        {0.0f, 1},
        {1.0f, 32000},
        {0.5f, 64000},
        {1e-6f, std::numeric_limits<std::int32_t>::max()},  // would overflow
        {100000.0f, 1},                                      // would be 0 and divide by zero
    };
    for (const Case& c : cases) EXPECT_EQ(SpectrumCodesPerVolt(c.amplitude), c.codes) << c.amplitude;
}

TEST_F(anlSpectrumDataTest, FirstChannelShownWhenTheGraphHasNone) {
    AddBlock({1, 3}, 500, Sine(50, 1000, 1));
    struct Case {
        std::int16_t graphChannel;
        std::int16_t shown;
    };
    for (const Case c : {Case{3, 3}, Case{-1, 1}, Case{5, 1}}) {
        Document.Graphs[0].Channel = c.graphChannel;
        anlSpectrumData data;
        ASSERT_TRUE(data.Load());
        EXPECT_EQ(data.ShownChannels(), std::vector<std::int16_t>{c.shown}) << c.graphChannel;
        EXPECT_TRUE(data.SpecChannels[c.shown].Computed);
        for (std::int16_t k : {0, 2, 4}) EXPECT_FALSE(data.SpecChannels[k].HasData) << k;
        // The other listed channel is computed only when ticked.
        const std::int16_t other = c.shown == 1 ? 3 : 1;
        EXPECT_TRUE(data.SpecChannels[other].HasData);
        EXPECT_FALSE(data.SpecChannels[other].Computed);
        data.SetShown(other, true);
        EXPECT_TRUE(data.SpecChannels[other].Computed);
        // Unticking all leaves the heading alone.
        data.SetShown(1, false);
        data.SetShown(3, false);
        EXPECT_EQ(data.MaximaText(), QStringLiteral("Max\tA, V\tF, Hz\t\r\n"));
    }
}

TEST_F(anlSpectrumDataTest, SpectrumTextOfTwoChannels) {
    AddBlock({0, 2}, 256, Sine(32, 256, 1), 10000, 0, 256);
    anlSpectrumData data;
    ASSERT_TRUE(data.Load());
    data.SetShown(2, true);
    const QStringList lines = data.SpectrumText().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 129);
    EXPECT_EQ(lines[0], QStringLiteral("F[Hz]\tCh1[V]\tCh3[V]"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1.0\t")));
    EXPECT_TRUE(lines[128].startsWith(QStringLiteral("128.0\t")));
    EXPECT_EQ(lines[32], QStringLiteral("32.0\t1.0\t1.0"));
    EXPECT_FALSE(data.SpectrumText().endsWith(QStringLiteral("\r\n")));
    // Amplitudes as plotted, up to eight decimals.
    const QStringList bin5 = lines[5].split(u'\t');
    EXPECT_NEAR(bin5[1].toDouble(), static_cast<double>(data.SpecChannels[0].Points[5].y()) / data.SpecChannels[0].CodesPerVolt,
                0.5e-8 + 1e-12);
}

// Each printed number is the exact quotient or product to eight decimals,
// not its single-precision rounding, whose eighth decimal is often off.
TEST_F(anlSpectrumDataTest, SpectrumTextPrintsExactValues) {
    // Spread-out codes fill many bins with large plotted codes; at 999.9 Hz
    // the frequency step uses every bit of a float.
    AddBlock({0}, 1024, [](std::int16_t, std::int32_t k) { return static_cast<std::int16_t>((k * 7919) % 2001 - 1000); },
             1000, 0, 999.9f);
    anlSpectrumData data;
    ASSERT_TRUE(data.Load());
    ASSERT_EQ(data.FFTSize, 1024);
    const SpectrumChannel& ch = data.SpecChannels[0];
    QStringList lines = data.SpectrumText().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 513);
    int wrong = 0;
    for (int k = 1; k <= 512; ++k) {
        const QStringList fields = lines[k].split(u'\t');
        ASSERT_EQ(fields.size(), 2) << k;
        const double frequency = k * static_cast<double>(data.FreqStep);
        const double amplitude = static_cast<double>(ch.Points[k].y()) / ch.CodesPerVolt;
        if (std::abs(fields[0].toDouble() - frequency) > 0.5e-8 + 1e-12 ||
            std::abs(fields[1].toDouble() - amplitude) > 0.5e-8 + 1e-12) {
            ADD_FAILURE() << "line " << k << ": " << lines[k].toStdString() << " for " << frequency << " Hz, " << amplitude << " V";
            if (++wrong == 5) break;
        }
    }

    // 32000 codes at 22091 codes per volt: 1.448553709... V.
    data.SpecChannels[0].Points[1].setY(32000);
    data.SpecChannels[0].CodesPerVolt = 22091;
    lines = data.SpectrumText().split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[1].split(u'\t').value(1).toStdString(), "1.44855371");
}

TEST_F(anlSpectrumDataTest, SpectrumBlockOfOneChannel) {
    AddBlock({0, 2}, 1100, Sine(100, 1000, 1), 10000, 0, 1000);
    Document.Graphs[0].Channel = 2;
    anlSpectrumData data;
    ASSERT_TRUE(data.Load());
    ASSERT_EQ(data.FFTSize, 1024);
    BlockRec block;
    ASSERT_TRUE(data.MakeSpectrumBlock(block));
    EXPECT_EQ(block.Title, QStringLiteral("Spectrum"));
    EXPECT_EQ(block.ADCName, QStringLiteral("Spectrum"));
    EXPECT_EQ(block.Samples, 512);
    EXPECT_FLOAT_EQ(block.Rate, 1.024f);
    EXPECT_EQ(block.Bits, 16);
    EXPECT_EQ(block.Columns, 1);
    EXPECT_EQ(block.ChannelOf, std::vector<std::int16_t>{2});
    EXPECT_EQ(block.Scale, std::vector<float>{static_cast<float>(data.SpecChannels[2].CodesPerVolt)});
    EXPECT_EQ(block.Offset, std::vector<float>{0.0f});
    ASSERT_EQ(block.Pages.size(), 1u);
    EXPECT_EQ(block.PageCount, 1);
    const PageRec& page = block.Pages[0];
    EXPECT_EQ(page.Count, 512);
    EXPECT_EQ(page.Data(0, 0), 2);
    EXPECT_EQ(page.Data(0, 1), 0);
    for (int k = 2; k <= 512; ++k) ASSERT_EQ(page.Data(0, k), data.SpecChannels[2].Points[k - 1].y()) << k;
    QString why;
    EXPECT_TRUE(CheckBlockInvariants(block, &why)) << why.toStdString();

    data.SetShown(2, false);
    EXPECT_FALSE(data.MakeSpectrumBlock(block));
}

// A cache whose scale is 0 yields no spectrum and no division by it; its
// values read "-" and Convert to Block leaves it out.
TEST_F(anlSpectrumDataTest, ScaleZeroIsSkipped) {
    AddBlock({0, 1}, 512, Sine(20, 1000, 1));
    Document.Caches[0].Channels[1].Scale = 0;
    Document.Graphs[0].Channel = 1;
    anlSpectrumData data;
    ASSERT_TRUE(data.Load());
    EXPECT_EQ(data.ShownChannels(), std::vector<std::int16_t>{1});
    EXPECT_TRUE(data.SpecChannels[1].Unscaled);
    EXPECT_FALSE(data.SpecChannels[1].Computed);
    EXPECT_EQ(MaximaLine(data), QStringLiteral("Ch2:\t-\t-"));
    EXPECT_EQ(data.SpectrumText().split(QStringLiteral("\r\n"))[1], QStringLiteral("1.953125\t-"));
    BlockRec block;
    EXPECT_FALSE(data.MakeSpectrumBlock(block));
    data.SetShown(0, true);
    ASSERT_TRUE(data.MakeSpectrumBlock(block));
    EXPECT_EQ(block.ChannelOf, std::vector<std::int16_t>{0});
}
