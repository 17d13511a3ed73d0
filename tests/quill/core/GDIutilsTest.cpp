/*
 * Tests for the drawing helpers: scale steps, the point template, tick marks, the dotted grid
 * bitmap, channel colours and their arrow markers, cursors and graph cursor marks, system
 * pictures, and the release of shared surfaces. Each test first calls the Init function it needs.
 * The fixture then calls FreeGDI, so surfaces and pictures built by one test are not carried into
 * the next.
 */
#include "GDIutils.h"

#include "OEMBitmaps.h"
#include "ProgramSettings.h"
#include "mSysInfo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class GDIutilsTest : public ::testing::Test {
protected:
    // FreeGDI runs after every test, so each test begins from released state; the last test shows
    // that released surfaces read back as the 1-pixel default.
    void TearDown() override { FreeGDI(); }
};

}  // namespace

TEST_F(GDIutilsTest, ScaleStepsAndPointTemplate) {
    InitGDI();
    const std::array<std::int32_t, 19> expected = {1000000, 500000, 200000, 100000, 50000, 20000, 10000,
                                                   5000,    2000,   1000,   500,    200,   100,   50,
                                                   20,      10,     5,      2,      1};
    EXPECT_EQ(ScaleSteps, expected);
    // Entry 0 sits at x = -1 and entry i at x = i - 1, so the last entry, 16384, lands at 16383;
    // only these three entries are checked, each with y 0.
    ASSERT_EQ(PointTemplate.size(), 16385u);
    EXPECT_EQ(PointTemplate[0], QPoint(-1, 0));
    EXPECT_EQ(PointTemplate[1], QPoint(0, 0));
    EXPECT_EQ(PointTemplate[16384], QPoint(16383, 0));
}

TEST_F(GDIutilsTest, TickMarksEveryTwentyPixelsLongEveryFifthAndEverySecond) {
    // There is a tick every 20 pixels: 0, 20, ..., 1020 gives 52 ticks across 1024, and 0 through
    // 760 gives 39 down 768. Each tick takes three points, so X holds 3 × 52 = 156 points and Y
    // holds 117. The first and third points of a tick lie on the axis, and the second is its tip.
    InitTickMarks(QSize(1024, 768));
    ASSERT_EQ(TickMarksX.size(), 156u);  // n = 51
    EXPECT_EQ(TickMarksX[0], QPoint(0, -1));
    EXPECT_EQ(TickMarksX[1], QPoint(0, 7));
    // Tick 50 (x 1000) is a multiple of five and reaches 7, while tick 51 (x 1020) is odd and
    // reaches only 3. On Y, tick 0 reaches -8 and tick 1 reaches -4.
    EXPECT_EQ(TickMarksX[3 * 50 + 1], QPoint(1000, 7));
    EXPECT_EQ(TickMarksX[3 * 51 + 1], QPoint(1020, 3));
    EXPECT_EQ(TickMarksX[155], QPoint(1020, -1));
    ASSERT_EQ(TickMarksY.size(), 3u * (768 / 20 + 1));
    EXPECT_EQ(TickMarksY[1], QPoint(-8, 0));
    EXPECT_EQ(TickMarksY[4], QPoint(-4, 20));
    EXPECT_EQ(TickMarksY[5], QPoint(0, 20));
}

TEST_F(GDIutilsTest, GridDotsDenserEveryHundredColumnsAndFortyRows) {
    // Columns at multiples of 100 carry a dot on every 2nd row, and other multiples of 20 on every
    // 4th. Rows at multiples of 40 carry a dot on every 2nd column, and other multiples of 20 on
    // every 4th. For example, (140, 2) is white because 140 is not a hundred and row 2 is not a
    // multiple of 4.
    InitGridBitmap(QSize(240, 100));
    cDC& grid = GridBitmap();
    EXPECT_EQ(grid.Width(), 240);
    EXPECT_EQ(grid.Height(), 100);
    EXPECT_EQ(grid.BitsPerPixel(), 1);
    const QImage& bits = grid.hBitmap();
    struct Dot {
        int x, y;
        int bit;  // 0 black dot, 1 white
    };
    const Dot dots[] = {
        {0, 0, 0},   {0, 2, 0},   {1, 1, 1},    // x = 0: every 2nd row
        {20, 4, 0},  {20, 2, 1},  {20, 6, 1},   // x = 20: every 4th row
        {100, 2, 0}, {200, 98, 0}, {140, 2, 1},
        {4, 20, 0},  {2, 20, 1},                // y = 20: every 4th column
        {2, 40, 0},  {2, 80, 0},  {2, 60, 1},   // y = 40, 80: every 2nd
        {7, 7, 1},   {21, 21, 1},
    };
    for (const Dot& d : dots) EXPECT_EQ(bits.pixelIndex(d.x, d.y), d.bit) << d.x << "," << d.y;
    // The colour table maps the bits: dots take the first colour, the rest the second.
    EXPECT_EQ(bits.colorTable(), (QList<QRgb>{0xFF000000u, 0xFFFFFFFFu}));
}

