// Quill's off-screen drawing surface: one bitmap with the pen, brush, font and
// raster operation selected into it. Replacing any of them frees the old one.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPixmap>

#include <cstdint>
#include <memory>

// Colours are 32-bit: a non-negative value is RGB with red in the low byte,
// a negative one (0x80000000 | index) a system colour of the toolkit.
constexpr std::int32_t RGBColor(int red, int green, int blue) {
    return static_cast<std::int32_t>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
// The QColor of a non-negative colour value (system colours: translate first).
QColor ColorFromRGB(std::int32_t rgb);
std::int32_t RGBFromColor(const QColor& color);

// The composition mode that performs a raster operation (R2_*), and the dash
// pattern of a styled 1-pixel pen (empty for solid); the metafile surface
// draws with the same ones.
QPainter::CompositionMode CompositionOfDrawMode(std::int32_t drawMode);
QList<qreal> DashesOfPenStyle(std::int32_t style);
// The Qt style of hatch style 0..5 (horizontal .. diagonal cross), and back
// (-1 for a style that is no hatch).
Qt::BrushStyle HatchBrushStyle(std::int32_t hatch);
std::int32_t HatchOfBrushStyle(Qt::BrushStyle style);

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;

// Raster operations of lines and fills (pen P, destination D).
inline constexpr int R2_BLACK = 1;        // 0
inline constexpr int R2_NOTMERGEPEN = 2;  // ~(P | D)
inline constexpr int R2_MASKNOTPEN = 3;   // ~P & D
inline constexpr int R2_NOTCOPYPEN = 4;   // ~P
inline constexpr int R2_MASKPENNOT = 5;   // P & ~D
inline constexpr int R2_NOT = 6;          // ~D
inline constexpr int R2_XORPEN = 7;       // P ^ D
inline constexpr int R2_NOTMASKPEN = 8;   // ~(P & D)
inline constexpr int R2_MASKPEN = 9;      // P & D
inline constexpr int R2_NOTXORPEN = 10;   // ~(P ^ D)
inline constexpr int R2_NOP = 11;         // D
inline constexpr int R2_MERGENOTPEN = 12; // ~P | D
inline constexpr int R2_COPYPEN = 13;     // P
inline constexpr int R2_MERGEPENNOT = 14; // P | ~D
inline constexpr int R2_MERGEPEN = 15;    // P | D
inline constexpr int R2_WHITE = 16;       // 1

// Fill styles of SetBrush and FillStyle: 0 solid, 1 hollow, 2..7 hatch 0..5.
inline constexpr int FS_SOLID = 0;
inline constexpr int FS_HOLLOW = 1;
inline constexpr int FS_HORIZONTAL = 2;
inline constexpr int FS_VERTICAL = 3;
inline constexpr int FS_FDIAGONAL = 4;
inline constexpr int FS_BDIAGONAL = 5;
inline constexpr int FS_CROSS = 6;
inline constexpr int FS_DIAGCROSS = 7;

// The surface draws with a QPainter on a QImage (Format_RGB32), aliased, with
// the GDI defaults a translated drawing expects: opaque background mode with a
// white background, 1-pixel lines without their last pixel. A monochrome
// surface keeps black and white pixels only and hands its bitmap out as
// Format_Mono with the colour table {black, white}, so a caller maps the bits
// to other colours by setting the table on its copy.
class cDC {
public:
    cDC();
    ~cDC();
    cDC(const cDC&) = delete;
    cDC& operator=(const cDC&) = delete;

    // The painter on the bitmap, with the current pen, brush, font and raster
    // operation; valid for the life of the surface. Asking for it counts as a
    // change of the bitmap: callers that only copy from a surface use hBitmap.
    QPainter* hDC();
    // Adopts the bitmap, drawing objects and raster operation of another
    // surface; ours are freed, the other one starts afresh.
    void SethDC(cDC& other);

    // The selected bitmap (Format_RGB32, or Format_Mono for a monochrome one).
    const QImage& hBitmap() const;
    // Selects a copy of the image (Format_Mono/MonoLSB: a monochrome surface);
    // a null image is ignored.
    void SethBitmap(const QImage& image);

    std::int32_t Width() const;
    std::int32_t Height() const;
    std::int32_t BitsPerPixel() const;

    void Cls();
    void Invert();
    void CreateBitmapOEM(std::int32_t OBM_ID);
    void CreateBitmapColor(std::int32_t Width, std::int32_t Height);
    void CreateBitmapMono(std::int32_t Width, std::int32_t Height);
    std::unique_ptr<cDC> Clone() const;
    void Mask(std::int32_t lColorMask);

    std::int32_t DrawMode() const;
    void SetDrawMode(std::int32_t lNewValue);

    QFont hFont() const;
    void SethFont(const QFont& hNewFont);

    QPen hPen() const;
    void SethPen(const QPen& hNewPen);
    void SetPen(std::int32_t lStyle, std::int32_t lWidth, std::int32_t lColor);
    std::int32_t DrawStyle() const;
    void SetDrawStyle(std::int32_t lNewValue);
    std::int32_t DrawWidth() const;
    void SetDrawWidth(std::int32_t lNewValue);
    std::int32_t ForeColor() const;
    void SetForeColor(std::int32_t lNewValue);

    QBrush hBrush() const;
    void SethBrush(const QBrush& hNewBrush);
    void SetBrush(std::int32_t lStyle, std::int32_t lColor);
    std::int32_t FillStyle() const;
    void SetFillStyle(std::int32_t lNewValue);
    std::int32_t FillColor() const;
    void SetFillColor(std::int32_t lNewValue);
    void FillPattern(const QImage& hBitmapPattern);

    QPixmap Picture() const;
    QPixmap PictureSize(std::int32_t lWidth, std::int32_t lHeight) const;
    static QPixmap BitmapToPicture(const QImage& hBmp);

    // The RGB value of a colour: non-negative values are returned as they
    // are, system colours come from the application palette; a value that
    // names no system colour is returned unchanged.
    static std::int32_t TranslateColor(std::int32_t color);

private:
    struct PenDesc {
        std::int32_t style = PS_SOLID;
        std::int32_t width = 0;
        std::int32_t color = 0;
    };
    enum BrushKind { BrushSolid, BrushHollow, BrushHatched, BrushPattern };
    struct BrushDesc {
        BrushKind kind = BrushSolid;
        std::int32_t color = RGBColor(255, 255, 255);
        std::int32_t hatch = 0;
        QImage pattern;
    };

    void Begin();
    void End();
    void Replace(QImage image, bool mono);
    void ApplyPen();
    void ApplyBrush();
    void ApplyDrawMode();
    QColor PaintColor(std::int32_t rgb) const;
    void Touched() { monoDirty_ = true; }

    QImage image_;
    bool mono_ = true;
    QPainter painter_;
    PenDesc pen_;
    BrushDesc brush_;
    QFont font_;
    std::int32_t drawMode_ = R2_COPYPEN;

    // Painter state a caller may have set; kept across bitmap replacements.
    QBrush background_{Qt::white};
    Qt::BGMode backgroundMode_ = Qt::OpaqueMode;
    QTransform transform_;

    mutable QImage monoImage_;
    mutable bool monoDirty_ = true;
};
