/*
 * Emulates a drawing surface with a selectable pen, brush, font and raster mode, on top of a
 * QImage painted by a QPainter kept active on it. Colours arrive as integers with red in the low
 * byte. Negative colours may name system colours, which TranslateColor resolves through the
 * application palette. A monochrome surface is still stored as RGB32, with every paint colour
 * snapped to black or white, and hBitmap builds a one-bit copy on demand. Every change of image
 * goes through Replace, which ends the painter, swaps the image and begins again with the kept
 * drawing state.
 */
#include "cDC.h"

#include "OEMBitmaps.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cstdlib>
#include <utility>

QColor ColorFromRGB(std::int32_t rgb) {
    // Red sits in the low byte and blue in the third, so 0x0000FF is pure red and 0xFF0000 pure
    // blue.
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

std::int32_t RGBFromColor(const QColor& color) {
    return RGBColor(color.red(), color.green(), color.blue());
}

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;

// On a monochrome surface every colour becomes the nearer of black and white.
bool NearerWhite(QRgb c) {
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    // Compares squared distances to black and to white, and ties go to black. Grey 127 therefore
    // stays black, while grey 128 turns white (48387 against 49152).
    const int toBlack = r * r + g * g + b * b;
    const int toWhite = (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
    return toWhite < toBlack;
}

QRgb ToPixel(std::int32_t rgb) {
    return qRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// The system colour indexes of the toolkit, as the palette shows them.
bool SystemColor(int index, QColor* out) {
    const QPalette pal = QGuiApplication::palette();
    using R = QPalette::ColorRole;
    struct Entry {
        QPalette::ColorGroup group;
        R role;
    };
    static constexpr int kCount = 31;
    // The table is indexed by system colour number. Entry 25 has no role, so that index counts as
    // unknown.
    static const Entry table[kCount] = {
        {QPalette::Active, R::Button},           // 0 scroll bar
        {QPalette::Active, R::Dark},             // 1 desktop
        {QPalette::Active, R::Highlight},        // 2 active caption
        {QPalette::Inactive, R::Highlight},      // 3 inactive caption
        {QPalette::Active, R::Window},           // 4 menu
        {QPalette::Active, R::Base},             // 5 window
        {QPalette::Active, R::Shadow},           // 6 window frame
        {QPalette::Active, R::WindowText},       // 7 menu text
        {QPalette::Active, R::Text},             // 8 window text
        {QPalette::Active, R::HighlightedText},  // 9 caption text
        {QPalette::Active, R::Window},           // 10 active border
        {QPalette::Inactive, R::Window},         // 11 inactive border
        {QPalette::Active, R::Dark},             // 12 application workspace
        {QPalette::Active, R::Highlight},        // 13 highlight
        {QPalette::Active, R::HighlightedText},  // 14 highlight text
        {QPalette::Active, R::Button},           // 15 button face
        {QPalette::Active, R::Dark},             // 16 button shadow
        {QPalette::Disabled, R::Text},           // 17 grey text
        {QPalette::Active, R::ButtonText},       // 18 button text
        {QPalette::Inactive, R::HighlightedText},// 19 inactive caption text
        {QPalette::Active, R::Light},            // 20 button highlight
        {QPalette::Active, R::Shadow},           // 21 3D dark shadow
        {QPalette::Active, R::Midlight},         // 22 3D light
        {QPalette::Active, R::ToolTipText},      // 23 info text
        {QPalette::Active, R::ToolTipBase},      // 24 info background
        {QPalette::Active, R::NoRole},           // 25 (none)
        {QPalette::Active, R::Link},             // 26 hot light
        {QPalette::Active, R::Highlight},        // 27 gradient active caption
        {QPalette::Inactive, R::Highlight},      // 28 gradient inactive caption
        {QPalette::Active, R::Highlight},        // 29 menu highlight
        {QPalette::Active, R::Window},           // 30 menu bar
    };
    // Indexes outside 0..30, and the entry without a role, return false so that the caller keeps
    // its colour unchanged.
    if (index < 0 || index >= kCount || table[index].role == R::NoRole) return false;
    *out = pal.color(table[index].group, table[index].role);
    return true;
}

QPainter::CompositionMode ModeOf(std::int32_t drawMode) {
    switch (drawMode) {
        case R2_BLACK: return QPainter::RasterOp_ClearDestination;
        case R2_NOTMERGEPEN: return QPainter::RasterOp_NotSourceAndNotDestination;
        case R2_MASKNOTPEN: return QPainter::RasterOp_NotSourceAndDestination;
        case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
        case R2_MASKPENNOT: return QPainter::RasterOp_SourceAndNotDestination;
        case R2_NOT: return QPainter::RasterOp_NotDestination;
        case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
        case R2_NOTMASKPEN: return QPainter::RasterOp_NotSourceOrNotDestination;
        case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
        case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
        case R2_NOP: return QPainter::CompositionMode_Destination;
        case R2_MERGENOTPEN: return QPainter::RasterOp_NotSourceOrDestination;
        case R2_MERGEPENNOT: return QPainter::RasterOp_SourceOrNotDestination;
        case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
        case R2_WHITE: return QPainter::RasterOp_SetDestination;
        // R2_COPYPEN, and any value not listed, paints normally with source-over.
        default: return QPainter::CompositionMode_SourceOver;
    }
}

// Dash patterns of the styled 1-pixel pens, in pixels (dash, gap, ...).
QList<qreal> DashesOf(std::int32_t style) {
    switch (style) {
        case PS_DASH: return {18, 6};
        case PS_DOT: return {3, 3};
        case PS_DASHDOT: return {9, 6, 3, 6};
        case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
        // PS_SOLID, PS_NULL and any other style give an empty list, which leaves the pen solid.
        default: return {};
    }
}

// The black-and-white copy of a monochrome image, as RGB32.
QImage MonoToRgb(const QImage& mono) {
    const QList<QRgb> table = mono.colorTable();
    // An empty colour table makes index 0 black. A table with fewer than two entries makes index 1
    // white.
    const bool zeroWhite = !table.isEmpty() && NearerWhite(table.value(0));
    const bool oneWhite = table.size() < 2 || NearerWhite(table.value(1));
    QImage out(mono.size(), QImage::Format_RGB32);
    for (int y = 0; y < mono.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < mono.width(); ++x) {
            const bool white = mono.pixelIndex(x, y) ? oneWhite : zeroWhite;
            line[x] = white ? kWhite : kBlack;
        }
    }
    return out;
}

}  // namespace

QPainter::CompositionMode CompositionOfDrawMode(std::int32_t drawMode) { return ModeOf(drawMode); }

namespace {
constexpr Qt::BrushStyle kHatchStyles[6] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                            Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
}  // namespace

// Hatch numbers outside 0..5 are clamped, so -1 draws horizontal lines and 9 a diagonal cross.
Qt::BrushStyle HatchBrushStyle(std::int32_t hatch) { return kHatchStyles[std::clamp(hatch, 0, 5)]; }

std::int32_t HatchOfBrushStyle(Qt::BrushStyle style) {
    for (std::int32_t h = 0; h < 6; ++h) {
        if (kHatchStyles[h] == style) return h;
    }
    // -1 means the style is none of the six hatches.
    return -1;
}
QList<qreal> DashesOfPenStyle(std::int32_t style) { return DashesOf(style); }

cDC::cDC() : image_(1, 1, QImage::Format_RGB32), font_(QGuiApplication::font()) {
    // The surface starts as one black pixel with a black pen. Begin applies the state at once, so
    // the painter is ready to draw.
    image_.fill(kBlack);
    pen_.color = RGBColor(0, 0, 0);
    Begin();
}

cDC::~cDC() { End(); }

void cDC::Begin() {
    // Begin and End bracket each image, because a painter may not stay active on an image that is
    // being replaced. End stores the background, background mode and transform held by the
    // painter. Begin hands them to the new painter, together with font, pen, brush and draw mode.
    painter_.begin(&image_);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setBackground(background_);
    painter_.setBackgroundMode(backgroundMode_);
    painter_.setWorldTransform(transform_);
    painter_.setFont(font_);
    ApplyPen();
    ApplyBrush();
    ApplyDrawMode();
}

void cDC::End() {
    if (!painter_.isActive()) return;
    background_ = painter_.background();
    backgroundMode_ = painter_.backgroundMode();
    transform_ = painter_.worldTransform();
    painter_.end();
}

void cDC::Replace(QImage image, bool mono) {
    End();
    image_ = std::move(image);
    mono_ = mono;
    Touched();
    Begin();
}

QColor cDC::PaintColor(std::int32_t rgb) const {
    const QRgb c = ToPixel(rgb);
    // On a monochrome surface the colour is snapped, so a pen of 0xC8C8C8 draws white.
    if (mono_) return QColor::fromRgb(NearerWhite(c) ? kWhite : kBlack);
    return QColor::fromRgb(c);
}

void cDC::ApplyPen() {
    QPen pen;
    if (pen_.style == PS_NULL) {
        pen = QPen(Qt::NoPen);
    } else {
        pen = QPen(PaintColor(pen_.color));
        pen.setWidth(pen_.width);
        // Thin lines leave out their last pixel; wide ones are round-ended.
        const bool thin = pen_.width <= 1;
        // Widths 0 and 1 count as thin.
        pen.setCapStyle(thin ? Qt::FlatCap : Qt::RoundCap);
        pen.setJoinStyle(thin ? Qt::MiterJoin : Qt::RoundJoin);
        const QList<qreal> dashes = DashesOf(pen_.style);
        // Dash patterns are applied only to thin pens, so a styled pen of width 2 or more draws
        // solid.
        if (thin && !dashes.isEmpty()) pen.setDashPattern(dashes);  // wide pens draw solid
    }
    // Without an active painter only pen_ changes, and the next Begin applies it.
    if (painter_.isActive()) painter_.setPen(pen);
}

void cDC::ApplyBrush() {
    QBrush brush;
    // A kind not listed leaves the default QBrush, which paints nothing.
    switch (brush_.kind) {
        case BrushSolid: brush = QBrush(PaintColor(brush_.color)); break;
        case BrushHollow: brush = QBrush(Qt::NoBrush); break;
        case BrushHatched: brush = QBrush(PaintColor(brush_.color), HatchBrushStyle(brush_.hatch)); break;
        case BrushPattern: brush = QBrush(brush_.pattern); break;
    }
    if (painter_.isActive()) painter_.setBrush(brush);
}

void cDC::ApplyDrawMode() {
    if (painter_.isActive()) painter_.setCompositionMode(ModeOf(drawMode_));
}

QPainter* cDC::hDC() {
    // The painter itself is handed out, so anything drawn through it lands on image_.
    Touched();  // the caller may draw
    return &painter_;
}

void cDC::SethDC(cDC& other) {
    // Adopting itself would end its own painter and move its own image out.
    if (&other == this) return;
    other.End();
    // The image is moved out only after other.End, so no painter still points at it.
    QImage image = std::move(other.image_);
    const bool mono = other.mono_;
    pen_ = other.pen_;
    brush_ = other.brush_;
    font_ = other.font_;
    drawMode_ = other.drawMode_;
    background_ = other.background_;
    backgroundMode_ = other.backgroundMode_;
    transform_ = other.transform_;
    // Replace ends this surface's painter before the old image goes, then begins on the adopted
    // image with the copied state.
    Replace(std::move(image), mono);

    // The other surface starts again as a new one.
    other.image_ = QImage(1, 1, QImage::Format_RGB32);
    other.image_.fill(kBlack);
    other.mono_ = true;
    other.pen_ = PenDesc{};
    other.brush_ = BrushDesc{};
    other.font_ = QGuiApplication::font();
    other.drawMode_ = R2_COPYPEN;
    other.background_ = QBrush(Qt::white);
    other.backgroundMode_ = Qt::OpaqueMode;
    other.transform_ = QTransform();
    other.Touched();
    other.Begin();
}

const QImage& cDC::hBitmap() const {
    // A colour surface hands out image_ itself.
    if (!mono_) return image_;
    // The one-bit copy is rebuilt only while monoDirty_ is set, and reused otherwise. Index 0 of
    // its table is black and index 1 white.
    if (monoDirty_) {
        monoImage_ = QImage(image_.size(), QImage::Format_Mono);
        monoImage_.setColorTable({kBlack, kWhite});
        for (int y = 0; y < image_.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
            for (int x = 0; x < image_.width(); ++x) monoImage_.setPixel(x, y, NearerWhite(line[x]) ? 1 : 0);
        }
        monoDirty_ = false;
    }
    return monoImage_;
}

void cDC::SethBitmap(const QImage& image) {
    if (image.isNull()) return;
    // One-bit images are expanded to black-and-white RGB32 and make the surface monochrome. Any
    // other format is converted to RGB32 and makes it colour.
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        Replace(MonoToRgb(image), true);
        return;
    }
    Replace(image.convertToFormat(QImage::Format_RGB32), false);
}

