/*
 * Paints the damaged rectangle white, then copies the same rectangle of the picture given through
 * SetPicture over it. Each mouse press, move and release goes to its handler, if one is set.
 */
#include "anlXYGraphBox.h"

#include <QMouseEvent>
#include <QPainter>

anlXYGraphBox::anlXYGraphBox(QWidget* parent) : QWidget(parent) {
    // paintEvent covers every pixel it is asked for, so Qt can skip clearing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void anlXYGraphBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    if (picture_ && !picture_->isNull()) painter.drawImage(event->rect().topLeft(), *picture_, event->rect());
}

void anlXYGraphBox::mousePressEvent(QMouseEvent* event) {
    if (MouseDown) MouseDown(event->button(), event->buttons(), event->position().toPoint());
}

void anlXYGraphBox::mouseMoveEvent(QMouseEvent* event) {
    if (MouseMove) MouseMove(event->button(), event->buttons(), event->position().toPoint());
}

void anlXYGraphBox::mouseReleaseEvent(QMouseEvent* event) {
    if (MouseUp) MouseUp(event->button(), event->buttons(), event->position().toPoint());
}
