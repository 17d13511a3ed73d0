/*
 * Records drawing into an in-memory QPicture through a QPainter. Create sets the size in pixels
 * and opens a recording, and works out the physical frame from the desktop's millimetres and
 * pixels. Pen, brush and draw mode are kept in descriptors and set on the painter again each time
 * a recording opens. Closing a recording moves it into picture_. Handle, Play and Picture close
 * the recording themselves, while Copy and Save do nothing until it is closed.
 */
#include "cMetaDC.h"

#include "Formats.h"
#include "SaveFile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QScreen>

#include <cmath>

namespace {

// With no primary screen, a desktop of 320 by 240 millimetres is assumed.
QSize ScreenMillimetres() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {320, 240};
    const QSizeF mm = screen->physicalSize();
    return {static_cast<int>(std::lround(mm.width())), static_cast<int>(std::lround(mm.height()))};
}

QSize ScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1024, 768);
}

// The frame length in hundredths of a millimetre is pixels times millimetres times 100, divided by
// desktop pixels and rounded half to even. For example, 800 pixels on a desktop 1600 pixels and
// 400 mm wide gives 800*400*100/1600 = 20000, that is 200 mm. A desktop of zero pixels gives 0.
std::int32_t FrameLength(std::int32_t pixels, std::int32_t millimetres, std::int32_t desktopPixels) {
    if (desktopPixels <= 0) return 0;
    const std::int32_t product = pixels * millimetres * 100;
    return static_cast<std::int32_t>(RoundHalfEven(static_cast<double>(product) / desktopPixels));
}

}  // namespace

cMetaDC::cMetaDC() : cMetaDC(ScreenMillimetres(), ScreenSize()) {}

cMetaDC::cMetaDC(QSize desktopMillimetres, QSize desktopPixels)
    : desktopMillimetres_(desktopMillimetres), desktopPixels_(desktopPixels) {}

cMetaDC::~cMetaDC() { CloseRecording(); }

void cMetaDC::Create(std::int32_t Width, std::int32_t Height) {
    CloseRecording();
    picture_.reset();
    width_ = Width;
    height_ = Height;
    frame_ = QRect(0, 0, FrameLength(Width, desktopMillimetres_.width(), desktopPixels_.width()),
                   FrameLength(Height, desktopMillimetres_.height(), desktopPixels_.height()));
    // A new recording starts with a copy of the default black pen and white brush.
    pen_ = PenDesc{};
    penCustom_ = false;
    brush_ = BrushDesc{};
    drawMode_ = R2_COPYPEN;
    OpenRecording();
}

// Each new recording gets the bounding rectangle and the stored pen, brush and draw mode again, so
// these survive Cls.
void cMetaDC::OpenRecording() {
    recording_ = QPicture();
    recording_.setBoundingRect(QRect(0, 0, width_, height_));
    painter_.begin(&recording_);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    ApplyPen();
    ApplyBrush();
    painter_.setCompositionMode(CompositionOfDrawMode(drawMode_));
}

// Ending the painter is what makes Recording() false. Until Create or Reset, hDC then returns
// nullptr and every setter is ignored.
void cMetaDC::CloseRecording() {
    if (!Recording()) return;
    painter_.end();
    // The bounding rectangle is the frame given to Create, not what was drawn.
    recording_.setBoundingRect(QRect(0, 0, width_, height_));
    picture_ = recording_;
    recording_ = QPicture();
}

void cMetaDC::Cls() {
    if (!Recording()) return;
    painter_.end();
    OpenRecording();  // pen and brush kept; the font returns to the default
}

QPainter* cMetaDC::hDC() { return Recording() ? &painter_ : nullptr; }

const QPicture* cMetaDC::Handle() {
    CloseRecording();
    return picture_ ? &*picture_ : nullptr;
}

bool cMetaDC::Closed() const { return !Recording(); }

void cMetaDC::Reset() { Create(width_, height_); }

