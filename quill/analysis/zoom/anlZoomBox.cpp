/*
 * Paints the box's persistent Image and, over a copy of it, a list of transient marks that are
 * toggled rather than added: asking for a mark that is already listed removes it, so the same call
 * undoes itself. Marks are drawn with raster operations into that copy only, never into Image, and
 * paintEvent fills with white any part of the widget the image does not cover.
 */
#include "anlZoomBox.h"

#include "GDIutils.h"
#include "cDC.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

// paintEvent covers every exposed pixel itself, with the image or with white, so Qt need not erase
// the background first.
anlZoomBox::anlZoomBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void anlZoomBox::ClearImage() {
    // A box of zero width or height still gets a 1 x 1 image, so Image is never null after this.
    const QSize size(std::max(width(), 1), std::max(height(), 1));
    // The buffer is reallocated only when the size or format changed; otherwise it is reused and
    // only filled.
    if (Image.size() != size || Image.format() != QImage::Format_RGB32) Image = QImage(size, QImage::Format_RGB32);
    Image.fill(Qt::white);
}

// Equality compares the kind and both ends, so only an identical earlier call is found and
// removed.
void anlZoomBox::Toggle(const Mark& mark) {
    const auto found = std::find(marks_.begin(), marks_.end(), mark);
    if (found != marks_.end()) marks_.erase(found);
    else marks_.push_back(mark);
    update();
}

// A marker is kept as a line of zero length whose ends are both its centre.
void anlZoomBox::InvertMarker(QPoint centre) { Toggle({false, QLine(centre, centre)}); }

void anlZoomBox::InvertLine(QLine line) { Toggle({true, line}); }

void anlZoomBox::PaintMarks(QImage& image) const {
    QPainter painter(&image);
    for (const Mark& mark : marks_) {
        if (mark.Line) {
            QPen pen(Qt::black, 0);
            pen.setDashPattern(DashesOfPenStyle(PS_DOT));
            painter.setPen(pen);
            // NotDestination inverts the pixels under the dots, so the line shows on white, grid
            // and curve alike.
            painter.setCompositionMode(QPainter::RasterOp_NotDestination);
            painter.drawLine(mark.Where);
        } else if (const QPixmap& picture = CursorMark.get(); !picture.isNull()) {
            // White pixels of the mark invert what lies under them.
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter.drawPixmap(mark.Where.p1() - QPoint(5, 5), picture);
        }
    }
}

QImage anlZoomBox::Shown() const {
    QImage shown = Image.copy();
    if (!marks_.empty()) PaintMarks(shown);
    return shown;
}

void anlZoomBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Without marks the image is drawn directly, sparing the copy that Shown makes.
    const QImage shown = marks_.empty() ? Image : Shown();
    const QRect drawn = event->rect() & shown.rect();
    if (!drawn.isEmpty()) painter.drawImage(drawn.topLeft(), shown, drawn);
    // Exposed parts outside the image, as when the widget has grown since the last ClearImage, are
    // painted white.
    const QRegion rest = QRegion(event->rect()) - QRegion(shown.rect());
    for (const QRect& r : rest) painter.fillRect(r, Qt::white);
}
