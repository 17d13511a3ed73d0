// The page layout of the print run: page size from the printer's aspect,
// samples per page and page count, the scale band and the time-scale texts;
// the samples each page covers; the number texts of the page's scales.
#include "PageRender.h"
#include "PrintLayout.h"

#include "Formats.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Checks the print run's page arithmetic against tables of expected numbers. ComputeLayout turns
// options, text height, graph area and the printer's pixel size into page size, plot width,
// samples per page and page count, or refuses with a reason. PageSpanOf cuts a sample range into
// pages, and ScaleCaption, ScaleValueText and TimeText make the scale texts. Each test first sets
// the C locale and the formats, so number texts use a point and the expected strings stay fixed.
class PrintLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        InitFormats(QStringLiteral("Quillmeter"));
    }
};

// Page height is the graph area plus the header and time-scale heights, where the time scale takes
// the text height plus 12. Page width follows the printer's aspect, and the plot width is the page
// width less 60 for channel scales. In "landscape, channel scales" the height is 200 and the width
// 200 x 6600 / 4800 = 275, leaving a plot of 215. That gives 215 x 2000 = 430000 samples per page,
// so 10000000 samples need 24 pages.
TEST_F(PrintLayoutTest, ComputeLayoutTable) {
    struct Case {
        const char* name;
        PrintOptions options;
        std::int32_t textHeight, graphArea, printerWidth, printerHeight, spp, count;
        std::int16_t graphs;
        std::int32_t pageHeight, pageWidth, plotWidth, samplesPerPage, pageCount, scaleBand;
    };
    const Case cases[] = {
        // 438 x 4800 / 6600 = 318.54 is cut to 318; 2581 samples need a second page.
        {"all parts", {true, true, true}, 13, 400, 4800, 6600, 10, 2581, 2, 438, 318, 258, 2580, 2, 194},
        {"exactly one page", {true, true, true}, 13, 400, 4800, 6600, 10, 2580, 2, 438, 318, 258, 2580, 1, 194},
        {"no parts: the page is the graph area", {false, false, false}, 13, 400, 4800, 6600, 1, 100, 4, 400, 290,
         290, 290, 1, 94},
        {"header only", {true, false, false}, 16, 300, 6600, 4800, 2, 1000, 1, 316, 434, 434, 868, 2, 292},
        {"time scale only", {false, true, false}, 15, 400, 4800, 6600, 5, 301, 4, 427, 310, 310, 1550, 1, 92},
        {"landscape, channel scales", {false, false, true}, 13, 200, 6600, 4800, 2000, 10000000, 1, 200, 275, 215,
         430000, 24, 194},
    };
    for (const Case& c : cases) {
        PrintLayout layout;
        layout.Block = 2;
        layout.Rate = 1000;
        layout.SamplesPerPixel = c.spp;
        layout.GraphCount = c.graphs;
        layout.Count = c.count;
        QString why;
        // Block 2 at rate 1000 must give the header text "Block 3 (1 kHz)", so the header numbers
        // blocks from one.
        ASSERT_TRUE(ComputeLayout(layout, c.options, c.textHeight, c.graphArea, c.printerWidth, c.printerHeight, &why))
            << c.name << ": " << why.toStdString();
        EXPECT_EQ(layout.PageHeight, c.pageHeight) << c.name;
        EXPECT_EQ(layout.PageWidth, c.pageWidth) << c.name;
        EXPECT_EQ(layout.PlotWidth, c.plotWidth) << c.name;
        EXPECT_EQ(layout.SamplesPerPage, c.samplesPerPage) << c.name;
        EXPECT_EQ(layout.PageCount, c.pageCount) << c.name;
        EXPECT_EQ(layout.ScaleBandHeight, c.scaleBand) << c.name;
        EXPECT_EQ(layout.HeaderHeight, c.options.Header ? c.textHeight : 0) << c.name;
        EXPECT_EQ(layout.TimeScaleHeight, c.options.TimeScale ? c.textHeight + 12 : 0) << c.name;
        EXPECT_EQ(layout.ChannelScaleWidth, c.options.ChannelScale ? 60 : 0) << c.name;
        EXPECT_EQ(layout.PrinterWidth, c.printerWidth) << c.name;
        EXPECT_EQ(layout.HeaderText, QStringLiteral("Block 3 (1 kHz)")) << c.name;
    }
}

// With default options the page has a header, a time scale and channel scales: 13 + 25 is added to
// the area and 60 goes to the scales. A refusal must fill the reason and leave the page count at
// zero.
TEST_F(PrintLayoutTest, ALayoutWithoutRoomForThePlotIsRefused) {
    struct Case {
        const char* name;
        std::int32_t graphArea, printerWidth, printerHeight, count;
    };
    // For "plot width 0", area 100 gives a page height of 138, and a printer width of 60 x 6600 /
    // 138 + 1 = 2870 makes the page 60 pixels wide, all of it taken by the scales. In the last
    // case a page holds 258 samples at one sample per pixel, so 258 x 32767 + 1 samples need 32768
    // pages.
    const Case cases[] = {
        {"plot width 0", 100, 60 * 6600 / (100 + 13 + 25) + 1, 6600, 100},
        {"page narrower than the scales", 100, 100, 6600, 100},
        {"no printable area", 400, 0, 0, 100},
        {"more pages than a run can number", 400, 4800, 6600, 258 * 32767 + 1},
    };
    for (const Case& c : cases) {
        PrintLayout layout;
        layout.SamplesPerPixel = 1;
        layout.Count = c.count;
        QString why;
        EXPECT_FALSE(ComputeLayout(layout, {}, 13, c.graphArea, c.printerWidth, c.printerHeight, &why)) << c.name;
        EXPECT_FALSE(why.isEmpty()) << c.name;
        EXPECT_EQ(layout.PageCount, 0) << c.name;
    }
}

