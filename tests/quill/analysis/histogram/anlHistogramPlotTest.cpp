// The histogram picture: the automatic count scale and its labels, the
// labelled bins of the value axis, the bars' pixels and the readout.
#include "GDIutils.h"
#include "anlHistogramPlot.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

class HistogramPlotTest : public ::testing::Test {
protected:
    // Before the fixture's plot is made: it takes its count scale from the
    // steps, which a program running this suite first has not yet filled.
    static void SetUpTestSuite() { InitScaleSteps(); }
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    static HistogramBins Bins(float firstCentre, float interval, std::vector<std::int32_t> counts) {
        HistogramBins bins;
        bins.FirstCentre = firstCentre;
        bins.Interval = interval;
        bins.HistBins = std::move(counts);
        return bins;
    }
    HistogramPlot plot{QApplication::font()};
    QImage picture;
};

}  // namespace

TEST_F(HistogramPlotTest, CountScaleFollowsTheLargestBin) {
    // 37 samples over 4 available divisions: 37 \ 4 = 9, so 10 per division.
    plot.AutoScale(37, plot.BottomMargin + 170);
    EXPECT_EQ(plot.CountsPerDivision, 10);
    plot.SetBox(400, plot.BottomMargin + 170);
    QStringList labels;
    for (int i = 1; i <= 4; ++i) labels << plot.CountLabel(i);
    EXPECT_EQ(labels.join(u','), QStringLiteral("10,20,30,40"));

    plot.SetDivisionItem(7);  // 200 per division
    EXPECT_EQ(plot.CountLabel(1) + u',' + plot.CountLabel(2), QStringLiteral("0.2k,0.4k"));
    plot.SetDivisionItem(5);
    EXPECT_EQ(plot.CountLabel(1) + u',' + plot.CountLabel(2), QStringLiteral("1k,2k"));

    // A count that would need 50000 or more per division keeps the scale.
    plot.AutoScale(200000, plot.BottomMargin + 170);
    EXPECT_EQ(plot.CountsPerDivision, 1000);
    plot.ChangeDivision(-20);
    EXPECT_EQ(plot.DivStep, 4);
    plot.ChangeDivision(+20);
    EXPECT_EQ(plot.DivStep, 18);

    QStringList captions;
    for (int i = 0; i < 15; ++i) captions << HistogramPlot::DivisionCaption(i);
    EXPECT_EQ(captions.join(u','), QStringLiteral("50k,20k,10k,5k,2k,1k,0.5k,0.2k,0.1k,50,20,10,5,2,1"));
}

TEST_F(HistogramPlotTest, ValueAxisLabelsWholeMultiples) {
    // 87 bins of 10 mV, 5 pixels each: a label every 10 bins.
    plot.SetBox(445 + plot.LeftMargin + 1, 300);
    struct Case {
        float firstCentre;
        std::int32_t firstBin;
        const char* firstText;
        const char* secondText;
    } cases[] = {{0.12f, 8, "0.2", "0.3"}, {-0.12f, 2, "-0.1", "0.0"}};
    for (const Case& c : cases) {
        const HistogramBins bins = Bins(c.firstCentre, 0.01f, std::vector<std::int32_t>(87, 1));
        plot.DrawHistogram(picture, bins, 15, Qt::red, QStringLiteral("Channel 1"));
        ASSERT_FLOAT_EQ(plot.BinPixels, 5);
        const auto labels = plot.ValueLabels(bins, 15);
        ASSERT_GE(labels.size(), 2u);
        EXPECT_EQ(labels[0].Bin, c.firstBin);
        EXPECT_EQ(labels[0].Text, QString::fromLatin1(c.firstText));
        EXPECT_EQ(labels[1].Bin, c.firstBin + 10);
        EXPECT_EQ(labels[1].Text, QString::fromLatin1(c.secondText));
    }
    // Wide bins label every bin; a centre at 0 reads 0.
    plot.SetBox(400, 300);
    const HistogramBins wide = Bins(-1, 0.5f, {1, 2, 3, 4, 5});
    plot.DrawHistogram(picture, wide, 10, Qt::red, QStringLiteral("Channel 1"));
    QStringList texts;
    for (const auto& label : plot.ValueLabels(wide, 10)) texts << label.Text;
    EXPECT_EQ(texts.join(u','), QStringLiteral("-1.0,-0.5,0.0,0.5,1.0"));
}

TEST_F(HistogramPlotTest, BarsAndReadout) {
    plot.SetBox(400, 300);
    plot.SetDivisionItem(8);  // 100 per division: a count of 100 is 40 pixels high
    const HistogramBins bins = Bins(1.0f, 0.25f, {0, 37, 150, 50});
    plot.DrawHistogram(picture, bins, 10, QColor(0, 0, 255), QStringLiteral("Channel 2"));
    ASSERT_EQ(picture.size(), QSize(400, 300));
    const int binLeft = static_cast<int>(std::lround(plot.PlotLeft + 2 * plot.BinPixels));
    const int middle = static_cast<int>(plot.PlotLeft + 2.5 * plot.BinPixels);
    // Inside the bar of bin 2 (60 pixels): blue over white; its top and left edges black; above it white.
    EXPECT_EQ(picture.pixelColor(middle + 1, plot.PlotHeight - 25), QColor(0, 0, 255));
    EXPECT_EQ(picture.pixelColor(middle + 1, plot.PlotHeight - 60), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(middle + 1, plot.PlotHeight - 65), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(binLeft, plot.PlotHeight - 10), QColor(Qt::black));
    // The dotted grid line of the first division shows through the bar.
    int through = 0;
    for (int x = binLeft + 1; x < binLeft + static_cast<int>(plot.BinPixels) - 1; ++x) {
        if (picture.pixelColor(x, plot.PlotHeight - 40) == QColor(0, 0, 192)) ++through;
    }
    EXPECT_GT(through, 0);
    // Readout of the bin under the pointer, none below the labels or left of bin 0.
    EXPECT_EQ(plot.Readout(middle - static_cast<int>(plot.BinPixels), 100, bins), QStringLiteral("1.25 V - 37"));
    EXPECT_EQ(plot.Readout(middle, plot.ReadoutArea().top() + 1, bins), QString());
    EXPECT_EQ(plot.Readout(plot.PlotLeft - 3, 100, bins), QString());
    EXPECT_EQ(plot.Readout(plot.PlotLeft + static_cast<int>(4 * plot.BinPixels) + 2, 100, bins), QString());

    // Bins two pixels wide or narrower have no black outline.
    const HistogramBins narrow = Bins(0, 0.001f, std::vector<std::int32_t>(180, 100));
    plot.DrawHistogram(picture, narrow, 18, QColor(0, 0, 255), QStringLiteral("Channel 2"));
    ASSERT_LE(plot.BinPixels, 2);
    int black = 0;
    for (int x = plot.PlotLeft + 2; x < plot.PlotLeft + 170 * plot.BinPixels; ++x) {
        if (picture.pixelColor(x, plot.PlotHeight - 20) == QColor(Qt::black)) ++black;
    }
    EXPECT_EQ(black, 0);
}
