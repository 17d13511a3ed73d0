/*
 * Paints small toolbar and status pictures onto pixmaps from BlankPicture. Each function draws
 * from scratch and returns a new pixmap by value.
 */
#include "SpoolerImages.h"

#include <QPainter>
#include <QPainterPath>

namespace spooler {

QPixmap FilePicture() {
    QPixmap pixmap = BlankPicture();
    QPainter p(&pixmap);
    p.setPen(QColor(30, 30, 60));
    p.setBrush(QColor(60, 80, 160));
    p.drawRect(1, 1, 13, 13);
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(4, 1, 7, 5);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(3, 9, 9, 5);
    return pixmap;
}

QPixmap StartPicture() {
    QPixmap pixmap = BlankPicture();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(120, 0, 0));
    p.setBrush(QColor(220, 30, 30));
    p.drawEllipse(QRectF(2, 2, 12, 12));
    return pixmap;
}

QPixmap StatusPicture(int index) {
    QPixmap pixmap = BlankPicture(20);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill[] = {QColor(150, 150, 150), QColor(40, 170, 60), QColor(220, 40, 30)};
    p.setPen(QColor(40, 40, 40));
    // Out-of-range indexes are clamped to the grey or red fill.
    p.setBrush(fill[std::clamp(index, 0, 2)]);
    p.drawEllipse(QRectF(2, 2, 16, 16));
    // The white mark is drawn only for exactly 2, so a clamped larger index gets the red disc
    // without it.
    if (index == 2) {
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(10, 5, 10, 11);
        p.drawPoint(10, 14);
    }
    return pixmap;
}

}  // namespace spooler
