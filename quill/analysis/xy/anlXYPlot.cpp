#include "anlXYPlot.h"

#include "GDIutils.h"
#include "anlXYScale.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

const QColor GridColor(192, 192, 192);

void Dots(QImage& image, int x, int y, int dx, int dy, QRgb color) {
    for (; x < image.width() && y < image.height(); x += dx, y += dy)
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = color;
}

QImage MakeGridPattern(QSize size) {
    QImage pattern(std::max(size.width(), 1), std::max(size.height(), 1), QImage::Format_RGB32);
    pattern.fill(Qt::white);
    const QRgb grey = GridColor.rgb();
    for (int x = 0; x < pattern.width(); x += 20) Dots(pattern, x, 0, 0, x % 40 == 0 ? 2 : 4, grey);
    for (int y = 0; y < pattern.height(); y += 20) Dots(pattern, 0, y, y % 40 == 0 ? 2 : 4, 0, grey);
    return pattern;
}

// The grid pattern, made larger first when the plot needs more of it than
// the screen-sized one holds (a box stretched over several screens).
const QImage& GridPattern(int width, int height) {
    const QImage& pattern = WorkDC().hBitmap();
    if (pattern.width() < width || pattern.height() < height || pattern.format() != QImage::Format_RGB32)
        anlXYPlot::BuildGridPattern(QSize(std::max(width, pattern.width()), std::max(height, pattern.height())));
    return WorkDC().hBitmap();
}

// Cuts the segment a-b to the rectangle; false when it misses it.
bool ClipSegment(const QRectF& box, double& ax, double& ay, double& bx, double& by) {
    double t0 = 0, t1 = 1;
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - box.left(), box.right() - ax, ay - box.top(), box.bottom() - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    const double sx = ax, sy = ay;
    ax = sx + t0 * dx;
    ay = sy + t0 * dy;
    bx = sx + t1 * dx;
    by = sy + t1 * dy;
    return true;
}

QPoint Pixel(double x, double y) { return {static_cast<int>(std::lrint(x)), static_cast<int>(std::lrint(y))}; }

// One-pixel black lines straight into a layer's pixels: a million short
// segments cost a fraction of what the painter's general stroker takes.
class CurveInk {
public:
    explicit CurveInk(QImage& layer)
        : bits_(reinterpret_cast<quint32*>(layer.bits())),
          stride_(layer.bytesPerLine() / 4),
          width_(layer.width()),
          height_(layer.height()),
          // Centres of the border pixels, pulled in so that rounding stays inside.
          box_(QPointF(-0.49, -0.49), QPointF(width_ - 0.51, height_ - 0.51)) {}

    // The segment between two box positions, cut to the layer.
    void Segment(double ax, double ay, double bx, double by) {
        if (!box_.contains(ax, ay) || !box_.contains(bx, by)) {
            if (!ClipSegment(box_, ax, ay, bx, by)) return;
        }
        Line(Pixel(ax, ay), Pixel(bx, by));
    }
    void Point(double x, double y) {
        if (box_.contains(x, y)) Set(Pixel(x, y).x(), Pixel(x, y).y());
    }

private:
    void Set(int x, int y) {
        if (static_cast<unsigned>(x) < static_cast<unsigned>(width_) && static_cast<unsigned>(y) < static_cast<unsigned>(height_))
            bits_[static_cast<std::ptrdiff_t>(y) * stride_ + x] = 0xFF000000u;
    }
    void Line(QPoint a, QPoint b) {
        int x = a.x(), y = a.y();
        const int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
        const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            Set(x, y);
            if (x == b.x() && y == b.y()) return;
            const int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                x += sx;
            }
            if (twice <= dx) {
                error += dx;
                y += sy;
            }
        }
    }

    quint32* bits_;
    std::ptrdiff_t stride_;
    int width_;
    int height_;
    QRectF box_;
};

}  // namespace

void anlXYPlot::BuildGridPattern(QSize screen) { WorkDC().SethBitmap(MakeGridPattern(screen)); }

anlXYPlot::CurveKey anlXYPlot::KeyOf(const anlXYData& data) {
    const XYView& v = data.View;
    return {data.PointsRevision,
            data.ChannelX.Channel,
            data.ChannelY.Channel,
            data.ChannelX.CodeScale,
            data.ChannelY.CodeScale,
            data.ChannelX.CodeOffset,
            data.ChannelY.CodeOffset,
            v.AxisX.VoltsPerDivision,
            v.AxisY.VoltsPerDivision,
            v.PlotWidth,
            v.PlotHeight,
            v.PlotCentreX - v.LeftMargin,
            v.PlotCentreY};
}

void anlXYPlot::RenderCurve(const anlXYData& data) {
    const XYView& view = data.View;
    if (curve_.size() != QSize(view.PlotWidth, view.PlotHeight))
        curve_ = QImage(view.PlotWidth, view.PlotHeight, QImage::Format_ARGB32_Premultiplied);
    curve_.fill(Qt::transparent);
    curveKey_ = KeyOf(data);
    curveShiftX_ = view.AxisX.BaselineShift;
    curveShiftY_ = view.AxisY.BaselineShift;
    curveValid_ = true;
    ++curveRenders_;

    const XYMapping map = MapXY(data);
    CurveInk ink(curve_);
    // The layer starts at the plot's left edge.
    const double originX = map.XOrigin - view.LeftMargin;
    const std::int32_t n = view.PointCount;
    double px = 0, py = 0;
    for (std::int32_t k = 0; k < n; ++k) {
        const XYPoint& point = data.XYPoints[static_cast<std::size_t>(k)];
        const double x = map.XScale * point.x + originX;
        const double y = map.YScale * point.y + map.YOrigin;
        if (k == 0) {
            ink.Point(x, y);
        } else {
            ink.Segment(px, py, x, y);
        }
        px = x;
        py = y;
    }
}

