// The spectrum plot: frequency tick distances, amplitude-scale rows, the
// automatic scale, where a peak lands in the picture, the scroll along the
// bins, and the readout under the mouse.
#include "CalcDocument.h"
#include "GDIutils.h"
#include "anlSpectrumPlot.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace calctest;

namespace {

class anlSpectrumPlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        InitScaleSteps();
        InitPointTemplate();
        InitTickMarks(QSize(1280, 800));
        InitColors();
        InitDocumentDefaults();
        ClearDocument();
        Selection = SelectionRec{};
        Document.Graphs[0].Channel = 0;
        plot.SetFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    }
    void TearDown() override { ClearDocument(); }

    // One channel holding a sine of `volts` at hz, 1024 samples at 1024 Hz.
    void LoadSine(double hz, double volts) {
        AddBlock({0}, 1024, [=](std::int16_t, std::int32_t k) {
            return static_cast<std::int16_t>(std::lround(10000 * volts * std::sin(2 * std::numbers::pi * hz * (k - 1) / 1024)));
        }, 10000, 0, 1024);
        ASSERT_TRUE(data.Load());
        plot.SetFrequencyScale(data.FreqStep);
    }

    anlSpectrumData data;
    anlSpectrumPlot plot;
};

}  // namespace

TEST_F(anlSpectrumPlotTest, TickDistanceFollowsTheBinWidth) {
    struct Case {
        float freqStep;
        float tickScale;
    };
    const Case cases[] = {
        {1000.0f / 1024, 0.512f},   // labelled ticks every 51.2 bins = 50 Hz
        {100.0f / 4096, 0.4096f},   // 20.48 -> 2.048 -> 0.2048 -> 0.4096: 1 Hz
        {1.0f, 0.5f},
        {0.1f, 0.5f},               // 5 -> 0.5
    };
    for (const Case& c : cases) {
        plot.SetFrequencyScale(c.freqStep);
        EXPECT_NEAR(plot.TickScale, c.tickScale, 1e-6) << c.freqStep;
    }
}

TEST_F(anlSpectrumPlotTest, AmplitudeRowsEndAtTheZeroLine) {
    struct Case {
        std::int32_t plotHeight;
        std::int32_t off;
        double top;  // in divisions
        std::int32_t rows;
    };
    // 120: 3.5 rounds to 4 (even), so the rows start at -40.
    const Case cases[] = {{100, -20, 3, 3}, {120, -40, 4, 4}, {200, -40, 6, 6}, {330, -30, 9, 9}};
    plot.DivStep = 9;  // 1 V
    plot.ChangeDivStep(0);
    for (const Case& c : cases) {
        plot.Resize(plot.LeftMargin + 101, c.plotHeight + plot.BottomMargin);
        std::int32_t off = 0, rows = 0;
        double top = 0;
        plot.AmplitudeRows(off, top, rows);
        EXPECT_EQ(off, c.off) << c.plotHeight;
        EXPECT_DOUBLE_EQ(top, c.top) << c.plotHeight;
        EXPECT_EQ(rows, c.rows) << c.plotHeight;
        EXPECT_EQ(off + 40 * rows, c.plotHeight);
    }
}

TEST_F(anlSpectrumPlotTest, ScaleFitsTheLargestAmplitude) {
    plot.Resize(400, 200 + plot.BottomMargin);
    EXPECT_TRUE(plot.FitDivStep(3.0f));  // 1 V x 5 rows >= 3 V, 0.5 V x 5 < 3 V
    EXPECT_EQ(plot.DivStep, 9);
    EXPECT_FLOAT_EQ(plot.VoltsPerDivision, 1.0f);
    EXPECT_TRUE(plot.FitDivStep(0.0005f));
    EXPECT_EQ(plot.DivStep, 18);
    EXPECT_FALSE(plot.FitDivStep(1e6f));  // nothing holds it: the step stays
    EXPECT_EQ(plot.DivStep, 18);
    plot.ChangeDivStep(5);
    EXPECT_EQ(plot.DivStep, 18);
    plot.ChangeDivStep(-30);
    EXPECT_EQ(plot.DivStep, 0);
    EXPECT_FLOAT_EQ(plot.VoltsPerDivision, 1000.0f);
}

// A 1 V peak at 64 Hz with 1 V per division lands one division above the
// zero line in bin 64's column; the strip left of the plot stays clear.
TEST_F(anlSpectrumPlotTest, PeakLandsInItsColumn) {
    LoadSine(64, 1);
    plot.Resize(700, 300);
    plot.FirstBin = 1;
    plot.BinCount = std::min(plot.PlotWidth, data.FFTSize / 2);
    plot.DivStep = 9;
    plot.ChangeDivStep(0);
    plot.DrawSpectrum(data);
    const QImage& picture = plot.Picture;
    const int column = plot.LeftMargin + 64 - plot.FirstBin;
    // The curve's pen is ANDed with the picture: red over white or over a grey grid dot.
    const auto red = [&picture](int x, int y) {
        const QRgb p = picture.pixel(x, y);
        return qRed(p) >= 0xC0 && qGreen(p) == 0 && qBlue(p) == 0;
    };
    EXPECT_TRUE(red(column, plot.PlotHeight - 40));
    EXPECT_TRUE(red(column, plot.PlotHeight - 21));  // the rise from bin 63
    EXPECT_FALSE(red(column, plot.PlotHeight - 60));
    EXPECT_FALSE(red(column + 5, plot.PlotHeight - 21));
    // The amplitude strip is white but for its labels and ticks.
    EXPECT_EQ(picture.pixel(plot.LeftMargin - 3, plot.PlotHeight - 30), qRgb(255, 255, 255));

    // Scrolled by 40 bins the peak moves 40 pixels left.
    plot.FirstBin = 41;
    plot.DrawSpectrum(data);
    EXPECT_TRUE(red(column - 40, plot.PlotHeight - 40));
}

TEST_F(anlSpectrumPlotTest, ReadoutOfTheBinUnderTheMouse) {
    LoadSine(64, 1);
    plot.Resize(700, 300);
    plot.FirstBin = 1;
    plot.BinCount = plot.PlotWidth;
    plot.DivStep = 9;
    plot.ChangeDivStep(0);
    QString text;
    std::array<std::int32_t, DocumentChannels> rows{};
    ASSERT_TRUE(plot.Readout(data, plot.LeftMargin + 63, text, rows));
    EXPECT_EQ(text, QStringLiteral("F, Hz:\t64.0\r\nCh1:\t1.0 V\r\n"));
    EXPECT_EQ(rows[0], plot.PlotHeight - 40);
    EXPECT_EQ(rows[1], -1);
    // Left of bin 1 and beyond bin N/2 there is nothing to read.
    EXPECT_FALSE(plot.Readout(data, plot.LeftMargin - 1, text, rows));
    plot.FirstBin = 500;
    EXPECT_TRUE(plot.Readout(data, plot.LeftMargin + 12, text, rows));
    EXPECT_FALSE(plot.Readout(data, plot.LeftMargin + 13, text, rows));
}
