/*
 * Builds the drawing resources the graphs share through InitGDI, and frees the Qt-backed ones
 * through FreeGDI. The plain tables (scale steps, point template, tick polylines and colours) are
 * filled directly. Pictures and cursors live in LazyGlobal wrappers, and the grid and work
 * surfaces are cDC objects made on first use. The channel markers are arrow bitmaps recoloured by
 * flood fill, the cursors and marks are drawn here, and the tick spacing matches the grid's dot
 * lines.
 */
#include "GDIutils.h"

#include "OEMBitmaps.h"
#include "ProgramSettings.h"
#include "mSysInfo.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>
#include <cstdlib>
#include <memory>

std::array<std::int32_t, 19> ScaleSteps{};

void InitScaleSteps() {
    static constexpr double kFactors[3] = {1.0, 0.5, 0.2};
    for (int i = 0; i <= 5; ++i) {
        for (int k = 0; k < 3; ++k) {
            // Entry 3i+k is 10^(6-i) times 1, 0.5 or 0.2, so i=0 gives 1000000, 500000, 200000 and
            // i=5 gives 10, 5, 2. lround takes the nearest integer, so a double product landing a
            // hair off an integer is not truncated.
            ScaleSteps[3 * i + k] = static_cast<std::int32_t>(std::lround(std::pow(10.0, 6 - i) * kFactors[k]));
        }
    }
    ScaleSteps[18] = 1;
}

std::vector<QPoint> PointTemplate;
std::vector<QPoint> TickMarksX;
std::vector<QPoint> TickMarksY;
std::array<std::int32_t, 12> ChannelColors{};
std::int32_t GreyColor = 0;
std::int32_t ShadowColor = 0;
std::int32_t FaceColor = 0;
std::int32_t LightColor = 0;
LazyGlobal<std::array<QPixmap, 12>> ArrowPictures;
LazyGlobal<QPixmap> GripPicture;
LazyGlobal<std::array<std::array<QPixmap, 12>, 2>> ChannelMarkers;
LazyGlobal<QCursor> HandCursor;
LazyGlobal<QCursor> ZoomInCursor;
LazyGlobal<QCursor> ZoomOutCursor;
LazyGlobal<QPixmap> CursorMark;

namespace {

std::unique_ptr<cDC> gridBitmap;
std::unique_ptr<cDC> workDC;

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;

// Replaces the 4-connected region of the seed's colour with the fill colour.
void FloodFill(QImage& image, QPoint seed, QRgb fill) {
    if (!image.rect().contains(seed)) return;
    const QRgb surface = image.pixel(seed);
    // Without this return a painted pixel would still match the surface colour, so its neighbours
    // would be pushed again and again.
    if (surface == fill) return;
    // An explicit stack keeps a large region off the call stack. Neighbours are pushed unchecked
    // and tested when they are popped.
    std::vector<QPoint> stack{seed};
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        if (!image.rect().contains(p) || image.pixel(p) != surface) continue;
        image.setPixel(p, fill);
        stack.push_back({p.x() + 1, p.y()});
        stack.push_back({p.x() - 1, p.y()});
        stack.push_back({p.x(), p.y() + 1});
        stack.push_back({p.x(), p.y() - 1});
    }
}

// A 32 x 32 two-colour cursor from a drawing on a transparent image: black
// pixels stay black, other painted ones white, unpainted ones transparent.
QCursor CursorFromDrawing(const QImage& drawing, int hotX, int hotY) {
    QImage bits(32, 32, QImage::Format_MonoLSB);
    QImage mask(32, 32, QImage::Format_MonoLSB);
    bits.setColorTable({kWhite, kBlack});
    mask.setColorTable({kWhite, kBlack});
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb p = drawing.pixel(x, y);
            // Alpha above 127 counts as painted and grey below 128 as black, so partly covered
            // pixels fall to one side or the other.
            const bool opaque = qAlpha(p) > 127;
            bits.setPixel(x, y, opaque && qGray(p) < 128 ? 1 : 0);
            mask.setPixel(x, y, opaque ? 1 : 0);
        }
    }
    return QCursor(QBitmap::fromImage(bits), QBitmap::fromImage(mask), hotX, hotY);
}