// The image is at least 1 by 1 pixel and starts white, so areas the picture leaves undrawn copy as
// white.
void cMetaDC::Copy() {
    if (Recording() || !picture_) return;
    QImage image(std::max(width_, 1), std::max(height_, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.drawPicture(0, 0, *picture_);
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(image);
}

bool cMetaDC::Save(const QString& FileName) {
    if (Recording() || !picture_) return false;
    return bool(SaveFile(FileName, [this](QIODevice& file) {
        QPdfWriter writer(&file);
        // The PDF page is the frame converted from hundredths of a millimetre to millimetres, with
        // no margins, and Play fills the whole page.
        writer.setPageSize(QPageSize(QSizeF(frame_.width() / 100.0, frame_.height() / 100.0), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&writer);
        if (!p.isActive()) return false;
        Play(&p, 0, 0, writer.width(), writer.height());
        return p.end();
    }));
}

void cMetaDC::PlayOrign(QPainter* hDC, std::int32_t X, std::int32_t Y) { Play(hDC, X, Y, X + width_, Y + height_); }

// The picture's width and height are scaled to fit the rectangle. For example, a width of 400
// played from 0 to 800 is scaled by 2.
void cMetaDC::Play(QPainter* hDC, std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom) {
    CloseRecording();
    if (!hDC || !hDC->isActive() || !picture_ || width_ <= 0 || height_ <= 0) return;
    hDC->save();
    hDC->translate(Left, Top);
    hDC->scale(static_cast<double>(Right - Left) / width_, static_cast<double>(Bottom - Top) / height_);
    // The clip is set after scaling, so it is given in picture pixels and cuts off drawing outside
    // the created frame.
    hDC->setClipRect(QRect(0, 0, width_, height_), Qt::IntersectClip);
    // A picture plays itself at its physical size, scaled by the target's
    // resolution over its own; the rectangle alone decides the size here.
    if (const QPaintDevice* device = hDC->device(); device && device->logicalDpiX() > 0 && device->logicalDpiY() > 0) {
        hDC->scale(static_cast<double>(picture_->logicalDpiX()) / device->logicalDpiX(),
                   static_cast<double>(picture_->logicalDpiY()) / device->logicalDpiY());
    }
    hDC->drawPicture(0, 0, *picture_);
    hDC->restore();
}

std::int32_t cMetaDC::DrawMode() const { return Recording() ? drawMode_ : 0; }

void cMetaDC::SetDrawMode(std::int32_t lNewValue) {
    // Modes outside R2_BLACK..R2_WHITE are ignored and the current mode stays.
    if (!Recording() || lNewValue < R2_BLACK || lNewValue > R2_WHITE) return;
    drawMode_ = lNewValue;
    painter_.setCompositionMode(CompositionOfDrawMode(drawMode_));
}

// Pens of width 1 or less get flat caps, miter joins and the style's dash pattern. Wider pens get
// round caps and joins and are always drawn solid.
QPen cMetaDC::PenOf(const PenDesc& desc) const {
    if (desc.style == PS_NULL) return QPen(Qt::NoPen);
    QPen pen(ColorFromRGB(desc.color));
    pen.setWidth(desc.width);
    const bool thin = desc.width <= 1;
    pen.setCapStyle(thin ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(thin ? Qt::MiterJoin : Qt::RoundJoin);
    const QList<qreal> dashes = DashesOfPenStyle(desc.style);
    if (thin && !dashes.isEmpty()) pen.setDashPattern(dashes);
    return pen;
}

void cMetaDC::ApplyPen() {
    if (Recording()) painter_.setPen(penCustom_ ? customPen_ : PenOf(pen_));
}

void cMetaDC::ApplyBrush() {
    if (!Recording()) return;
    QBrush brush;
    switch (brush_.kind) {
        case BrushSolid: brush = QBrush(ColorFromRGB(brush_.color)); break;
        case BrushHollow: brush = QBrush(Qt::NoBrush); break;
        case BrushHatched: brush = QBrush(ColorFromRGB(brush_.color), HatchBrushStyle(brush_.hatch)); break;
        case BrushPattern: brush = QBrush(brush_.pattern); break;
    }
    painter_.setBrush(brush);
}

QPen cMetaDC::hPen() const { return Recording() ? painter_.pen() : QPen(Qt::NoPen); }

void cMetaDC::SethPen(const QPen& hNewPen) {
    if (!Recording()) return;
    customPen_ = hNewPen;
    penCustom_ = true;
    // The descriptor is kept in step, so DrawWidth reports the width rounded and any visible style
    // reads as PS_SOLID. A later SetDrawStyle, SetDrawWidth or SetForeColor rebuilds the pen from
    // this descriptor and drops the custom pen.
    pen_.width = static_cast<std::int32_t>(std::lround(hNewPen.widthF()));
    pen_.color = RGBFromColor(hNewPen.color());
    pen_.style = hNewPen.style() == Qt::NoPen ? PS_NULL : PS_SOLID;
    ApplyPen();
}

void cMetaDC::SetPen(std::int32_t Style, std::int32_t Width, std::int32_t Color) {
    if (!Recording() || Style < PS_SOLID || Style > PS_INSIDEFRAME) return;
    // A negative width becomes 0, and the colour passes through cDC::TranslateColor before it is
    // stored.
    pen_ = PenDesc{Style, std::max(Width, 0), cDC::TranslateColor(Color)};
    penCustom_ = false;
    ApplyPen();
}

std::int32_t cMetaDC::DrawStyle() const { return Recording() ? pen_.style : 0; }
void cMetaDC::SetDrawStyle(std::int32_t lNewValue) { SetPen(lNewValue, pen_.width, pen_.color); }
std::int32_t cMetaDC::DrawWidth() const { return Recording() ? pen_.width : 0; }
void cMetaDC::SetDrawWidth(std::int32_t lNewValue) { SetPen(pen_.style, lNewValue, pen_.color); }
std::int32_t cMetaDC::ForeColor() const { return Recording() ? pen_.color : 0; }
void cMetaDC::SetForeColor(std::int32_t lNewValue) { SetPen(pen_.style, pen_.width, lNewValue); }

QBrush cMetaDC::hBrush() const { return Recording() ? painter_.brush() : QBrush(); }

void cMetaDC::SethBrush(const QBrush& hNewBrush) {
    if (!Recording()) return;
    BrushDesc desc;
    desc.color = RGBFromColor(hNewBrush.color());
    const std::int32_t hatch = HatchOfBrushStyle(hNewBrush.style());
    switch (hNewBrush.style()) {
        case Qt::SolidPattern: desc.kind = BrushSolid; break;
        case Qt::NoBrush: desc.kind = BrushHollow; break;
        case Qt::TexturePattern:
            desc.kind = BrushPattern;
            desc.pattern = hNewBrush.textureImage();
            break;
        default:
            // A style with no hatch equivalent leaves the current brush as it was.
            if (hatch < 0) return;  // not a brush this surface knows
            desc.kind = BrushHatched;
            desc.hatch = hatch;
            break;
    }
    brush_ = desc;
    ApplyBrush();
}

void cMetaDC::SetBrush(std::int32_t Style, std::int32_t Color) {
    if (!Recording() || Style < FS_SOLID || Style > FS_DIAGCROSS) return;
    BrushDesc desc;
    desc.color = cDC::TranslateColor(Color);
    // FS_SOLID and FS_HOLLOW map to their own kinds, and every other accepted style is hatched.
    // Its hatch index is Style - FS_HORIZONTAL when Style is at least FS_HORIZONTAL, otherwise 0.
    desc.kind = Style == FS_SOLID ? BrushSolid : Style == FS_HOLLOW ? BrushHollow : BrushHatched;
    desc.hatch = Style >= FS_HORIZONTAL ? Style - FS_HORIZONTAL : 0;
    brush_ = desc;
    ApplyBrush();
}

// Pattern brushes fall to the default case and report FS_SOLID.
std::int32_t cMetaDC::FillStyle() const {
    if (!Recording()) return 0;
    switch (brush_.kind) {
        case BrushHollow: return FS_HOLLOW;
        case BrushHatched: return brush_.hatch + FS_HORIZONTAL;
        default: return FS_SOLID;
    }
}

void cMetaDC::SetFillStyle(std::int32_t lNewValue) { SetBrush(lNewValue, brush_.color); }
std::int32_t cMetaDC::FillColor() const { return Recording() ? brush_.color : 0; }

// Only the colour changes and the brush kind stays. ApplyBrush does not use the colour for a
// pattern brush.
void cMetaDC::SetFillColor(std::int32_t lNewValue) {
    if (!Recording()) return;
    brush_.color = cDC::TranslateColor(lNewValue);
    ApplyBrush();
}

// The pattern keeps the current fill colour, so a later SetFillStyle brings that colour back.
void cMetaDC::FillPattern(const QImage& hBitmap) {
    if (!Recording() || hBitmap.isNull()) return;
    BrushDesc desc;
    desc.kind = BrushPattern;
    desc.color = brush_.color;
    desc.pattern = hBitmap.convertToFormat(QImage::Format_RGB32);
    brush_ = desc;
    ApplyBrush();
}

QFont cMetaDC::hFont() const { return Recording() ? painter_.font() : QFont(); }

// The font is held only by the painter, so opening a new recording loses it.
void cMetaDC::SethFont(const QFont& hNewFont) {
    if (Recording()) painter_.setFont(hNewFont);
}

// Closing first means the copy holds everything drawn so far. The bounding rectangle is copied
// along with the data.
std::optional<QPicture> cMetaDC::Picture() {
    CloseRecording();
    if (!picture_) return std::nullopt;
    QPicture copy;
    copy.setData(picture_->data(), picture_->size());  // a deep copy the caller owns
    copy.setBoundingRect(picture_->boundingRect());
    return copy;
}