std::int32_t cDC::Width() const { return image_.isNull() ? 0 : image_.width(); }
std::int32_t cDC::Height() const { return image_.isNull() ? 0 : image_.height(); }
std::int32_t cDC::BitsPerPixel() const {
    if (image_.isNull()) return 0;
    // A monochrome surface reports 1 bit, although it is stored with 32.
    return mono_ ? 1 : image_.depth();
}

void cDC::Cls() {
    image_.fill(kWhite);
    Touched();
}

void cDC::Invert() {
    // Red, green and blue are flipped and alpha is left alone.
    image_.invertPixels(QImage::InvertRgb);
    Touched();
}

void cDC::CreateBitmapOEM(std::int32_t OBM_ID) {
    QImage bitmap = LoadOEMBitmap(OBM_ID);
    if (!bitmap.isNull()) Replace(bitmap.convertToFormat(QImage::Format_RGB32), false);
}

void cDC::CreateBitmapColor(std::int32_t Width, std::int32_t Height) {
    // A bitmap without area is the platform's 1 x 1 monochrome one.
    if (Width < 1 || Height < 1) {
        // A width or height below 1 gives a monochrome 1 x 1 surface, not a colour one.
        CreateBitmapMono(1, 1);
        return;
    }
    QImage image(Width, Height, QImage::Format_RGB32);
    if (image.isNull()) return;  // too large: the old bitmap stays
    image.fill(kWhite);
    Replace(std::move(image), false);
}