QImage CursorCanvas() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QCursor OpenHand() {
    // The hand's area: palm, four fingers (the middle ones longest) and the
    // thumb; a black outline round a white inside, the fingers parted by
    // black lines.
    QImage shape(32, 32, QImage::Format_Mono);
    shape.setColorTable({kBlack, kWhite});
    shape.fill(0);
    auto fill = [&shape](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) shape.setPixel(x, y, 1);
    };
    fill(8, 14, 24, 27);
    fill(10, 27, 22, 29);
    static constexpr int kFingerTop[4] = {7, 4, 4, 6};
    // Finger f spans columns 8+4f to 12+4f, so neighbouring fingers share a column. With tops 7,
    // 4, 4, 6 the middle two reach highest.
    for (int f = 0; f < 4; ++f) fill(8 + 4 * f, kFingerTop[f], 8 + 4 * f + 4, 14);
    fill(3, 15, 8, 19);
    fill(5, 19, 8, 22);
    QImage image = CursorCanvas();
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (!shape.pixelIndex(x, y)) continue;
            // The border tests come first, so the neighbour lookups never leave the image. Any
            // inside pixel with an outside 4-neighbour becomes outline.
            const bool edge = x == 0 || y == 0 || x == 31 || y == 31 || !shape.pixelIndex(x - 1, y) ||
                              !shape.pixelIndex(x + 1, y) || !shape.pixelIndex(x, y - 1) ||
                              !shape.pixelIndex(x, y + 1);
            image.setPixel(x, y, edge ? kBlack : kWhite);
        }
    }
    // The shared columns 12, 16 and 20 are blackened from one row below that finger's top down to
    // row 13, just above the palm.
    for (int f = 1; f < 4; ++f)
        for (int y = kFingerTop[f] + 1; y <= 13; ++y) image.setPixel(8 + 4 * f, y, kBlack);
    return CursorFromDrawing(image, 15, 15);
}

QCursor Magnifier(bool plus) {
    QImage image = CursorCanvas();
    QPainter p(&image);
    // Without antialiasing every pixel is either fully painted or untouched, so the thresholds in
    // CursorFromDrawing see clean edges.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(22, 22, 29, 29);  // handle
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QPoint(16, 16), 8, 8);  // lens, centred on the hot spot
    // Both cursors get the horizontal bar; only zoom in adds the vertical one.
    p.drawLine(12, 16, 20, 16);
    if (plus) p.drawLine(16, 12, 16, 20);
    p.end();
    return CursorFromDrawing(image, 16, 16);
}

// An 11 x 11 mark: white where the shape is.
QImage Mark(int style) {
    QImage image(11, 11, QImage::Format_Mono);
    image.setColorTable({kBlack, kWhite});
    image.fill(0);
    for (int i = 0; i < 11; ++i) {
        for (int j = 0; j < 11; ++j) {
            bool set = false;
            // i is the row and j the column. A style outside 0..3 leaves the whole mark black.
            switch (style) {
                case 0: set = i == j || i == 10 - j; break;                                     // diagonal cross
                case 1: set = i == 5 || j == 5; break;                                          // upright cross
                // The centre 3 x 3 block is left out, so each arm keeps pixels 0..3 and 7..10.
                case 2: set = (i == 5 || j == 5) && !(i >= 4 && i <= 6 && j >= 4 && j <= 6); break;  // open cross
                case 3: set = (i >= 3 && i <= 7 && j >= 3 && j <= 7) &&
                              (i == 3 || i == 7 || j == 3 || j == 7); break;                    // small square
            }
            if (set) image.setPixel(j, i, 1);
        }
    }
    return image;
}

}  // namespace

QSize ScreenPixels() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QSize(1024, 768);
    return screen->geometry().size();
}