TEST_F(GDIutilsTest, ColoursAndMarkersInEveryChannelColour) {
    InitGDI();
    EXPECT_EQ(ChannelColors[0], RGBColor(255, 0, 0));
    EXPECT_EQ(ChannelColors[6], RGBColor(128, 128, 0));
    EXPECT_EQ(ChannelColors[11], RGBColor(0, 255, 255));
    EXPECT_EQ(GreyColor, RGBColor(192, 192, 192));
    // FaceColor is the system button colour; the TranslateColor test below maps this code to the
    // palette's Button role.
    EXPECT_EQ(FaceColor, cDC::TranslateColor(static_cast<std::int32_t>(0x8000000Fu)));

    for (const QPixmap& arrow : ArrowPictures.get()) EXPECT_FALSE(arrow.isNull());
    EXPECT_FALSE(GripPicture->isNull());

    // c is the arrow's middle pixel: half the scroll bar extent minus one, rounded to nearest. An
    // extent of 17 gives 7.5, which rounds to 8; an extent of 16 gives 7.
    const int c = static_cast<int>(std::nearbyint(ScrollBarExtent() / 2.0 - 1));
    const QImage plain = ArrowPictures[ArrowRight].toImage();
    for (int set = 0; set < 2; ++set) {
        for (int i = 0; i < 12; ++i) {
            const QImage marker = ChannelMarkers[set][i].toImage();
            ASSERT_EQ(marker.size(), plain.size());
            EXPECT_EQ(RGBFromColor(marker.pixelColor(c, c)), ChannelColors[i]) << set << " " << i;
            // Marker set 0 matches the plain right arrow at its corner and set 1 the pushed one,
            // so each marker is its arrow with a dot of the channel's colour at the middle.
            EXPECT_EQ(marker.pixel(0, 0), ArrowPictures[set == 0 ? ArrowRight : ArrowRightPushed].toImage().pixel(0, 0));
        }
    }
}

TEST_F(GDIutilsTest, CursorsAndGraphCursorMarks) {
    ProgramSettings.Cursor = 0;
    InitCursors();
    EXPECT_EQ(HandCursor->hotSpot(), QPoint(15, 15));
    EXPECT_EQ(ZoomInCursor->hotSpot(), QPoint(16, 16));
    EXPECT_EQ(ZoomOutCursor->hotSpot(), QPoint(16, 16));
    EXPECT_EQ(HandCursor->bitmap().size(), QSize(32, 32));

    struct Case {
        std::int32_t setting;
        std::int32_t style;
    };
    // SetGraphCursor writes the setting back as a style from 0 to 3. Every case equals its
    // absolute value modulo 4, for example -5 gives 5 and then 1, and 6 gives 2.
    for (const Case c : {Case{-5, 1}, Case{6, 2}, Case{3, 3}, Case{-8, 0}}) {
        ProgramSettings.Cursor = c.setting;
        SetGraphCursor();
        EXPECT_EQ(ProgramSettings.Cursor, c.style) << c.setting;
        EXPECT_EQ(CursorMark->size(), QSize(11, 11));
    }

    // White where the shape is.
    struct Pixel {
        int style, x, y;
        bool white;
    };
    const Pixel pixels[] = {
        {0, 0, 0, true},  {0, 10, 0, true}, {0, 5, 5, true}, {0, 5, 0, false},
        {1, 5, 0, true},  {1, 0, 5, true},  {1, 5, 5, true}, {1, 0, 0, false},
        {2, 5, 0, true},  {2, 5, 4, false}, {2, 5, 5, false},
        {3, 3, 3, true},  {3, 7, 5, true},  {3, 5, 5, false}, {3, 2, 2, false},
    };
    for (const Pixel& p : pixels) {
        // Cursor mark style s is program bitmap 1000 + s; 1004, one past style 3, gives a null
        // image.
        const QImage mark = LoadProgramBitmap(1000 + p.style);
        EXPECT_EQ(mark.pixel(p.x, p.y) == 0xFFFFFFFFu, p.white) << p.style << " " << p.x << "," << p.y;
    }
    EXPECT_TRUE(LoadProgramBitmap(1004).isNull());
}

TEST_F(GDIutilsTest, UnknownSystemBitmapGivesNoPicture) {
    // An unknown system bitmap number gives a null picture rather than a failure.
    EXPECT_TRUE(LoadOEMPicture(1).isNull());
    EXPECT_FALSE(LoadOEMPicture(OBM_BTSIZE).isNull());
}

TEST_F(GDIutilsTest, FreedSurfacesComeBackEmpty) {
    InitGridBitmap(QSize(100, 60));
    WorkDC().CreateBitmapColor(30, 30);
    FreeGDI();
    // After FreeGDI, both the grid and the work surface are back to the 1-pixel width of a new
    // cDC.
    EXPECT_EQ(GridBitmap().Width(), 1);
    EXPECT_EQ(WorkDC().Width(), 1);
}