void cDC::CreateBitmapMono(std::int32_t Width, std::int32_t Height) {
    // Monochrome sizes are raised to at least 1, so (0, 5) gives 1 x 5.
    Width = std::max(Width, 1);
    Height = std::max(Height, 1);
    QImage image(Width, Height, QImage::Format_RGB32);
    if (image.isNull()) return;
    image.fill(kWhite);
    Replace(std::move(image), true);
}

std::unique_ptr<cDC> cDC::Clone() const {
    auto copy = std::make_unique<cDC>();
    // The copy gets its own pixels but starts with the default drawing state of a new surface.
    copy->Replace(image_.copy(), false);
    return copy;
}

void cDC::Mask(std::int32_t lColorMask) {
    // TranslateColor resolves a system colour first. The alpha byte is dropped on both sides, so
    // only red, green and blue are compared.
    const QRgb mask = ToPixel(TranslateColor(lColorMask)) & 0xFFFFFFu;
    QImage out(image_.size(), QImage::Format_RGB32);
    if (out.isNull()) return;
    for (int y = 0; y < image_.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        // Pixels equal to the mask colour become white and all others black. Masking a black
        // drawing on white with 0xFFFFFF leaves the background white and the lines black.
        for (int x = 0; x < image_.width(); ++x) dst[x] = (src[x] & 0xFFFFFFu) == mask ? kWhite : kBlack;
    }
    Replace(std::move(out), true);
}