cDC& GridBitmap() {
    // Made on the first call; after FreeGDI resets it, the next call makes a fresh one.
    if (!gridBitmap) gridBitmap = std::make_unique<cDC>();
    return *gridBitmap;
}

cDC& WorkDC() {
    if (!workDC) workDC = std::make_unique<cDC>();
    return *workDC;
}

void InitGDI() {
    // InitColors must run before InitArrowPictures, which paints the channel markers in
    // ChannelColors.
    InitScaleSteps();
    InitPointTemplate();
    InitTickMarks();
    InitColors();
    InitArrowPictures();
    InitCursors();
    InitGridBitmap();
}

void FreeGDI() {
    gridBitmap.reset();
    workDC.reset();
    ArrowPictures.reset();
    GripPicture.reset();
    ChannelMarkers.reset();
    HandCursor.reset();
    ZoomInCursor.reset();
    ZoomOutCursor.reset();
    CursorMark.reset();
}

void InitPointTemplate() {
    PointTemplate.resize(16385);
    for (int i = 0; i <= 16384; ++i) PointTemplate[i] = QPoint(i - 1, 0);
}

void InitTickMarks(const QSize& screen) {
    const int n = screen.width() / 20;
    TickMarksX.clear();
    // Each tick is three points, out from the axis and back, so one polyline draws the axis and
    // every tick. Each fifth tick (every 100 pixels) is 7 long and the rest 3. A width of 1024
    // gives n = 51, ticks at 0..1020 and 156 points.
    for (int i = 0; i <= n; ++i) {
        const int t = i % 5 == 0 ? 7 : 3;
        TickMarksX.insert(TickMarksX.end(), {QPoint(20 * i, -1), QPoint(20 * i, t), QPoint(20 * i, -1)});
    }
    const int m = screen.height() / 20;
    TickMarksY.clear();
    for (int i = 0; i <= m; ++i) {
        // Vertical ticks point left: 8 long on every second one (every 40 pixels), 4 otherwise.
        const int t = i % 2 == 0 ? -8 : -4;
        TickMarksY.insert(TickMarksY.end(), {QPoint(0, 20 * i), QPoint(t, 20 * i), QPoint(0, 20 * i)});
    }
}

void InitTickMarks() { InitTickMarks(ScreenPixels()); }

void InitColors() {
    ChannelColors = {RGBColor(255, 0, 0),   RGBColor(0, 0, 255),   RGBColor(0, 128, 0),   RGBColor(255, 0, 255),
                     RGBColor(0, 0, 128),   RGBColor(128, 0, 0),   RGBColor(128, 128, 0), RGBColor(128, 0, 128),
                     RGBColor(0, 128, 128), RGBColor(0, 0, 0),     RGBColor(0, 255, 0),   RGBColor(0, 255, 255)};
    GreyColor = RGBColor(192, 192, 192);
    FaceColor = cDC::TranslateColor(static_cast<std::int32_t>(0x8000000Fu));    // button face
    ShadowColor = cDC::TranslateColor(static_cast<std::int32_t>(0x80000010u));  // button shadow
    LightColor = cDC::TranslateColor(static_cast<std::int32_t>(0x80000016u));   // 3D light
}

