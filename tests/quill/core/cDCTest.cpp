/*
 * Tests for cDC, a drawing surface that pairs an image with a painter, a pen and a brush. A new
 * surface is a 1 × 1 monochrome bitmap. CreateBitmapMono and CreateBitmapColor replace it with a
 * bitmap cleared to white, and the pen, brush and painter state stay in force across that
 * replacement. Draw modes act as bitwise raster operations on the pixels. Mask, Clone, Invert,
 * Cls, Picture and SethDC transform or move the bitmap, and TranslateColor resolves system colour
 * codes.
 */
#include "cDC.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr std::int32_t kRed = RGBColor(255, 0, 0);

// This reads a pixel and packs it in the same form RGBColor uses, so results compare directly with
// RGBColor values.
std::int32_t PixelAt(cDC& dc, int x, int y) {
    return RGBFromColor(QColor::fromRgb(dc.hBitmap().pixel(x, y)));
}

// Converting to RGB32 first lets monochrome and colour images compare against one 32-bit value;
// 0xFFFFFFFF is opaque white.
bool AllPixels(const QImage& image, QRgb value) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (rgb.pixel(x, y) != value) return false;
    return true;
}

// A colour surface of w x h pixels all of one colour.
void Paint(cDC& dc, int w, int h, std::int32_t color) {
    dc.CreateBitmapColor(w, h);
    dc.hDC()->fillRect(0, 0, w, h, ColorFromRGB(color));
}

}  // namespace

TEST(cDC, NewSurfaceIsOneMonochromePixel) {
    cDC dc;
    EXPECT_EQ(dc.Width(), 1);
    EXPECT_EQ(dc.Height(), 1);
    EXPECT_EQ(dc.BitsPerPixel(), 1);
    EXPECT_EQ(dc.DrawMode(), R2_COPYPEN);
    EXPECT_EQ(dc.ForeColor(), RGBColor(0, 0, 0));
    EXPECT_EQ(dc.FillColor(), RGBColor(255, 255, 255));
    EXPECT_EQ(dc.FillStyle(), FS_SOLID);
}

// Each new bitmap starts white, even after red was painted on the old one. A zero dimension falls
// back to the 1 × 1 monochrome default.
TEST(cDC, NewBitmapsReplaceTheOldOneCleared) {
    cDC dc;
    dc.CreateBitmapMono(640, 480);
    EXPECT_EQ(dc.Width(), 640);
    EXPECT_EQ(dc.Height(), 480);
    EXPECT_EQ(dc.BitsPerPixel(), 1);
    EXPECT_EQ(dc.hBitmap().format(), QImage::Format_Mono);
    EXPECT_TRUE(AllPixels(dc.hBitmap(), 0xFFFFFFFFu));

    Paint(dc, 30, 20, kRed);
    EXPECT_EQ(dc.BitsPerPixel(), 32);
    dc.CreateBitmapColor(50, 10);
    EXPECT_EQ(dc.Width(), 50);
    EXPECT_EQ(dc.Height(), 10);
    EXPECT_TRUE(AllPixels(dc.hBitmap(), 0xFFFFFFFFu));

    // A bitmap without area is the 1 x 1 monochrome one.
    dc.CreateBitmapColor(0, 100);
    EXPECT_EQ(dc.Width(), 1);
    EXPECT_EQ(dc.BitsPerPixel(), 1);
}

