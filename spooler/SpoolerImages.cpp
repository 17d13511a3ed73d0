#include "SpoolerImages.h"

#include <QPainter>
#include <QPainterPath>

namespace spooler {

namespace {

QPixmap Blank(int side = 16) {
    QPixmap pixmap(side, side);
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

QPixmap FilePicture() {
    QPixmap pixmap = Blank();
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
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(120, 0, 0));
    p.setBrush(QColor(220, 30, 30));
    p.drawEllipse(QRectF(2, 2, 12, 12));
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

QPixmap StatusPicture(int index) {
    QPixmap pixmap = Blank(20);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill[] = {QColor(150, 150, 150), QColor(40, 170, 60), QColor(220, 40, 30)};
    p.setPen(QColor(40, 40, 40));
    p.setBrush(fill[std::clamp(index, 0, 2)]);
    p.drawEllipse(QRectF(2, 2, 16, 16));
    if (index == 2) {
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(10, 5, 10, 11);
        p.drawPoint(10, 14);
    }
    return pixmap;
}

}  // namespace spooler