std::int32_t cDC::DrawMode() const { return drawMode_; }

void cDC::SetDrawMode(std::int32_t lNewValue) {
    // Values outside R2_BLACK..R2_WHITE are ignored and the current mode stays.
    if (lNewValue < R2_BLACK || lNewValue > R2_WHITE) return;
    drawMode_ = lNewValue;
    ApplyDrawMode();
}

QFont cDC::hFont() const { return font_; }

void cDC::SethFont(const QFont& hNewFont) {
    font_ = hNewFont;
    painter_.setFont(font_);
}

// This returns the painter's pen, so on a monochrome surface its colour is the snapped one, not
// pen_.color.
QPen cDC::hPen() const { return painter_.pen(); }

void cDC::SethPen(const QPen& hNewPen) {
    PenDesc desc;
    desc.width = hNewPen.width();
    // Only the width, the colour and one of the five styles are kept; cap and join are dropped.
    desc.color = RGBFromColor(hNewPen.color());
    switch (hNewPen.style()) {
        case Qt::NoPen: desc.style = PS_NULL; break;
        case Qt::DashLine: desc.style = PS_DASH; break;
        case Qt::DotLine: desc.style = PS_DOT; break;
        case Qt::DashDotLine: desc.style = PS_DASHDOT; break;
        case Qt::DashDotDotLine: desc.style = PS_DASHDOTDOT; break;
        case Qt::CustomDashLine:
            // A custom pattern is compared with each dash table in turn. A match sets that style;
            // with no match, the style is that of a new PenDesc.
            for (int s = PS_DASH; s <= PS_DASHDOTDOT; ++s)
                if (hNewPen.dashPattern() == DashesOf(s)) desc.style = s;
            break;
        default: desc.style = PS_SOLID; break;
    }
    pen_ = desc;
    ApplyPen();
}

