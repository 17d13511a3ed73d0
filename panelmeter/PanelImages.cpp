#include "PanelImages.h"

#include <QPainter>

namespace panelmeter {

namespace {

QPixmap Blank() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace

QPixmap ConverterPicture() {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(QColor(70, 90, 120));
    p.drawRect(3, 3, 9, 9);
    for (int i = 4; i <= 11; i += 3) {
        p.drawLine(i, 0, i, 2);
        p.drawLine(i, 13, i, 15);
        p.drawLine(0, i, 2, i);
        p.drawLine(13, i, 15, i);
    }
    return pixmap;
}

QPixmap SettingsPicture() {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setPen(QColor(40, 40, 40));
    for (int row = 0; row < 3; ++row) {
        const int y = 3 + row * 5;
        p.drawLine(1, y, 14, y);
        p.setBrush(QColor(200, 160, 40));
        p.drawRect(row == 1 ? 9 : 3, y - 2, 3, 4);
    }
    return pixmap;
}

QPixmap ReadPicture() {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setPen(QColor(20, 20, 20));
    p.setBrush(QColor(143, 188, 139));
    p.drawRect(1, 3, 13, 9);
    p.drawLine(4, 6, 4, 9);
    p.drawLine(7, 6, 10, 6);
    p.drawLine(10, 6, 10, 9);
    return pixmap;
}

QPixmap StartPicture() {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0, 90, 0));
    p.setBrush(QColor(40, 170, 60));
    const QPointF triangle[] = {QPointF(4, 2), QPointF(13, 8), QPointF(4, 14)};
    p.drawPolygon(triangle, 3);
    return pixmap;
}

QPixmap StopPicture() {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setPen(QColor(20, 20, 20));
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(3, 3, 10, 10);
    return pixmap;
}

QPixmap StylePicture() {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    const QColor colours[] = {QColor(143, 188, 139), QColor(0, 200, 0), QColor(220, 0, 0)};
    for (int i = 0; i < 3; ++i) p.fillRect(1 + i * 5, 2, 4, 12, colours[i]);
    return pixmap;
}

}  // namespace panelmeter
