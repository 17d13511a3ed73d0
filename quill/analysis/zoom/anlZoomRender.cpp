/*
 * Draws into the zoom view's images. DrawZoomCurve tiles a grid picture shifted with the view and
 * the scale, reads the volts of the visible samples through the shown channel and plots them
 * relative to the zero line. DrawZoomScale and DrawZoomTimeAxis draw tick polylines and the rows
 * and labels that anlZoomScale computed, dropping any text the image would cut. ZoomCurveBuffers
 * is reused from call to call, so its vectors are resized rather than built anew.
 */
#include "anlZoomRender.h"

#include "GDIutils.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The grid repeats every 100 pixels across and 40 down.
constexpr int kGridPeriodX = 100;
constexpr int kGridPeriodY = 40;
// Coordinates further out than this are drawn at it.
constexpr std::int32_t kFarthest = 16383;

// One period of the shared grid picture, its dots in the grid colour.
QImage GridTile() {
    // A grid picture smaller than one period gives a null tile, and the curve is then drawn on
    // plain white.
    const QImage& grid = GridBitmap().hBitmap();
    if (grid.width() < kGridPeriodX || grid.height() < kGridPeriodY) return QImage();
    QImage tile = grid.copy(0, 0, kGridPeriodX, kGridPeriodY);
    // The copy's first palette entry becomes the grid colour and its second white, before
    // conversion to RGB32 for use as a brush texture.
    tile.setColorTable({ZoomGridColor().rgb(), QColor(Qt::white).rgb()});
    return tile.convertToFormat(QImage::Format_RGB32);
}

// Any stored colour index, even a negative one, is clamped to 0..11 before it indexes
// ChannelColors.
QColor ChannelColor(std::int16_t index) { return ColorFromRGB(ChannelColors[static_cast<std::size_t>(std::clamp<int>(index, 0, 11))]); }

}  // namespace

QColor ZoomGridColor() { return QColor(192, 192, 192); }

void DrawZoomCurve(QImage& graph, const ZoomState& s, ZoomCurveBuffers& b) {
    QPainter painter(&graph);
    // In 64 bits, since ViewStart times up to 100 pixels a sample can pass 32 bits.
    const std::int64_t pixel = static_cast<std::int64_t>(s.ViewStart) * s.PixelsPerSample;
    const QImage tile = GridTile();
    if (tile.isNull()) {
        painter.fillRect(graph.rect(), Qt::white);
    } else {
        // The vertical lines move with the view, the horizontal ones stay with the scale.
        painter.setBrushOrigin(-static_cast<int>(pixel % kGridPeriodX), -(s.GridRowOffset % kGridPeriodY));
        painter.fillRect(QRect(0, 0, s.PlotWidth, s.PlotHeight), QBrush(tile));
    }

    const ZoomChannelData& d = s.Shown();
    // Only the grid is drawn when the channel has no values or the view starts at or after the
    // last sample.
    if (!d.HasValues() || s.ViewStart >= s.ViewSamples) return;
    // n counts intervals, one more than visible, so the curve reaches the right edge; Visible 40
    // gives n 41, but with ViewStart 980 in a block of 1000 n drops to 19, which reads samples
    // 981..1000.
    std::int32_t n = ZoomRound(s.Visible() + 1);
    if (static_cast<std::int64_t>(s.ViewStart) + n + 1 > s.ViewSamples) n = s.ViewSamples - s.ViewStart - 1;
    // A short read draws no curve, leaving only the grid.
    if (d.ReadVolts(s.ViewStart + 1, n + 1, b.Volts) != n + 1) return;
    b.CurvePoints.resize(static_cast<std::size_t>(n) + 1);
    for (std::int32_t i = 0; i <= n; ++i) {
        // Negative y is upwards; 40 pixels are one division.
        std::int32_t y = ZoomRound(-40.0 * b.Volts[i] / s.VoltsPerDivision);
        if (std::abs(static_cast<std::int64_t>(y)) >= kFarthest + 1) y = y < 0 ? -kFarthest : kFarthest;
        b.CurvePoints[i] = QPoint(i * s.PixelsPerSample, y);
    }

    const QColor color = ChannelColor(d.ColorIndex);
    painter.translate(0, static_cast<double>(s.PlotCentre) + s.BaselineShift);
    painter.setPen(QPen(color, 0));
    // Below 5 pixels a sample straight segments join the samples, and a single sample becomes one
    // point.
    if (s.PixelsPerSample < 5) {
        if (n == 0) painter.drawPoint(b.CurvePoints[0]);
        else painter.drawPolyline(b.CurvePoints.data(), n + 1);
        return;
    }
    if (n >= 1) {
        // Sample i sits at index 3i with its controls at 3i - 1 and 3i + 1; the outer controls of
        // the first and last samples coincide with those samples.
        b.BezierPoints.assign(3 * static_cast<std::size_t>(n) + 1, QPoint());
        for (std::int32_t i = 0; i <= n; ++i) b.BezierPoints[3 * i] = b.CurvePoints[i];
        b.BezierPoints[1] = b.BezierPoints[0];
        b.BezierPoints[3 * n - 1] = b.BezierPoints[3 * n];
        // The controls lie half a sample's spacing to either side, halfway to the neighbours.
        const double h = s.PixelsPerSample / 2.0;
        for (std::int32_t i = 1; i < n; ++i) {
            // Each sample is passed with the slope of the chord between its neighbours.
            const QPoint p = b.CurvePoints[i];
            // The chord's rise over two spacings, scaled to half a spacing, is a quarter of it:
            // neighbours at y -10 and +10 put the controls 5 pixels above and below.
            const float slope = static_cast<float>((b.CurvePoints[i + 1].y() - b.CurvePoints[i - 1].y()) / 4.0);
            b.BezierPoints[3 * i - 1] = QPoint(ZoomRound(p.x() - h), ZoomRound(p.y() - slope));
            b.BezierPoints[3 * i + 1] = QPoint(ZoomRound(p.x() + h), ZoomRound(p.y() + slope));
        }
        QPainterPath path(b.BezierPoints[0]);
        for (std::int32_t i = 0; i < n; ++i)
            path.cubicTo(b.BezierPoints[3 * i + 1], b.BezierPoints[3 * i + 2], b.BezierPoints[3 * i + 3]);
        painter.drawPath(path);
    }
    for (const QPoint& p : b.CurvePoints) {
        // Boxes whose row lies two plot heights or more from the centre line are skipped; the
        // translation already holds BaselineShift, so it is added here.
        if (std::abs(static_cast<std::int64_t>(p.y()) + s.BaselineShift) >= 2LL * s.PlotHeight) continue;
        // A 5 x 5 black square under a 3 x 3 coloured one gives a coloured box with a one-pixel
        // black border.
        painter.fillRect(QRect(p.x() - 2, p.y() - 2, 5, 5), Qt::black);
        painter.fillRect(QRect(p.x() - 1, p.y() - 1, 3, 3), color);
    }
}

