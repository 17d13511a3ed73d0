/*
 * Shows a persistent image, possibly held as a ring turned by ImageOrigin, and lays overlays over
 * a copy of it without ever drawing into Image: an inverted band, XOR marks and text boxes. With
 * no overlay, paintEvent draws straight from the image, splitting a turned ring into two parts.
 * Otherwise ShownPart unrolls the exposed area and Compose draws onto that copy. Each setter
 * invalidates both the old and the new area, so whatever moved is repainted from the image.
 */
#include "PictureBox.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    // The image covers the box; the toolkit need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool PictureBox::FitImage(const QColor& fill, bool clear) {
    // The minimum of 1 keeps the image non-null while the widget has zero size.
    const QSize size(std::max(width(), 1), std::max(height(), 1));
    if (Image.size() != size || Image.format() != QImage::Format_RGB32) {
        Image = QImage(size, QImage::Format_RGB32);
        clear = true;
    }
    // When the image is kept, a turned ring is first unrolled, so resetting ImageOrigin to 0 still
    // shows the same content.
    if (clear)
        Image.fill(fill);
    else if (Turned())
        Image = ShownPart(Image.rect());
    ImageOrigin = 0;
    return clear;
}

bool PictureBox::Turned() const {
    // An origin of 0 or beyond the width counts as straight; only RGB32 is unrolled, because
    // ShownPart copies 4 bytes per pixel.
    return ImageOrigin > 0 && ImageOrigin < Image.width() && Image.format() == QImage::Format_RGB32;
}

QImage PictureBox::ShownPart(const QRect& area) const {
    if (!Turned()) return Image.copy(area).convertToFormat(QImage::Format_RGB32);
    QImage part(area.size(), QImage::Format_RGB32);
    const int w = Image.width();
    // Box column x is image column (x + ImageOrigin) mod w: at most two runs per row.
    const int from = (area.left() + ImageOrigin) % w;
    const int first = std::min(area.width(), w - from);
    for (int y = 0; y < area.height(); ++y) {
        const uchar* line = Image.constScanLine(area.top() + y);
        uchar* to = part.scanLine(y);
        std::memcpy(to, line + 4 * from, 4 * static_cast<std::size_t>(first));
        // When first covers the whole width, this copies zero bytes.
        std::memcpy(to + 4 * first, line, 4 * static_cast<std::size_t>(area.width() - first));
    }
    return part;
}

QRect PictureBox::MarkRect(const QPoint& topLeft) const { return QRect(topLeft, MarkPicture.size()); }

void PictureBox::ToggleMark(const QPoint& topLeft) {
    const auto found = std::find(Marks.begin(), Marks.end(), topLeft);
    if (found != Marks.end())
        Marks.erase(found);
    else
        Marks.push_back(topLeft);
    update(MarkRect(topLeft));
}

void PictureBox::SetBoxes(std::vector<TextBox> boxes) {
    // drawRect's outline reaches one pixel past Rect's right and bottom edges, so each area is
    // grown by one; the old boxes are invalidated so that they disappear.
    for (const TextBox& box : Boxes) update(box.Rect.adjusted(0, 0, 1, 1));
    Boxes = std::move(boxes);
    for (const TextBox& box : Boxes) update(box.Rect.adjusted(0, 0, 1, 1));
}

void PictureBox::SetBand(int x1, int x2) {
    // Every empty band becomes 0,0, so two empty bands compare equal and cause no repaint.
    if (x2 <= x1) x1 = x2 = 0;
    if (x1 == BandX1 && x2 == BandX2) return;
    update(QRect(BandX1, 0, BandX2 - BandX1, height()));
    BandX1 = x1;
    BandX2 = x2;
    update(QRect(BandX1, 0, BandX2 - BandX1, height()));
}

void PictureBox::ClearOverlay() {
    if (Marks.empty() && Boxes.empty()) return;
    Marks.clear();
    Boxes.clear();
    update();
}

void PictureBox::Compose(QImage& part, const QPoint& origin) const {
    const QRect area(origin, part.size());
    const int left = std::max(BandX1, area.left());
    const int right = std::min(BandX2, area.right() + 1);
    for (int y = 0; y < part.height() && left < right; ++y) {
        auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
        // XOR on the low 24 bits inverts red, green and blue and leaves the alpha byte unchanged.
        for (int x = left; x < right; ++x) line[x - origin.x()] ^= 0x00FFFFFFu;
    }
    const QImage mark = MarkPicture.convertToFormat(QImage::Format_RGB32);
    for (const QPoint& corner : Marks) {
        // The mark is clipped to the part; subtracting the corner gives the mark's own rows and
        // columns, and black mark bits leave pixels unchanged.
        const QRect hit = MarkRect(corner) & area;
        for (int y = hit.top(); y <= hit.bottom(); ++y) {
            const auto* bits = reinterpret_cast<const QRgb*>(mark.constScanLine(y - corner.y()));
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(y - origin.y()));
            for (int x = hit.left(); x <= hit.right(); ++x)
                line[x - origin.x()] ^= bits[x - corner.x()] & 0x00FFFFFFu;
        }
    }
    if (Boxes.empty()) return;
    QPainter painter(&part);
    // The translation lets the boxes be drawn in box coordinates onto the part.
    painter.translate(-origin);
    painter.setFont(font());
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    for (const TextBox& box : Boxes) {
        if (!(box.Rect.adjusted(0, 0, 1, 1) & area).isEmpty()) {
            painter.drawRect(box.Rect);
            painter.drawText(QPoint(box.Rect.left() + 2, box.TextTop + painter.fontMetrics().ascent()), box.Text);
        }
    }
}

QImage PictureBox::Shown() const {
    QImage shown = Turned() ? ShownPart(Image.rect()) : Image.convertToFormat(QImage::Format_RGB32);
    Compose(shown, QPoint(0, 0));
    return shown;
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect shown = event->rect() & Image.rect();
    if (!shown.isEmpty()) {
        // The fast path applies with no overlay at all, because nothing then needs a writable
        // copy.
        if (Marks.empty() && Boxes.empty() && BandX1 == BandX2) {
            if (!Turned()) {
                painter.drawImage(shown.topLeft(), Image, shown);
            } else {
                // The ring in its two parts, each straight from the image.
                const int w = Image.width();
                const int from = (shown.left() + ImageOrigin) % w;
                const int first = std::min(shown.width(), w - from);
                painter.drawImage(shown.topLeft(), Image, QRect(from, shown.top(), first, shown.height()));
                if (first < shown.width())
                    painter.drawImage(QPoint(shown.left() + first, shown.top()), Image,
                                      QRect(0, shown.top(), shown.width() - first, shown.height()));
            }
        } else {
            QImage part = ShownPart(shown);
            Compose(part, shown.topLeft());
            painter.drawImage(shown.topLeft(), part);
        }
    }
    // Whatever the image leaves uncovered (a box grown since its last drawing).
    const QRegion rest = QRegion(event->rect()) - QRegion(Image.rect());
    // The opaque-paint attribute means nothing was erased, so any area outside the image is filled
    // here.
    for (const QRect& r : rest) painter.fillRect(r, palette().color(backgroundRole()));
}
