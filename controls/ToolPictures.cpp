/*
 * Draws 16-pixel toolbar pictures with QPainter on transparent pixmaps made by BlankPicture.
 */
#include "ToolPictures.h"

#include <QPainter>

QPixmap BlankPicture(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap ConverterPicture() {
    QPixmap pixmap = BlankPicture();
    QPainter p(&pixmap);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(QColor(70, 90, 120));
    p.drawRect(3, 3, 9, 9);
    // i takes 4, 7 and 10, giving three short pins on each side of the body, which spans 3 to 12.
    for (int i = 4; i <= 11; i += 3) {
        p.drawLine(i, 0, i, 2);
        p.drawLine(i, 13, i, 15);
        p.drawLine(0, i, 2, i);
        p.drawLine(13, i, 15, i);
    }
    return pixmap;
}

QPixmap SettingsPicture() {
    QPixmap pixmap = BlankPicture();
    QPainter p(&pixmap);
    p.setPen(QColor(40, 40, 40));
    // Three slider rows at y 3, 8 and 13, with the middle row's knob set to the right of the
    // others.
    for (int row = 0; row < 3; ++row) {
        const int y = 3 + row * 5;
        p.drawLine(1, y, 14, y);
        p.setBrush(QColor(200, 160, 40));
        p.drawRect(row == 1 ? 9 : 3, y - 2, 3, 4);
    }
    return pixmap;
}

QPixmap StopPicture() {
    QPixmap pixmap = BlankPicture();
    QPainter p(&pixmap);
    p.setPen(QColor(20, 20, 20));
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(3, 3, 10, 10);
    return pixmap;
}
