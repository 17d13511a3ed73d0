// The time strip's labels: their form by pixels per second, their places
// relative to each block, and the strip's picture.
#include "ChartView.h"
#include "Document.h"
#include "GDIutils.h"
#include "TimeAxis.h"

#include <QImage>
#include <QLocale>

#include <gtest/gtest.h>

TEST(TimeAxisLabels, FormByPixelsPerSecond) {
    QLocale::setDefault(QLocale::c());
    struct Case {
        std::int32_t n;
        float rate;
        std::int32_t spp;
        const char* text;
    } cases[] = {
        {100, 10, 1, "0:00:10"},        // r = 10: clock time
        {100, 1000, 1, "0.1"},          // r = 1000: one decimal
        {200, 1000, 1, "0.2"},
        {200, 5000, 2, "0.04"},         // r = 2500: up to three decimals
        {2000, 5000, 2, "0.4"},
        {12345, 20000, 1, "0.617"},
        {150, 1000, 10, "0"},            // r = 100 is not above 100: whole seconds
        {20000, 2000, 20, "10"},         // r = 100: whole seconds
        {900000, 10, 1, "1:00:00"},      // 25 hours: the day is dropped
        {863990, 10, 1, "23:59:59"},     // just short of a day
        {864000, 10, 1, "0:00:00"},      // a whole day
        {8640000 + 36610, 10, 1, "1:01:01"},  // ten days and more
        {35, 10, 2, "0:00:04"},          // 3.5 s to the nearest second, halves to even
        {45, 10, 2, "0:00:04"},          // 4.5 s
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeAxis::LabelText(c.n, c.rate, c.spp), QString::fromLatin1(c.text)) << c.n << " at " << c.rate;
    }
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(TimeAxis::LabelText(200, 5000, 2), QStringLiteral("0,04"));
    QLocale::setDefault(QLocale::c());
}

TEST(TimeAxisLabels, PlacesRelativeToEachBlock) {
    QLocale::setDefault(QLocale::c());
    InitScaleSteps();
    InitDocumentDefaults();
    for (std::int32_t samples : {10000, 400}) {
        BlockRec block;
        block.Rate = 1000;
        block.Samples = samples;
        Document.Blocks.push_back(block);
        BlockCache cache;
        cache.Samples = samples;
        cache.Rate = 1000;
        Document.Caches.push_back(cache);
    }
    Document.Header.BlockCount = 2;
    ChartView view;
    view.GraphWidth = 500;
    view.UpdateTimeScroll(false);
    // The first block's column 250 at window x 0: its step is 50 pixels left of the window.
    view.ScrollTo(750);
    view.ComputeViewWindow(0, 500);
    std::vector<TimeAxis::Label> labels = TimeAxis::Labels(view);
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels[0].X, -50);
    EXPECT_EQ(labels[0].Text, QStringLiteral("0.2"));
    EXPECT_FALSE(labels[0].Block);
    EXPECT_EQ(labels[1].X, 50);
    EXPECT_EQ(labels[1].Text, QStringLiteral("0.3"));

    // The second block starting at window x 40: its number, then labels at 140, 240, ...
    view.ScrollTo(10460);                   // window shows chart 9960..10459
    view.ComputeViewWindow(0, 500);
    labels = TimeAxis::Labels(view);
    std::vector<std::pair<int, QString>> second;
    bool afterBlock = false;
    for (const TimeAxis::Label& label : labels) {
        if (label.Block) afterBlock = true;
        if (afterBlock) second.emplace_back(label.X, label.Text);
    }
    ASSERT_EQ(second.size(), 5u);
    EXPECT_EQ(second[0], std::make_pair(40, QStringLiteral(" 2 ")));
    EXPECT_EQ(second[1], std::make_pair(140, QStringLiteral("0.1")));
    EXPECT_EQ(second[4], std::make_pair(440, QStringLiteral("0.4")));

    // The picture: white with the ticks along the top.
    InitTickMarks(QSize(2000, 1000));
    QImage strip(500, 30, QImage::Format_RGB32);
    TimeAxis::DrawTimeAxis(strip, view, QFont());
    EXPECT_EQ(strip.pixel(40, 0), qRgb(0, 0, 0));    // the block's start: a long tick
    EXPECT_EQ(strip.pixel(40, 6), qRgb(0, 0, 0));
    EXPECT_EQ(strip.pixel(60, 2), qRgb(0, 0, 0));    // a short tick
    EXPECT_EQ(strip.pixel(60, 5), qRgb(255, 255, 255));
    EXPECT_EQ(strip.pixel(50, 3), qRgb(255, 255, 255));
}

// A label whose tick has scrolled just past the strip's left edge would show
// only its right end ("4" of "14"): it is left out, while the next one stays.
TEST(TimeAxisLabels, ALabelCutAtTheLeftEdgeIsLeftOut) {
    QLocale::setDefault(QLocale::c());
    InitScaleSteps();
    InitDocumentDefaults();
    InitTickMarks(QSize(2000, 1000));
    BlockRec block;
    block.Rate = 10;
    block.Samples = 100000;
    Document.Blocks = {block};
    BlockCache cache;
    cache.Samples = block.Samples;
    cache.Rate = block.Rate;
    Document.Caches = {cache};
    Document.Header.BlockCount = 1;
    ChartView view;
    view.GraphWidth = 500;
    view.UpdateTimeScroll(false);
    QFont font;
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    for (int left : {3, 10}) {
        // Column 1400 + left at window x 0: the label of column 1400 starts `left` pixels outside.
        view.ScrollTo(1400 + left + 500);
        view.ComputeViewWindow(0, 500);
        const std::vector<TimeAxis::Label> labels = TimeAxis::Labels(view);
        ASSERT_FALSE(labels.empty());
        ASSERT_EQ(labels[0].X, -left);
        ASSERT_GT(metrics.horizontalAdvance(labels[0].Text), left + 2) << labels[0].Text.toStdString();
        QImage strip(500, 30, QImage::Format_RGB32);
        TimeAxis::DrawTimeAxis(strip, view, font);
        // No ink in the text rows (below the ticks) up to where the next label begins.
        int ink = 0;
        for (int y = 8; y < strip.height(); ++y)
            for (int x = 0; x < labels[1].X; ++x)
                if (strip.pixel(x, y) != qRgb(255, 255, 255)) ++ink;
        EXPECT_EQ(ink, 0) << left;
        // The next label is drawn.
        int next = 0;
        for (int y = 8; y < strip.height(); ++y)
            for (int x = labels[1].X; x < labels[1].X + metrics.horizontalAdvance(labels[1].Text); ++x)
                if (strip.pixel(x, y) != qRgb(255, 255, 255)) ++next;
        EXPECT_GT(next, 0) << left;
    }
}