// Each setter changes one attribute and keeps the rest. An unknown pen style (42) or hatch (9)
// leaves the current one in place. A system colour code is resolved when it is set.
TEST(cDC, PenAndBrushWritesKeepTheOtherAttributesAndSurviveNewBitmaps) {
    cDC dc;
    dc.SetPen(PS_DASH, 1, kRed);
    dc.SetDrawWidth(3);
    EXPECT_EQ(dc.DrawStyle(), PS_DASH);
    EXPECT_EQ(dc.DrawWidth(), 3);
    EXPECT_EQ(dc.ForeColor(), kRed);
    dc.SetDrawStyle(PS_DOT);
    EXPECT_EQ(dc.DrawWidth(), 3);
    EXPECT_EQ(dc.ForeColor(), kRed);
    dc.SetPen(42, 1, 0);  // no such style: the pen stays
    EXPECT_EQ(dc.DrawStyle(), PS_DOT);

    const std::int32_t face = static_cast<std::int32_t>(0x8000000Fu);
    dc.SetForeColor(face);
    EXPECT_EQ(dc.ForeColor(), RGBFromColor(QGuiApplication::palette().color(QPalette::Button)));

    dc.SetBrush(FS_DIAGCROSS, kRed);
    EXPECT_EQ(dc.FillStyle(), FS_DIAGCROSS);
    EXPECT_EQ(dc.hBrush().style(), Qt::DiagCrossPattern);
    dc.SetFillColor(RGBColor(0, 0, 255));
    EXPECT_EQ(dc.FillStyle(), FS_DIAGCROSS);
    dc.SetFillStyle(FS_SOLID);
    EXPECT_EQ(dc.FillColor(), RGBColor(0, 0, 255));
    dc.SetBrush(9, kRed);  // no such hatch: the brush stays
    EXPECT_EQ(dc.FillStyle(), FS_SOLID);

    // The selected objects draw on a bitmap selected later.
    dc.SetPen(PS_SOLID, 1, kRed);
    dc.CreateBitmapColor(10, 10);
    dc.hDC()->drawLine(0, 5, 9, 5);
    EXPECT_EQ(PixelAt(dc, 3, 5), kRed);
    dc.hDC()->drawRect(1, 1, 3, 3);
    EXPECT_EQ(PixelAt(dc, 2, 2), RGBColor(0, 0, 255));
}

// A hollow brush with a null pen changes nothing. A one-pixel line from 0 to 5 covers x 0 through
// 4 and leaves x 5 white.
TEST(cDC, HollowBrushPaintsNothingAndThinLinesLeaveOutTheirEnd) {
    cDC dc;
    dc.CreateBitmapColor(10, 10);
    dc.SetBrush(FS_HOLLOW, kRed);
    dc.SetPen(PS_NULL, 1, 0);
    dc.hDC()->drawRect(0, 0, 9, 9);
    EXPECT_TRUE(AllPixels(dc.hBitmap(), 0xFFFFFFFFu));
    dc.SetPen(PS_SOLID, 1, 0);
    dc.hDC()->drawLine(0, 0, 5, 0);
    EXPECT_EQ(PixelAt(dc, 4, 0), 0);
    EXPECT_EQ(PixelAt(dc, 5, 0), RGBColor(255, 255, 255));
}

// d is the painted destination, p is the pen, and m keeps the 24 colour bits. expected is indexed
// by mode, from R2_BLACK at 1 to R2_WHITE at 16. For R2_MASKPEN, 0x3C0FF0 & 0xA5C35A gives
// 0x240350.
TEST(cDC, RasterOperationsOnPixels) {
    const std::uint32_t d = 0xA5C35A;  // destination and pen, as 24-bit RGB values
    const std::uint32_t p = 0x3C0FF0;
    const std::uint32_t m = 0xFFFFFF;
    const std::function<std::uint32_t()> expected[17] = {
        nullptr,
        [] { return 0u; },                     // R2_BLACK
        [&] { return ~(p | d) & m; },          // R2_NOTMERGEPEN
        [&] { return ~p & d & m; },            // R2_MASKNOTPEN
        [&] { return ~p & m; },                // R2_NOTCOPYPEN
        [&] { return p & ~d & m; },            // R2_MASKPENNOT
        [&] { return ~d & m; },                // R2_NOT
        [&] { return (p ^ d) & m; },           // R2_XORPEN
        [&] { return ~(p & d) & m; },          // R2_NOTMASKPEN
        [&] { return p & d; },                 // R2_MASKPEN
        [&] { return ~(p ^ d) & m; },          // R2_NOTXORPEN
        [&] { return d; },                     // R2_NOP
        [&] { return (~p | d) & m; },          // R2_MERGENOTPEN
        [&] { return p; },                     // R2_COPYPEN
        [&] { return (p | ~d) & m; },          // R2_MERGEPENNOT
        [&] { return p | d; },                 // R2_MERGEPEN
        [] { return m; },                      // R2_WHITE
    };
    for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
        cDC dc;
        Paint(dc, 8, 3, static_cast<std::int32_t>(d));
        dc.SetPen(PS_SOLID, 1, static_cast<std::int32_t>(p));
        dc.SetDrawMode(mode);
        EXPECT_EQ(dc.DrawMode(), mode);
        dc.hDC()->drawLine(0, 1, 8, 1);
        EXPECT_EQ(static_cast<std::uint32_t>(PixelAt(dc, 3, 1)), expected[mode]()) << "mode " << mode;
        // Row 0 lies off the line and must keep the destination colour in every mode.
        EXPECT_EQ(static_cast<std::uint32_t>(PixelAt(dc, 3, 0)), d) << "mode " << mode;
    }
}

