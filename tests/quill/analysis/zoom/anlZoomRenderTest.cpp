// The zoom view's scale and time strips leave out a number the strip would
// cut at its edge, and draw the others whole.
#include "GDIutils.h"
#include "anlZoomRender.h"
#include "anlZoomScale.h"

#include <QFont>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Columns [left, right) of rows [top, bottom) hold a dark pixel.
bool Inked(const QImage& image, int left, int right, int top, int bottom) {
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
        for (int x = std::max(left, 0); x < std::min(right, image.width()); ++x)
            if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
}

TEST(anlZoomRenderTest, NumbersTheStripWouldCutAreLeftOut) {
    InitTickMarks(QSize(1280, 800));
    const QFont font;
    const QFontMetrics metrics(font);

    QImage strip(300, 30, QImage::Format_RGB32);
    ZoomTimeAxis axis;
    axis.Labels = {{10, QStringLiteral("0.02")}, {300 - metrics.horizontalAdvance(QStringLiteral("0.1")) / 2, QStringLiteral("0.1")}};
    DrawZoomTimeAxis(strip, axis, font);
    EXPECT_TRUE(Inked(strip, 10, 60, 9, 30));     // whole: drawn
    EXPECT_FALSE(Inked(strip, 250, 300, 9, 30));  // would be cut at the right: left out

    QImage box(60, 200, QImage::Format_RGB32);
    ZoomScaleRows scale;
    scale.Rows = {{0, QStringLiteral("0.8"), false}, {100, QStringLiteral("0"), true}, {199, QStringLiteral("-0.8"), false}};
    DrawZoomScale(box, scale, font);
    EXPECT_TRUE(Inked(box, 0, 50, 90, 110));
    EXPECT_FALSE(Inked(box, 0, 50, 0, 8));      // cut at the top
    EXPECT_FALSE(Inked(box, 0, 50, 192, 200));  // cut at the bottom
}

}  // namespace
