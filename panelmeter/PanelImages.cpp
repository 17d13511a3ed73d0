/*
 * Draws three toolbar pictures with QPainter, each on a pixmap from BlankPicture.
 */
#include "PanelImages.h"

#include <QPainter>

namespace panelmeter {

QPixmap ReadPicture() {
    QPixmap pixmap = BlankPicture();
    QPainter p(&pixmap);
    p.setPen(QColor(20, 20, 20));
    p.setBrush(QColor(143, 188, 139));
    // An outlined, filled rectangle with three strokes inside it.
    p.drawRect(1, 3, 13, 9);
    p.drawLine(4, 6, 4, 9);
    p.drawLine(7, 6, 10, 6);
    p.drawLine(10, 6, 10, 9);
    return pixmap;
}

QPixmap StartPicture() {
    QPixmap pixmap = BlankPicture();
    QPainter p(&pixmap);
    // Antialiasing keeps the slanted edges of the triangle smooth.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0, 90, 0));
    p.setBrush(QColor(40, 170, 60));
    const QPointF triangle[] = {QPointF(4, 2), QPointF(13, 8), QPointF(4, 14)};
    p.drawPolygon(triangle, 3);
    return pixmap;
}

QPixmap StylePicture() {
    QPixmap pixmap = BlankPicture();
    QPainter p(&pixmap);
    const QColor colours[] = {QColor(143, 188, 139), QColor(0, 200, 0), QColor(220, 0, 0)};
    // Three bars, each 4 px wide at 5 px steps, one in each of the colours above.
    for (int i = 0; i < 3; ++i) p.fillRect(1 + i * 5, 2, 4, 12, colours[i]);
    return pixmap;
}

}  // namespace panelmeter
