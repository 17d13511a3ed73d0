/*
 * Paints a style command panel, sunken and flat while pushed_ is set and raised otherwise, with
 * the caption centred on top. A press draws the button down at once, emits MouseDown, and pumps
 * pending events before drawing it up again, so whatever the handlers open happens while the
 * button looks pressed.
 */
#include "MenuButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

// Left off, so that Qt paints the background before paintEvent draws the panel.
MenuButton::MenuButton(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }

void MenuButton::SetCaption(const QString& caption) {
    caption_ = caption;
    pushed_ = false;
    repaint();
}

QSize MenuButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // Example: a caption 40 pixels wide in a font 13 high gives a hint of 50 by 17.
    return {metrics.horizontalAdvance(caption_) + 10, metrics.height() + 4};
}

void MenuButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= pushed_ ? QStyle::State_Sunken : QStyle::State_Raised;
    if (pushed_) option.features |= QStyleOptionButton::Flat;
    painter.drawPrimitive(QStyle::PE_PanelButtonCommand, option);
    if (caption_.isEmpty()) return;
    // Pressed, the caption moves one pixel right and down.
    QRect text = rect().adjusted(2, 2, -2, -2);
    if (pushed_) text.translate(1, 1);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, caption_);
}

void MenuButton::mousePressEvent(QMouseEvent* event) {
    pushed_ = true;
    repaint();
    emit MouseDown(event->button(), event->modifiers(), qRound(event->position().x()), qRound(event->position().y()));
    QApplication::processEvents();
    pushed_ = false;
    repaint();
}

void MenuButton::mouseDoubleClickEvent(QMouseEvent*) {
    pushed_ = true;
    repaint();
}

void MenuButton::mouseReleaseEvent(QMouseEvent*) {
    // A release after a press has already reset pushed_, so it does nothing here; after a double
    // click it draws the button up.
    if (!pushed_) return;
    pushed_ = false;
    repaint();
}
