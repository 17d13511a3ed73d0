/*
 * Stores a range, a position, a step and two colours, and paints them. Each setter that touches
 * the position clamps it into the range, whichever way round that range is given, and schedules a
 * repaint. paintEvent draws a sunken border and fills the share (pos - low) / (high - low) of the
 * inside. The fill grows rightwards, or upwards from the bottom when vertical, as one bar or as
 * spaced blocks.
 */
#include "ProgressWindow.h"

#include <QPainter>

#include <algorithm>

ProgressWindow::ProgressWindow(bool vertical, bool smooth, QWidget* parent)
    : QWidget(parent), vertical_(vertical), smooth_(smooth) {
    setObjectName(QStringLiteral("msctls_progress32"));
    back_ = palette().color(QPalette::Button);
    bar_ = palette().color(QPalette::Highlight);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

std::int32_t ProgressWindow::Clamp(std::int32_t pos) const {
    // Works with a reversed range too: with low 100 and high 0, positions are clamped into 0..100.
    return std::clamp(pos, std::min(low_, high_), std::max(low_, high_));
}

void ProgressWindow::SetRange32(std::int32_t low, std::int32_t high) {
    low_ = low;
    high_ = high;
    pos_ = Clamp(pos_);
    update();
}

std::int32_t ProgressWindow::SetPos(std::int32_t pos) {
    const std::int32_t previous = pos_;
    pos_ = Clamp(pos);
    update();
    return previous;
}

std::int32_t ProgressWindow::SetStep(std::int32_t step) {
    const std::int32_t previous = step_;
    step_ = step;
    return previous;
}

std::int32_t ProgressWindow::StepIt() {
    const std::int32_t previous = pos_;
    std::int64_t next = std::int64_t(pos_) + step_;
    // The sum is computed in 64 bits so pos + step cannot overflow. Example: with range 0..100,
    // pos 95 and step 10, the sum 105 wraps to 5.
    if (next > high_) next = low_ + (next - high_);  // starts over from the low end
    pos_ = Clamp(std::int32_t(next));
    update();
    return previous;
}

void ProgressWindow::SetBkColor(const QColor& color) {
    back_ = color;
    update();
}

void ProgressWindow::SetBarColor(const QColor& color) {
    bar_ = color;
    update();
}

void ProgressWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), back_);
    // A sunken one-pixel border; the bar fills what lies inside it.
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    const double span = double(high_) - double(low_);
    // A reversed or empty range, or a size with no room inside the border, draws no bar.
    if (span <= 0 || inner.isEmpty()) return;
    const double part = (double(pos_) - double(low_)) / span;
    const int length = vertical_ ? inner.height() : inner.width();
    // The length is rounded: range 0..100, pos 50 and an inside 98 wide fill 49 pixels.
    const int filled = int(length * part + 0.5);
    if (filled <= 0) return;
    if (smooth_) {
        if (vertical_) p.fillRect(inner.left(), inner.bottom() + 1 - filled, inner.width(), filled, bar_);
        else p.fillRect(inner.left(), inner.top(), filled, inner.height(), bar_);
        return;
    }
    // Blocks two thirds as long as the bar is thick, two pixels apart.
    const int thick = vertical_ ? inner.width() : inner.height();
    const int block = std::max(2, thick * 2 / 3);
    for (int at = 0; at < filled; at += block + 2) {
        // Each block is drawn whole and is cut only at the end of the inside, so the last one may
        // reach past filled. Example: thick 18 gives blocks of 12 at 0, 14, 28 and 42, so the last
        // ends at 54 when filled is 49.
        const int n = std::min(block, length - at);
        if (vertical_) p.fillRect(inner.left(), inner.bottom() + 1 - at - n, inner.width(), n, bar_);
        else p.fillRect(inner.left() + at, inner.top(), n, inner.height(), bar_);
    }
}