void anlXYPlot::DrawXYPlot(const anlXYData& data, const QFont& font, bool reuseCurve) {
    const XYView& view = data.View;
    if (view.BoxWidth <= 0 || view.BoxHeight <= 0) {
        picture_ = QImage();
        return;
    }
    if (picture_.size() != QSize(view.BoxWidth, view.BoxHeight))
        picture_ = QImage(view.BoxWidth, view.BoxHeight, QImage::Format_RGB32);
    picture_.fill(Qt::white);
    QPainter painter(&picture_);
    painter.setRenderHint(QPainter::Antialiasing, false);

    if (view.PlotWidth > 0 && view.PlotHeight > 0) {
        const QPoint source = GridSource(view);
        const QImage& grid = GridPattern(source.x() + view.PlotWidth, source.y() + view.PlotHeight);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(view.LeftMargin, 0), grid, QRect(source, QSize(view.PlotWidth, view.PlotHeight)));

        // Zero lines: dotted, combined with the grid by AND.
        QPen zero(ColorFromRGB(FaceColor), 0);
        zero.setDashPattern(DashesOfPenStyle(PS_DOT));
        painter.setPen(zero);
        painter.setCompositionMode(CompositionOfDrawMode(R2_MASKPEN));
        const std::int32_t yz = view.PlotCentreY + view.AxisY.BaselineShift;
        const std::int32_t xz = view.PlotCentreX - view.AxisX.BaselineShift;
        painter.drawLine(view.LeftMargin, yz, view.BoxWidth - 1, yz);
        painter.drawLine(xz, 0, xz, view.PlotHeight - 1);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

        if (data.Drawable()) {
            const bool moved = curveShiftX_ != view.AxisX.BaselineShift || curveShiftY_ != view.AxisY.BaselineShift;
            if (!curveValid_ || !(KeyOf(data) == curveKey_) || (!reuseCurve && moved)) RenderCurve(data);
            painter.setClipRect(view.LeftMargin, 0, view.PlotWidth, view.PlotHeight);
            painter.drawImage(QPoint(view.LeftMargin - (view.AxisX.BaselineShift - curveShiftX_),
                                     view.AxisY.BaselineShift - curveShiftY_),
                              curve_);
            painter.setClipping(false);
        } else {
            curveValid_ = false;
        }
    }

    // The strips hide whatever ran into them.
    painter.fillRect(0, 0, view.LeftMargin, view.BoxHeight, Qt::white);
    painter.fillRect(view.LeftMargin, view.PlotHeight, view.BoxWidth - view.LeftMargin,
                     view.BoxHeight - view.PlotHeight, Qt::white);
    painter.setPen(QPen(Qt::black, 0));
    painter.setFont(font);
    DrawXScale(painter, view, font);
    DrawYScale(painter, view, font);
}

void anlXYPlot::DrawXScale(QPainter& painter, const XYView& view, const QFont& font) const {
    const QFontMetrics metrics(font);
    painter.drawLine(view.LeftMargin, view.PlotHeight, view.BoxWidth - 1, view.PlotHeight);
    const QString unit = ScaleUnit(view.AxisX.VoltsPerDivision);
    constexpr int unitLeft = 16;
    const int unitRight = unitLeft + metrics.horizontalAdvance(unit) + 2;
    for (const ScaleTick& tick : XScaleTicks(view)) {
        painter.drawLine(tick.Position, view.PlotHeight, tick.Position, view.PlotHeight + 6);
        const int width = metrics.horizontalAdvance(tick.Label);
        const int left = tick.Position - width / 2;
        // A label the box would cut at its right edge, or that would run
        // over the unit, is left out rather than shown in part.
        if (left >= unitRight && left + width <= view.BoxWidth)
            painter.drawText(left, view.PlotHeight + 8 + metrics.ascent(), tick.Label);
    }
    painter.drawText(unitLeft, view.BoxHeight - metrics.height() + metrics.ascent(), unit);
}

void anlXYPlot::DrawYScale(QPainter& painter, const XYView& view, const QFont& font) const {
    const QFontMetrics metrics(font);
    painter.drawLine(view.LeftMargin, 0, view.LeftMargin, view.PlotHeight - 1);
    const int half = metrics.height() / 2;
    for (const ScaleTick& tick : YScaleTicks(view)) {
        painter.drawLine(view.LeftMargin - 6, tick.Position, view.LeftMargin, tick.Position);
        const int left = view.LeftMargin - (metrics.horizontalAdvance(tick.Label) + 9);
        const int top = tick.Position - half;
        // Likewise at the top edge and where the X scale begins.
        if (top >= 0 && top + metrics.height() <= view.PlotHeight + 1)
            painter.drawText(left, top + metrics.ascent(), tick.Label);
    }
    painter.drawText(2, view.PlotHeight + 2 + metrics.ascent(), ScaleUnit(view.AxisY.VoltsPerDivision));
}