// R2_MASKPEN ANDs the brush into the fill: 0xF0 & 0x3C = 0x30, 0xCC & 0xAA = 0x88 and 0x0F & 0xFF
// = 0x0F. A second R2_NOTXORPEN pass gives ~(p ^ ~(p ^ d)) = d, which restores the original.
TEST(cDC, MaskPenAndsColoursAndNotXorTwiceRestores) {
    cDC dc;
    Paint(dc, 6, 6, RGBColor(0xF0, 0xCC, 0x0F));
    dc.SetDrawMode(R2_MASKPEN);
    dc.SetBrush(FS_SOLID, RGBColor(0x3C, 0xAA, 0xFF));
    dc.SetPen(PS_NULL, 0, 0);
    dc.hDC()->drawRect(0, 0, 6, 6);
    EXPECT_EQ(PixelAt(dc, 2, 2), RGBColor(0x30, 0x88, 0x0F));

    Paint(dc, 6, 6, RGBColor(12, 200, 77));
    dc.SetDrawMode(R2_NOTXORPEN);
    dc.SetPen(PS_SOLID, 1, RGBColor(99, 1, 250));
    dc.hDC()->drawLine(0, 3, 6, 3);
    EXPECT_NE(PixelAt(dc, 2, 3), RGBColor(12, 200, 77));
    dc.hDC()->drawLine(0, 3, 6, 3);
    EXPECT_EQ(PixelAt(dc, 2, 3), RGBColor(12, 200, 77));
}

// Dark red becomes black (index 0) and a light yellow becomes white (index 1). Row 2 is never
// drawn on and stays white.
TEST(cDC, MonochromeSurfaceDrawsTheNearerOfBlackAndWhite) {
    cDC dc;
    dc.CreateBitmapMono(4, 4);
    dc.SetPen(PS_SOLID, 1, RGBColor(200, 0, 0));
    dc.hDC()->drawLine(0, 0, 4, 0);
    dc.SetPen(PS_SOLID, 1, RGBColor(250, 250, 200));
    dc.hDC()->drawLine(0, 1, 4, 1);
    const QImage& bits = dc.hBitmap();
    EXPECT_EQ(bits.format(), QImage::Format_Mono);
    EXPECT_EQ(bits.pixelIndex(1, 0), 0);
    EXPECT_EQ(bits.pixelIndex(1, 1), 1);
    EXPECT_EQ(bits.pixelIndex(1, 2), 1);
}