void InitArrowPictures() {
    static constexpr std::int32_t kArrows[12] = {OBM_DNARROW, OBM_DNARROWD, OBM_DNARROWI, OBM_UPARROW,
                                                 OBM_UPARROWD, OBM_UPARROWI, OBM_LFARROW, OBM_LFARROWD,
                                                 OBM_LFARROWI, OBM_RGARROW, OBM_RGARROWD, OBM_RGARROWI};
    for (int i = 0; i < 12; ++i) ArrowPictures[i] = LoadOEMPicture(kArrows[i]);
    GripPicture = LoadOEMPicture(OBM_BTSIZE);

    // With OSCode 4 every channel gets the same plain right arrow, with no recolouring.
    if (OSCode == 4) {
        ChannelMarkers[0].fill(ArrowPictures[ArrowRight]);
        ChannelMarkers[1].fill(ArrowPictures[ArrowRightPushed]);
        return;
    }
    const int extent = ScrollBarExtent();
    // This is the arrow glyph's own centre formula, giving c = 7 for extent 16. The point lies on
    // both the normal and the pushed glyph, so the fill recolours the arrow itself.
    const int c = static_cast<int>(std::nearbyint(extent / 2.0 - 1));
    const QPoint centre(c, c);
    static constexpr std::int32_t kMarkerArrows[2] = {OBM_RGARROW, OBM_RGARROWD};
    for (int set = 0; set < 2; ++set) {
        cDC& dc = WorkDC();
        // Each set starts from a fresh arrow bitmap, which the loop then recolours channel by
        // channel.
        dc.CreateBitmapOEM(kMarkerArrows[set]);
        for (int i = 0; i < 12; ++i) {
            // Each fill repaints the region the previous one coloured.
            QImage bitmap = dc.hBitmap().copy();
            dc.SetBrush(FS_SOLID, ChannelColors[i]);
            FloodFill(bitmap, centre, ColorFromRGB(dc.FillColor()).rgb());
            dc.SethBitmap(bitmap);
            ChannelMarkers[set][i] = dc.Picture();
        }
    }
}

void InitCursors() {
    HandCursor = LoadProgramCursor(101);
    ZoomInCursor = LoadProgramCursor(102);
    ZoomOutCursor = LoadProgramCursor(103);
    SetGraphCursor();
}

void SetGraphCursor() {
    // The remainder of a negative setting is negative, so abs brings any value into 0..3: -5 gives
    // 1 and 6 gives 2.
    ProgramSettings.Cursor = std::abs(ProgramSettings.Cursor % 4);
    CursorMark = QPixmap::fromImage(LoadProgramBitmap(1000 + ProgramSettings.Cursor).convertToFormat(QImage::Format_RGB32));
}

void InitGridBitmap(const QSize& screen) {
    // Each side is at least one pixel, so a zero-sized screen still gives an image.
    const int w = std::max(screen.width(), 1);
    const int h = std::max(screen.height(), 1);
    QImage grid(w, h, QImage::Format_Mono);
    // If the image could not be made, the grid surface keeps what it held.
    if (grid.isNull()) return;
    grid.setColorTable({kBlack, kWhite});
    // Index 1 is white, so the grid starts blank and the dots are written in black.
    grid.fill(1);
    for (int x = 0; x < w; x += 20) {
        // There are vertical dot lines every 20 pixels, with a dot every 2 pixels on multiples of
        // 100 and every 4 elsewhere.
        const int s = x % 100 == 0 ? 2 : 4;
        for (int y = 0; y < h; y += s) grid.setPixel(x, y, 0);
    }
    for (int y = 0; y < h; y += 20) {
        // Horizontal lines are dense on multiples of 40, matching the long vertical ticks.
        const int s = y % 40 == 0 ? 2 : 4;
        for (int x = 0; x < w; x += s) grid.setPixel(x, y, 0);
    }
    GridBitmap().SethBitmap(grid);
}

void InitGridBitmap() { InitGridBitmap(ScreenPixels()); }

QPixmap LoadOEMPicture(std::int32_t id) {
    const QImage bitmap = LoadOEMBitmap(id);
    if (bitmap.isNull()) return QPixmap();
    return CreateBitmapPicture(bitmap);
}

QPixmap CreateBitmapPicture(const QImage& bitmap) { return QPixmap::fromImage(bitmap); }

QCursor LoadProgramCursor(int id) {
    switch (id) {
        case 101: return OpenHand();
        case 102: return Magnifier(true);
        case 103: return Magnifier(false);
        default: return QCursor();
    }
}

QImage LoadProgramBitmap(int id) {
    // The id minus 1000 picks the Mark style.
    if (id < 1000 || id > 1003) return QImage();
    return Mark(id - 1000);
}
