/*
 * Draws each toolbar icon at run time on a transparent 16 × 16 pixmap. Picture prepares the
 * painter with a black one-pixel pen and no antialiasing, then passes it to a drawing function.
 * Magnifier, Chart and Sine each draw a pair of icons that differ by one flag. ToolbarImages lists
 * the nine icons in image-list order.
 */
#include "AmplifierImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace AmplifierImages {

namespace {

QIcon Picture(const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    draw(p);
    // The painter is ended before the pixmap is turned into an icon, so the icon holds the
    // finished drawing.
    p.end();
    return QIcon(pixmap);
}

void Magnifier(QPainter& p, bool plus) {
    p.drawEllipse(1, 1, 9, 9);
    p.drawLine(9, 9, 14, 14);
    p.drawLine(10, 9, 14, 13);
    p.drawLine(3, 5, 8, 5);
    if (plus) p.drawLine(5, 3, 5, 8);
}

void Sine(QPainter& p, bool fill) {
    QPainterPath wave;
    wave.moveTo(1, 8);
    wave.cubicTo(4, 0, 6, 0, 8, 8);
    wave.cubicTo(10, 16, 12, 16, 15, 8);
    // The filled area is closed along the baseline at y = 8, so both half waves are filled between
    // the curve and that line.
    if (fill) {
        QPainterPath area = wave;
        area.lineTo(15, 8);
        area.lineTo(1, 8);
        p.fillPath(area, QColor(0, 0, 160));
    }
    p.setPen(QPen(QColor(0, 0, 160), 1));
    p.drawPath(wave);
    // The dotted grey zero line is drawn last, so it shows over the fill.
    p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    p.drawLine(1, 8, 15, 8);
}

void Chart(QPainter& p, bool fixed) {
    p.drawRect(1, 2, 13, 11);
    p.setPen(QPen(QColor(0, 128, 0), 1));
    p.drawPolyline(QPolygon({QPoint(2, 10), QPoint(5, 5), QPoint(8, 9), QPoint(12, 4)}));
    // The fixed variant adds a vertical grey line across the chart.
    if (fixed) {
        p.setPen(QPen(Qt::darkGray, 1));
        p.drawLine(9, 3, 9, 12);
    }
}

}  // namespace

// The order is the image-list order that the header documents. Moving an entry changes which
// picture appears at that index.
QList<QIcon> ToolbarImages() {
    return {
        Picture([](QPainter& p) { Magnifier(p, true); }),
        Picture([](QPainter& p) { Magnifier(p, false); }),
        Picture([](QPainter& p) {
            p.drawLine(1, 8, 14, 8);
            p.drawLine(3, 5, 1, 8);
            p.drawLine(3, 11, 1, 8);
            p.drawText(QRect(5, 0, 10, 8), Qt::AlignCenter, QStringLiteral("0"));
        }),
        Picture([](QPainter& p) { p.setBrush(QColor(0, 128, 0)); p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 8), QPoint(4, 14)})); }),
        Picture([](QPainter& p) { p.setBrush(QColor(160, 0, 0)); p.drawRect(3, 3, 10, 10); }),
        Picture([](QPainter& p) { Chart(p, false); }),
        Picture([](QPainter& p) { Chart(p, true); }),
        Picture([](QPainter& p) { Sine(p, false); }),
        Picture([](QPainter& p) { Sine(p, true); }),
    };
}

}  // namespace AmplifierImages