void DrawZoomScale(QImage& box, const ZoomScaleRows& scale, const QFont& font) {
    box.fill(Qt::white);
    QPainter painter(&box);
    painter.setPen(Qt::black);
    const int w = box.width();
    // Six polyline points a division line, at most the table's length.
    const int points = std::min<int>((scale.Lines + 1) * 6, static_cast<int>(TickMarksY.size()));
    painter.save();
    // The tick table is drawn relative to the box's right edge and the first division line's row.
    painter.translate(w, scale.Phase);
    if (points > 1) painter.drawPolyline(TickMarksY.data(), points);
    painter.restore();

    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(font);
    const QFontMetrics boldMetrics(bold);
    // Half the text height plus one, so that a number centres on its division line.
    const int th = metrics.height() / 2 + 1;
    for (const ZoomScaleRow& row : scale.Rows) {
        const QFontMetrics& m = row.Zero ? boldMetrics : metrics;
        // A number the box would cut is left out; its tick stays.
        if (row.Y - th < 0 || row.Y - th + m.height() > box.height()) continue;
        painter.setFont(row.Zero ? bold : font);
        // Numbers are right-aligned 10 pixels in from the right edge, clear of the ticks.
        painter.drawText(w - 10 - m.horizontalAdvance(row.Text), row.Y - th + m.ascent(), row.Text);
    }
    painter.setFont(font);
    painter.drawText(0, metrics.ascent(), scale.Unit);
}

void DrawZoomTimeAxis(QImage& strip, const ZoomTimeAxis& axis, const QFont& font) {
    strip.fill(Qt::white);
    QPainter painter(&strip);
    painter.setPen(Qt::black);
    painter.setFont(font);
    const int points = std::min<int>(axis.TickPoints, static_cast<int>(TickMarksX.size()));
    painter.save();
    // The ticks move left by Offset, as the labels do.
    painter.translate(-axis.Offset, 0);
    if (points > 1) painter.drawPolyline(TickMarksX.data(), points);
    painter.restore();
    const QFontMetrics metrics(font);
    for (const ZoomTimeLabel& label : axis.Labels) {
        // A time the strip would cut is left out; its tick stays.
        if (label.X < 0 || label.X + metrics.horizontalAdvance(label.Text) > strip.width()) continue;
        // The baseline lies 8 pixels plus the ascent below the top, so the text sits under the
        // ticks.
        painter.drawText(label.X, 8 + metrics.ascent(), label.Text);
    }
}
