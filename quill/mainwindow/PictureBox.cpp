#include "PictureBox.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    // The image covers the box; the toolkit need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool PictureBox::FitImage(const QColor& fill, bool clear) {
    const QSize size(std::max(width(), 1), std::max(height(), 1));
    if (Image.size() != size || Image.format() != QImage::Format_RGB32) {
        Image = QImage(size, QImage::Format_RGB32);
        clear = true;
    }
    if (clear) Image.fill(fill);
    return clear;
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect shown = event->rect() & Image.rect();
    if (!shown.isEmpty()) painter.drawImage(shown.topLeft(), Image, shown);
    // Whatever the image leaves uncovered (a box grown since its last drawing).
    const QRegion rest = QRegion(event->rect()) - QRegion(Image.rect());
    for (const QRect& r : rest) painter.fillRect(r, palette().color(backgroundRole()));
}