// Mask makes the surface monochrome: pixels equal to the given colour become white (index 1) and
// all others black. PictureSize(0, 100) gives the surface's own 5 × 4, while 10 × 2 is taken as
// given.
TEST(cDC, MaskCloneInvertAndPictures) {
    cDC dc;
    Paint(dc, 5, 4, kRed);
    dc.Mask(kRed);
    EXPECT_EQ(dc.BitsPerPixel(), 1);
    EXPECT_EQ(dc.Width(), 5);
    EXPECT_TRUE(AllPixels(dc.hBitmap(), 0xFFFFFFFFu));

    Paint(dc, 5, 4, kRed);
    dc.hDC()->fillRect(0, 0, 1, 1, Qt::blue);
    dc.Mask(kRed);
    EXPECT_EQ(dc.hBitmap().pixelIndex(0, 0), 0);
    EXPECT_EQ(dc.hBitmap().pixelIndex(1, 0), 1);

    // A monochrome source gives a colour copy with the same pixels.
    const std::unique_ptr<cDC> copy = dc.Clone();
    EXPECT_EQ(copy->BitsPerPixel(), 32);
    EXPECT_EQ(PixelAt(*copy, 0, 0), 0);
    EXPECT_EQ(PixelAt(*copy, 1, 0), RGBColor(255, 255, 255));
    copy->Invert();
    EXPECT_EQ(PixelAt(*copy, 0, 0), RGBColor(255, 255, 255));
    copy->Cls();
    EXPECT_TRUE(AllPixels(copy->hBitmap(), 0xFFFFFFFFu));

    EXPECT_EQ(dc.PictureSize(0, 100).size(), QSize(5, 4));
    EXPECT_EQ(dc.PictureSize(10, 2).size(), QSize(10, 2));
    const QPixmap picture = dc.Picture();
    dc.Invert();  // the picture owns its own copy
    EXPECT_EQ(picture.toImage().pixel(1, 0), 0xFFFFFFFFu);
}

// The translation set on the painter carries over to the new bitmap, so a fill at (0, 0) lands at
// (3, 4).
TEST(cDC, CallerPainterStateSurvivesANewBitmap) {
    cDC dc;
    dc.CreateBitmapColor(10, 10);
    dc.hDC()->translate(3, 4);
    dc.CreateBitmapColor(10, 10);
    dc.hDC()->fillRect(0, 0, 1, 1, Qt::black);
    EXPECT_EQ(PixelAt(dc, 3, 4), 0);
    EXPECT_EQ(PixelAt(dc, 0, 0), RGBColor(255, 255, 255));
}

// SethDC moves b's bitmap and pen to a and leaves b as a new 1-pixel surface with a solid pen.
TEST(cDC, AdoptingAnotherSurfaceTakesItsBitmapAndObjects) {
    cDC a, b;
    Paint(b, 7, 3, kRed);
    b.SetPen(PS_DOT, 1, RGBColor(1, 2, 3));
    a.SethDC(b);
    EXPECT_EQ(a.Width(), 7);
    EXPECT_EQ(PixelAt(a, 1, 1), kRed);
    EXPECT_EQ(a.DrawStyle(), PS_DOT);
    EXPECT_EQ(b.Width(), 1);
    EXPECT_EQ(b.DrawStyle(), PS_SOLID);
}

// Plain RGB values pass through unchanged. Codes 0x80000000 plus an index map to palette roles:
// 0x0F to Button, 0x05 to Base and 0x12 to ButtonText. An unknown index, or any other high byte,
// returns the code unchanged.
TEST(cDC, TranslateColor) {
    const QPalette palette = QGuiApplication::palette();
    struct Case {
        std::uint32_t color;
        std::int32_t expected;
    };
    const Case cases[] = {
        {0x00123456u, 0x00123456},
        {0x8000000Fu, RGBFromColor(palette.color(QPalette::Button))},
        {0x80000005u, RGBFromColor(palette.color(QPalette::Base))},
        {0x80000012u, RGBFromColor(palette.color(QPalette::ButtonText))},
        {0x800000FFu, static_cast<std::int32_t>(0x800000FFu)},  // no such system colour
        {0x81000000u, static_cast<std::int32_t>(0x81000000u)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cDC::TranslateColor(static_cast<std::int32_t>(c.color)), c.expected) << std::hex << c.color;
}
