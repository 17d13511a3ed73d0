// Drawing resources every graph of Quill shares, built once at start-up.
#pragma once

#include "LazyGlobal.h"
#include "cDC.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QSize>

#include <array>
#include <cstdint>
#include <vector>

// The 1-2-5 table, 1000000 down to 1: millivolts per division, sampling
// rates in Hz and time-scale factors all index it.
extern std::array<std::int32_t, 19> ScaleSteps;

void InitScaleSteps();

// 16385 points, point i = (i - 1, 0): every page cache starts as a copy.
extern std::vector<QPoint> PointTemplate;
// Tick polylines, a tick every 20 pixels across the screen's width (height).
extern std::vector<QPoint> TickMarksX;
extern std::vector<QPoint> TickMarksY;

// Colours (RGB, red in the low byte); a channel record's colour number
// indexes ChannelColors.
extern std::array<std::int32_t, 12> ChannelColors;
extern std::int32_t GreyColor;
extern std::int32_t ShadowColor;
extern std::int32_t FaceColor;
extern std::int32_t LightColor;

// ArrowPictures indexes: direction x 3 + state.
enum ArrowPicture : int {
    ArrowDown = 0, ArrowDownPushed, ArrowDownInactive,
    ArrowUp, ArrowUpPushed, ArrowUpInactive,
    ArrowLeft, ArrowLeftPushed, ArrowLeftInactive,
    ArrowRight, ArrowRightPushed, ArrowRightInactive,
};
extern LazyGlobal<std::array<QPixmap, 12>> ArrowPictures;
extern LazyGlobal<QPixmap> GripPicture;
// [0] normal, [1] pushed right arrows, one per channel colour.
extern LazyGlobal<std::array<std::array<QPixmap, 12>, 2>> ChannelMarkers;

extern LazyGlobal<QCursor> HandCursor;
extern LazyGlobal<QCursor> ZoomInCursor;
extern LazyGlobal<QCursor> ZoomOutCursor;
// 11 x 11 monochrome mark of the graph-cursor style: white where the shape
// is, black elsewhere (drawn by inversion).
extern LazyGlobal<QPixmap> CursorMark;

// Monochrome screen-sized dotted grid, and the scratch surface of the modal
// windows; both made on first use.
cDC& GridBitmap();
cDC& WorkDC();

void InitGDI();
// Releases GridBitmap and WorkDC, and with them the pictures and cursors,
// which must go before the application object does.
void FreeGDI();
void InitPointTemplate();
void InitTickMarks();
void InitTickMarks(const QSize& screen);
void InitColors();
void InitArrowPictures();
void InitCursors();
void InitGridBitmap();
void InitGridBitmap(const QSize& screen);
// Brings the Cursor setting into 0..3 and loads its mark.
void SetGraphCursor();

QPixmap LoadOEMPicture(std::int32_t id);
QPixmap CreateBitmapPicture(const QImage& bitmap);

// The program's own pictures: cursors 101 (open hand), 102 (zoom in), 103
// (zoom out) and the graph-cursor marks 1000..1003 (Format_Mono, colour
// table {black, white}); the arrow cursor or a null image for any other number.
QCursor LoadProgramCursor(int id);
QImage LoadProgramBitmap(int id);

// The screen's size in pixels.
QSize ScreenPixels();