void cDC::SetPen(std::int32_t lStyle, std::int32_t lWidth, std::int32_t lColor) {
    // Negative widths become 0.
    if (lStyle < PS_SOLID || lStyle > PS_INSIDEFRAME) return;  // no such pen: the old one stays
    pen_.style = lStyle;
    pen_.width = std::max(lWidth, 0);
    // System colours are resolved here, so pen_.color always holds a plain RGB value.
    pen_.color = TranslateColor(lColor);
    ApplyPen();
}

std::int32_t cDC::DrawStyle() const { return pen_.style; }
// Each setter passes the other two current values through SetPen, so the style check and the width
// clamp apply to every one of them.
void cDC::SetDrawStyle(std::int32_t lNewValue) { SetPen(lNewValue, pen_.width, pen_.color); }
std::int32_t cDC::DrawWidth() const { return pen_.width; }
void cDC::SetDrawWidth(std::int32_t lNewValue) { SetPen(pen_.style, lNewValue, pen_.color); }
std::int32_t cDC::ForeColor() const { return pen_.color; }
void cDC::SetForeColor(std::int32_t lNewValue) { SetPen(pen_.style, pen_.width, lNewValue); }

QBrush cDC::hBrush() const { return painter_.brush(); }

void cDC::SethBrush(const QBrush& hNewBrush) {
    BrushDesc desc;
    desc.color = RGBFromColor(hNewBrush.color());
    // The hatch index is looked up first, because the default branch needs it for every style
    // other than solid and none.
    const std::int32_t hatch = HatchOfBrushStyle(hNewBrush.style());
    switch (hNewBrush.style()) {
        case Qt::SolidPattern: desc.kind = BrushSolid; break;
        case Qt::NoBrush: desc.kind = BrushHollow; break;
        default:
            if (hatch >= 0) {
                desc.kind = BrushHatched;
                desc.hatch = hatch;
                break;
            }
            desc.kind = BrushPattern;
            desc.pattern = hNewBrush.textureImage();
            // Brushes without a texture image, gradients among them, are ignored and the current
            // brush stays.
            if (desc.pattern.isNull()) return;  // gradients and the like: no brush of ours
            break;
    }
    brush_ = desc;
    ApplyBrush();
}