// The label and number format depend on the rate and the samples per pixel together. At 10 samples
// per pixel, 20 Hz still prints seconds as "#0", while 10 Hz switches to "h:mm:ss". At one sample
// per pixel, 20000 Hz switches the label to milliseconds.
TEST_F(PrintLayoutTest, TimeScaleTextsFollowThePixelRate) {
    struct Case {
        float rate;
        std::int32_t spp;
        const char* label;
        const char* format;
    };
    const Case cases[] = {
        {1000, 1, "Time, s:", "#0.0##"}, {20000, 1, "Time, ms:", "#0.0#"}, {10000, 1, "Time, s:", "#0.0##"},
        {100, 10, "Time, s:", "#0"},     {20, 10, "Time, s:", "#0"},       {10, 10, "Time:", "h:mm:ss"},
        {1, 2000, "Time:", "h:mm:ss"},
    };
    for (const Case& c : cases) {
        PrintLayout layout;
        layout.Rate = c.rate;
        layout.SamplesPerPixel = c.spp;
        layout.Count = 1;
        ASSERT_TRUE(ComputeLayout(layout, {}, 13, 400, 4800, 6600));
        EXPECT_EQ(layout.TimeLabel, QLatin1String(c.label)) << c.rate << " Hz at " << c.spp;
        EXPECT_EQ(layout.TimeFormat, QLatin1String(c.format)) << c.rate << " Hz at " << c.spp;
    }
}

// Pages are numbered from zero, and each holds SamplesPerPage samples counted from first. The last
// page takes what is left, and a page past the end yields S and n of zero, where E is not checked.
TEST_F(PrintLayoutTest, PagesCoverEverySampleOnce) {
    PrintLayout layout;
    layout.SamplesPerPage = 2580;
    struct Case {
        std::int32_t first, last, page, S, n;
    };
    const Case cases[] = {
        {1, 2581, 0, 1, 2580},      {1, 2581, 1, 2581, 1},  // the one sample left over gets its own page
        {1, 2581, 2, 0, 0},         {200, 500, 0, 200, 301},  // a selection's part of the block
        {1, 5160, 1, 2581, 2580},
    };
    for (const Case& c : cases) {
        const PageSpan span = PageSpanOf(layout, c.first, c.last, c.page);
        EXPECT_EQ(span.S, c.S) << c.first << ".." << c.last << " page " << c.page;
        EXPECT_EQ(span.n, c.n) << c.first << ".." << c.last << " page " << c.page;
        if (c.n > 0) {
            EXPECT_EQ(span.E, c.S + c.n - 1);
        }
    }
}

// Captions pick kV, V or mV from the volts per division: 200 gives "0.2 kV" and 0.05 gives "50
// mV".
TEST_F(PrintLayoutTest, ScaleAndTimeTexts) {
    struct Caption {
        float voltsPerDiv;
        const char* caption;
    };
    for (const Caption& c : {Caption{5000, "5 kV"}, Caption{200, "0.2 kV"}, Caption{2, "2 V"}, Caption{0.5f, "0.5 V"},
                             Caption{0.1f, "0.1 V"}, Caption{0.05f, "50 mV"}}) {
        EXPECT_EQ(ScaleCaption(c.voltsPerDiv), QLatin1String(c.caption)) << c.voltsPerDiv;
    }
    struct Value {
        float voltsPerDiv;
        double value;
        const char* text;
    };
    // Values are printed in the caption's unit, so at 0.05 V per division 0.1 V reads "100", and
    // at 200 V per division 400 V reads "0.4". A value too small to show prints "0".
    for (const Value& v : {Value{0.5f, 1.0, "1.0"}, Value{0.5f, -0.5, "-0.5"}, Value{0.5f, 0.0000005, "0"},
                           Value{0.05f, 0.1, "100"}, Value{200, 400, "0.4"}, Value{2, -4, "-4"}}) {
        EXPECT_EQ(ScaleValueText(v.voltsPerDiv, v.value), QLatin1String(v.text)) << v.voltsPerDiv << " " << v.value;
    }
    struct Time {
        double seconds;
        const char* format;
        const char* text;
    };
    // Negative values that round to zero print without a sign. With "h:mm:ss" the hours stay under
    // a day, so 90000 s, which is 25 hours, prints "1:00:00".
    for (const Time& t : {Time{0, "#0.0##", "0.0"}, Time{0.1, "#0.0##", "0.1"}, Time{0.125, "#0.0#", "0.12"},
                          Time{-0.0001, "#0.0#", "0.0"}, Time{3, "#0", "3"}, Time{3725, "h:mm:ss", "1:02:05"},
                          Time{90000, "h:mm:ss", "1:00:00"}}) {
        EXPECT_EQ(TimeText(t.seconds, QLatin1String(t.format)), QLatin1String(t.text)) << t.seconds;
    }
}

}  // namespace
