/*
 * Paints the six-cell read-out into an off-screen image, which paintEvent copies to the widget.
 * ChangeDisplay draws "888888" in the unlit colour to make background_. Each DrawDisplay then
 * starts face_ from that image and lights the segments of text_. FormatDisplayText is called with
 * places = 5 - dotCell_, which keeps the dot cell and the digits aligned.
 */
#include "Display.h"

#include "Formats.h"
#include "mDisplay.h"

#include <QPainter>
#include <QPolygon>

#include <cmath>

namespace panelmeter {

Display::Display(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Display"));
    setFixedSize(Width, Height);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The colour scheme is initialised only while ColourDepth is 0.
    if (ColourDepth == 0) InitDisplay();
    ChangeDisplay();
    text_ = QString(6, QChar(0));
    dotCell_ = 2;
    value_ = 0;
}

void Display::ChangeDisplay() {
    const bool showing = showing_;
    const QString text = text_;
    const std::int16_t dot = dotCell_;
    background_ = QImage(Width, Height, QImage::Format_RGB32);
    background_.fill(BackgroundColour);
    face_ = background_;
    lit_ = UnlitColour;
    text_ = QStringLiteral("888888");
    // The background pattern has no dot, since a dotCell_ of -1 matches no cell.
    dotCell_ = -1;
    DrawDisplay();
    background_ = face_;
    lit_ = LitColour;
    text_ = text;
    dotCell_ = dot;
    // A reading on show stays in the new colours; a cleared display stays dark.
    showing_ = showing;
    if (showing_) DrawDisplay();
    update();
}

void Display::SetValue(float v) {
    value_ = v;
    // With dotCell_ 3, places are 2: 12.5 becomes "  1250", with the dot on cell 3, which reads
    // 12.50.
    text_ = FormatDisplayText(value_, 5 - dotCell_);
    DrawDisplay();
}

void Display::SetDecimalDot(std::int16_t places) {
    const int p = places < 0 ? 0 : places > 5 ? 5 : places;
    dotCell_ = std::int16_t(5 - p);
    text_ = FormatDisplayText(value_, p);
    DrawDisplay();
}

void Display::ClearDisplay() {
    showing_ = false;
    face_ = background_;
    value_ = 0;
    update();
}

void Display::ShowFailedReading() {
    const std::int16_t dot = dotCell_;
    text_ = QStringLiteral("------");
    dotCell_ = -1;
    DrawDisplay();
    dotCell_ = dot;
}

QString Display::FormatDisplayText(float value, int p) {
    const auto r = float(RoundHalfEven(double(value), p));
    QString f;
    if (p > 0) f = QString::number(double(r), 'f', p).right(p);
    const auto n = std::int64_t(std::trunc(double(r)));
    if (n == 0) {
        // trunc loses the sign of values between -1 and 1, so the sign is added here: -0.5 at 2
        // places gives "  -050".
        if (p < 5) f.prepend(QLatin1Char('0'));
        if (value < 0) f.prepend(QLatin1Char('-'));
    } else {
        // The integer part is too wide: at 2 places only 3 digits remain, so 1000 gives "E     ".
        if (std::llabs(n) >= std::llround(std::pow(10.0, 5 - p))) return QStringLiteral("E     ");
        f.prepend(QString::number(n));
    }
    return f.rightJustified(6, QLatin1Char(' '));
}

void Display::DrawDisplay() {
    showing_ = true;
    face_ = background_;
    QPainter p(&face_);
    p.setPen(lit_);
    p.setBrush(lit_);
    const bool overflow = text_.startsWith(QLatin1Char('E'));
    for (int i = 0; i < 6; ++i) {
        p.save();
        // Cells are 29 px apart, inset 5 px from the left and top.
        p.translate(5 + 29 * i, 5);
        CharToSegments(i < text_.size() ? text_[i] : QChar(' '));
        for (int s = 0; s < 6; ++s) {
            if (SegmentOn[s]) p.drawPolygon(SegmentPolygons[s].data(), 4);
        }
        if (SegmentOn[6]) p.drawPolygon(MiddleSegment.data(), 6);
        if (i == dotCell_ && !overflow) p.drawPolygon(DotPolygon.data(), 4);
        p.restore();
    }
    p.end();
    update();
}

void Display::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, face_);
}

void Display::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Any resize is undone, so the widget keeps its fixed size.
    if (width() != Width || height() != Height) resize(Width, Height);
}

}  // namespace panelmeter