void cDC::SetBrush(std::int32_t lStyle, std::int32_t lColor) {
    if (lStyle < FS_SOLID || lStyle > FS_DIAGCROSS) return;  // no such hatch: the old brush stays
    BrushDesc desc;
    desc.color = TranslateColor(lColor);
    if (lStyle == FS_SOLID) {
        desc.kind = BrushSolid;
    } else if (lStyle == FS_HOLLOW) {
        desc.kind = BrushHollow;
    } else {
        desc.kind = BrushHatched;
        // The hatch styles follow solid and hollow, so subtracting 2 gives the index into
        // kHatchStyles. FillStyle adds the 2 back.
        desc.hatch = lStyle - 2;
    }
    brush_ = desc;
    ApplyBrush();
}

std::int32_t cDC::FillStyle() const {
    switch (brush_.kind) {
        case BrushHollow: return FS_HOLLOW;
        case BrushHatched: return brush_.hatch + 2;
        // A pattern brush reports itself as solid.
        default: return FS_SOLID;
    }
}

void cDC::SetFillStyle(std::int32_t lNewValue) { SetBrush(lNewValue, brush_.color); }

std::int32_t cDC::FillColor() const { return brush_.color; }

void cDC::SetFillColor(std::int32_t lNewValue) {
    // Only the colour changes. A hatched brush keeps its hatch, and a pattern brush keeps its
    // pattern, which ignores the colour.
    brush_.color = TranslateColor(lNewValue);
    ApplyBrush();
}

void cDC::FillPattern(const QImage& hBitmapPattern) {
    if (hBitmapPattern.isNull()) return;
    BrushDesc desc;
    desc.kind = BrushPattern;
    // The fill colour is carried over so that FillColor still reports it.
    desc.color = brush_.color;
    desc.pattern = hBitmapPattern.convertToFormat(QImage::Format_RGB32);
    brush_ = desc;
    ApplyBrush();
}

// The pixmap is made from the RGB32 image_, even on a monochrome surface.
QPixmap cDC::Picture() const { return QPixmap::fromImage(image_.copy()); }

QPixmap cDC::PictureSize(std::int32_t lWidth, std::int32_t lHeight) const {
    // A size below 1 in either direction returns the unscaled picture. Otherwise, nearest-pixel
    // scaling ignores the aspect ratio.
    if (lWidth < 1 || lHeight < 1) return Picture();
    return QPixmap::fromImage(image_.scaled(lWidth, lHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

QPixmap cDC::BitmapToPicture(const QImage& hBmp) { return QPixmap::fromImage(hBmp); }

std::int32_t cDC::TranslateColor(std::int32_t color) {
    if (color >= 0) return color;
    const auto bits = static_cast<std::uint32_t>(color);
    // Negative values are system colours only when the top byte is exactly 0x80. For example,
    // 0x80000005 resolves to the active Base palette colour. Any other negative value, or an
    // unknown index, comes back unchanged.
    if ((bits & 0xFF000000u) != 0x80000000u) return color;
    QColor c;
    if (!SystemColor(static_cast<int>(bits & 0xFFFFFFu), &c)) return color;
    return RGBFromColor(c);
}
