/*
 * Shows the histogram's graph box by filling it white, drawing Picture, then, while a readout area
 * is set, erasing that area and writing the readout on top; pointer moves are handed on through
 * MouseMove.
 */
#include "anlHistogramBox.h"

#include <QMouseEvent>
#include <QPainter>

anlHistogramBox::anlHistogramBox(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // paintEvent fills the whole box itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void anlHistogramBox::ShowReadout(const QRect& area, const QPoint& origin, const QString& text) {
    area_ = area;
    origin_ = origin;
    readout_ = text;
    update();
}

void anlHistogramBox::Redrawn() {
    area_ = QRect();
    readout_.clear();
    update();
}

void anlHistogramBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(0, 0, Picture);
    if (area_.isValid()) {
        painter.fillRect(area_, Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(origin_, readout_);
    }
}

void anlHistogramBox::mouseMoveEvent(QMouseEvent* event) {
    if (MouseMove) MouseMove(event->position().toPoint().x(), event->position().toPoint().y());
}
