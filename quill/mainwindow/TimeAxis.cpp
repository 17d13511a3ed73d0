/*
 * Builds and draws the time strip. LabelText turns a sample offset into text, and Labels walks the
 * view's visible blocks, placing each block's number and a time label every 100 pixels. LabelBox
 * gives a label's rectangle. DrawTimeAxis paints each block's ticks, then all labels. Blocks and
 * caches come from the global Document.
 */
#include "TimeAxis.h"

#include "Formats.h"
#include "GDIutils.h"
#include "NumberPattern.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace {

// Block numbers stand out from the times in bold.
QFont BoldFont(const QFont& font) {
    QFont bold = font;
    bold.setBold(true);
    return bold;
}

}  // namespace

namespace TimeAxis {

QString LabelText(std::int32_t n, float rate, std::int32_t samplesPerPixel) {
    if (!(rate > 0) || samplesPerPixel < 1) return QString();
    // r is pixels per second. Rate 1000 with 1 sample per pixel gives r 1000, which is not above
    // 1000, so the one-decimal pattern is used.
    const float r = rate / static_cast<float>(samplesPerPixel);
    const double seconds = static_cast<double>(n) / rate;
    if (r > 1000) return PatternNumber(seconds, 1, 3);
    if (r > 100) return PatternNumber(seconds, 1, 1);
    if (r > 10) return PatternNumber(seconds, 0, 0);
    // The elapsed time as a clock reads it: whole days are dropped.
    const double whole = RoundHalfEven(seconds);
    const auto total = static_cast<long long>(whole);
    const long long hours = total / 3600 % 24;
    const int minutes = static_cast<int>(total / 60 % 60);
    const int secs = static_cast<int>(total % 60);
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}

std::vector<Label> Labels(const ChartView& view) {
    std::vector<Label> labels;
    // A negative FirstViewBlock draws nothing, and the walk stops at the first block missing from
    // the caches or blocks.
    for (std::int16_t b = view.FirstViewBlock; b >= 0 && b <= view.LastViewBlock; ++b) {
        if (b >= static_cast<int>(Document.Caches.size()) || b >= static_cast<int>(Document.Blocks.size())) break;
        BlockView block(Document.Caches[b]);
        const float rate = Document.Blocks[b].Rate;
        // The block number, counted from 1, appears only when the block's StepSample is 0.
        if (block.StepSample() == 0) labels.push_back({block.StepX(), QStringLiteral(" %1 ").arg(b + 1), true});
        for (std::int32_t x = 0; x <= block.StepPixels(); x += 100) {
            // Computed in 64 bits. Offsets 0 and 1 get no time label, so a block's start shows
            // only its number.
            const std::int64_t n = static_cast<std::int64_t>(x) * view.SamplesPerPixel + block.StepSample();
            if (n <= 1) continue;
            labels.push_back({block.StepX() + x, LabelText(static_cast<std::int32_t>(n), rate, view.SamplesPerPixel), false});
        }
    }
    return labels;
}

QRect LabelBox(const Label& label, const QFont& font) {
    if (label.Block) {
        const QFontMetrics bold(BoldFont(font));
        // A block label's box starts one pixel higher and is two pixels taller than a time
        // label's, framing the bold text drawn at y 8.
        return QRect(label.X, 7, bold.horizontalAdvance(label.Text), 2 + bold.height());
    }
    const QFontMetrics metrics(font);
    return QRect(label.X, 8, metrics.horizontalAdvance(label.Text), metrics.height());
}

void DrawTimeAxis(QImage& strip, const ChartView& view, const QFont& font) {
    strip.fill(Qt::white);
    QPainter painter(&strip);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    const QFont bold = BoldFont(font);
    const QFontMetrics boldMetrics(bold);
    const QPalette palette = QApplication::palette();

    for (std::int16_t b = view.FirstViewBlock; b >= 0 && b <= view.LastViewBlock; ++b) {
        if (b >= static_cast<int>(Document.Caches.size())) break;
        BlockView block(Document.Caches[b]);
        painter.save();
        painter.translate(block.StepX(), 0);
        // Three polyline points per 20 pixels, capped at the size of TickMarksX: 100 pixels gives
        // 18 points.
        const std::size_t points = std::min<std::size_t>(3 * (block.StepPixels() / 20 + 1), TickMarksX.size());
        if (points > 1) painter.drawPolyline(TickMarksX.data(), static_cast<int>(points));
        painter.restore();
    }
    for (const Label& label : Labels(view)) {
        if (label.Block) {
            painter.setFont(bold);
            // Font and pen are restored after each block label, so the time labels that follow
            // draw in plain black.
            painter.fillRect(LabelBox(label, font), palette.color(QPalette::Highlight));
            painter.setPen(palette.color(QPalette::HighlightedText));
            painter.drawText(label.X, 8 + boldMetrics.ascent(), label.Text);
            painter.setFont(font);
            painter.setPen(Qt::black);
        } else if (label.X >= 0) {
            // A label whose tick has left the strip would show only its end.
            painter.drawText(label.X, 8 + metrics.ascent(), label.Text);
        }
    }
}

}  // namespace TimeAxis
