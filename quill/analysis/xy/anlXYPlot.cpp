#include "anlXYPlot.h"

#include "GDIutils.h"
#include "ParallelTasks.h"
#include "anlXYScale.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The pixel of a position inside the layer, rounded as Pixel() rounds.
inline int Round(double v) {
#if defined(__SSE2__)
    return _mm_cvtsd_si32(_mm_set_sd(v));
#else
    return static_cast<int>(std::lrint(v));
#endif
}

// One-pixel lines straight into a mask of the layer's pixels, a byte each:
// ten million short segments cost a fraction of what the painter's general
// stroker takes. Each thread draws into a mask of its own, so that no two
// cores fight over the cache lines of a curve that crosses the whole plot.
class CurveInk {
public:
    // Segments that span at most this many pixels either way are drawn from a
    // table of their pixels instead of being walked.
    static constexpr int Reach = 7;
    static constexpr int Side = 2 * Reach + 1;

    // Every short line as the offsets of its pixels from its start, padded
    // to a fixed count with its end pixel, so that drawing one takes no
    // branch on its length.
    static constexpr int ShapePixels = Reach + 1;
    struct Shapes {
        std::array<std::array<std::int32_t, ShapePixels>, Side * Side> Offsets{};
    };

    // The pixels the line walk sets from (0, 0) to each end within reach, in
    // a mask that wide.
    static Shapes MakeShapes(std::int32_t stride) {
        Shapes shapes;
        for (int dy = -Reach; dy <= Reach; ++dy) {
            for (int dx = -Reach; dx <= Reach; ++dx) {
                auto& offsets = shapes.Offsets[static_cast<std::size_t>((dy + Reach) * Side + dx + Reach)];
                std::size_t count = 0;
                Walk(QPoint(0, 0), QPoint(dx, dy),
                     [&](int x, int y) { offsets[count++] = y * stride + x; });
                for (std::size_t i = count; i < offsets.size(); ++i) offsets[i] = offsets[count - 1];
            }
        }
        return shapes;
    }

    CurveInk(std::uint8_t* mask, int width, int height, const Shapes& shapes)
        : bits_(mask),
          width_(width),
          height_(height),
          // Centres of the border pixels, pulled in so that rounding stays inside.
          box_(QPointF(-0.49, -0.49), QPointF(width_ - 0.51, height_ - 0.51)),
          left_(box_.left()),
          right_(box_.right()),
          top_(box_.top()),
          bottom_(box_.bottom()),
          shapes_(shapes) {}

    // The same test as the box's own, so that both paths agree on every point.
    bool Inside(double x, double y) const { return !(x < left_ || x > right_ || y < top_ || y > bottom_); }
    double Left() const { return left_; }
    double Right() const { return right_; }
    double Top() const { return top_; }
    double Bottom() const { return bottom_; }

    // The segment between two box positions, cut to the layer.
    [[gnu::noinline]] void Segment(double ax, double ay, double bx, double by) {
        if (!Inside(ax, ay) || !Inside(bx, by)) {
            if (!ClipSegment(box_, ax, ay, bx, by)) return;
        }
        Walk(Pixel(ax, ay), Pixel(bx, by), [this](int x, int y) { Set(x, y); });
    }
    void Point(double x, double y) {
        if (Inside(x, y)) Set(Pixel(x, y).x(), Pixel(x, y).y());
    }
    // The segment between the pixels of two points inside the box: the same
    // pixels as Segment sets for them.
    void InsideSegment(int ax, int ay, int bx, int by) {
        const int dx = bx - ax, dy = by - ay;
        if (static_cast<unsigned>(dx + Reach) < static_cast<unsigned>(Side) &&
            static_cast<unsigned>(dy + Reach) < static_cast<unsigned>(Side)) [[likely]] {
            const auto& offsets = shapes_.Offsets[static_cast<std::size_t>((dy + Reach) * Side + dx + Reach)];
            std::uint8_t* start = bits_ + static_cast<std::ptrdiff_t>(ay) * width_ + ax;
#pragma GCC unroll 8
            for (std::size_t i = 0; i < ShapePixels; ++i) start[offsets[i]] = 1;
        } else {
            LongSegment(ax, ay, bx, by);
        }
    }

private:
    [[gnu::noinline]] void LongSegment(int ax, int ay, int bx, int by) {
        Walk(QPoint(ax, ay), QPoint(bx, by), [this](int x, int y) { Set(x, y); });
    }
    void Set(int x, int y) {
        if (static_cast<unsigned>(x) < static_cast<unsigned>(width_) && static_cast<unsigned>(y) < static_cast<unsigned>(height_))
            bits_[static_cast<std::ptrdiff_t>(y) * width_ + x] = 1;
    }
    // Every pixel of the line from a to b, both ends included.
    template <typename Visit>
    static void Walk(QPoint a, QPoint b, Visit visit) {
        int x = a.x(), y = a.y();
        const int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
        const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            visit(x, y);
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

    std::uint8_t* bits_;
    int width_;
    int height_;
    QRectF box_;
    double left_, right_, top_, bottom_;
    const Shapes& shapes_;
};

// The pixel of every code from Lowest on, along one axis, or -1 where the
// position falls outside the layer: for a long curve a look-up per point
// costs less than a product, a sum and a rounding, and gives the same pixels
// as they do.
struct CodePixels {
    static constexpr std::int32_t Lowest = -32768;
    static constexpr std::uint32_t Codes = 65536;
    std::vector<std::int32_t> X, Y;  // empty when not worth making
};

// Codes first .. last - 1 of both tables.
void FillCodePixels(CodePixels& pixels, std::uint32_t first, std::uint32_t last, const XYMapping& map, double originX,
                    const CurveInk& ink) {
    for (std::uint32_t i = first; i < last; ++i) {
        const double code = static_cast<std::int32_t>(i) + CodePixels::Lowest;
        const double x = map.XScale * code + originX, y = map.YScale * code + map.YOrigin;
        pixels.X[i] = x < ink.Left() || x > ink.Right() ? -1 : Round(x);
        pixels.Y[i] = y < ink.Top() || y > ink.Bottom() ? -1 : Round(y);
    }
}

// Draws the point `first` (when it is the first one) and the segments that
// end at points first + 1 .. last - 1.
void InkPoints(CurveInk& ink, const XYPoint* points, std::int32_t first, std::int32_t last, const XYMapping& map,
               double originX, const CodePixels& pixels) {
    if (first >= last) return;
    auto placeX = [&](std::int32_t k) { return map.XScale * points[k].x + originX; };
    auto placeY = [&](std::int32_t k) { return map.YScale * points[k].y + map.YOrigin; };
    if (first == 0) {
        ink.Point(placeX(0), placeY(0));
    } else {
        // The segment that ends at the stretch's first point.
        --first;
    }
    bool inside = ink.Inside(placeX(first), placeY(first));
    int pixelX = Round(placeX(first)), pixelY = Round(placeY(first));
    const std::int32_t* tableX = pixels.X.data();
    const std::int32_t* tableY = pixels.Y.data();
    const std::uint32_t codes = pixels.X.empty() ? 0 : CodePixels::Codes;
    for (std::int32_t k = first + 1; k < last; ++k) {
        const std::uint32_t codeX = static_cast<std::uint32_t>(points[k].x) - static_cast<std::uint32_t>(CodePixels::Lowest);
        const std::uint32_t codeY = static_cast<std::uint32_t>(points[k].y) - static_cast<std::uint32_t>(CodePixels::Lowest);
        int x, y;
        bool nowInside;
        if ((codeX | codeY) < codes) [[likely]] {
            x = tableX[codeX];
            y = tableY[codeY];
            nowInside = (x | y) >= 0;
        } else {
            const double atX = placeX(k), atY = placeY(k);
            nowInside = ink.Inside(atX, atY);
            x = Round(atX);
            y = Round(atY);
        }
        // Segments within one pixel are drawn too: skipping them would cost
        // a branch that the processor guesses wrong on noisy curves.
        if (nowInside && inside) [[likely]] {
            ink.InsideSegment(pixelX, pixelY, x, y);
        } else {
            ink.Segment(placeX(k - 1), placeY(k - 1), placeX(k), placeY(k));
        }
        inside = nowInside;
        pixelX = x;
        pixelY = y;
    }
}

// Rows first .. last - 1 of the layer: black wherever any of the masks is inked.
void ExpandMasks(const std::vector<std::vector<std::uint8_t>>& masks, int width, int first, int last,
                 uchar* layer, qsizetype bytesPerLine) {
    const std::size_t count = masks.size();
    for (int y = first; y < last; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        auto* line = reinterpret_cast<quint32*>(layer + y * bytesPerLine);
        int x = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128(), black = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        for (; x + 16 <= width; x += 16) {
            __m128i inked = zero;
            for (std::size_t m = 0; m < count; ++m)
                inked = _mm_or_si128(inked, _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks[m].data() + row + x)));
            // 0xFF in every byte of an inked pixel, widened to four bytes a pixel.
            const __m128i bytes = _mm_cmpgt_epi8(inked, zero);
            const __m128i low = _mm_unpacklo_epi8(bytes, bytes), high = _mm_unpackhi_epi8(bytes, bytes);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), _mm_and_si128(_mm_unpacklo_epi16(low, low), black));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x + 4), _mm_and_si128(_mm_unpackhi_epi16(low, low), black));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x + 8), _mm_and_si128(_mm_unpacklo_epi16(high, high), black));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x + 12), _mm_and_si128(_mm_unpackhi_epi16(high, high), black));
        }
#endif
        for (; x < width; ++x) {
            std::uint8_t inked = 0;
            for (std::size_t m = 0; m < count; ++m) inked |= masks[m][row + static_cast<std::size_t>(x)];
            line[x] = inked ? 0xFF000000u : 0u;
        }
    }
}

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
    curveKey_ = KeyOf(data);
    curveShiftX_ = view.AxisX.BaselineShift;
    curveShiftY_ = view.AxisY.BaselineShift;
    curveValid_ = true;
    ++curveRenders_;

    const XYMapping map = MapXY(data);
    const int width = view.PlotWidth, height = view.PlotHeight;
    const CurveInk::Shapes shapes = CurveInk::MakeShapes(width);
    // The layer starts at the plot's left edge.
    const double originX = map.XOrigin - view.LeftMargin;
    const std::int32_t n = view.PointCount;
    const XYPoint* points = data.XYPoints.data();
    // Long curves are cut into stretches drawn side by side, each run
    // taking the next stretch when done with one, and each drawing into a
    // mask of its own; a stretch starts at the last point of the one before,
    // so that no segment is left out. The masks are then combined into the
    // layer, each run taking a band of rows.
    constexpr std::int32_t StretchPoints = 1 << 18;
    const std::int32_t stretches = std::max<std::int32_t>((n + StretchPoints - 1) / StretchPoints, 1);
    const int runs = std::clamp(std::min(ParallelThreadCount(), 8), 1, std::max(stretches / 4, 1));
    std::atomic<std::int32_t> nextStretch{0};
    std::vector<std::vector<std::uint8_t>> masks(static_cast<std::size_t>(runs));
    uchar* layer = curve_.bits();
    const qsizetype bytesPerLine = curve_.bytesPerLine();
    CodePixels pixels;
    if (n >= static_cast<std::int32_t>(CodePixels::Codes)) {
        pixels.X.resize(CodePixels::Codes);
        pixels.Y.resize(CodePixels::Codes);
    }
    const auto ink = [&](int r) {
        return CurveInk(masks[static_cast<std::size_t>(r)].data(), width, height, shapes);
    };
    RunParallelTasks(runs, [&](std::int32_t r) {
        // Cleared on the pool, so that the masks' pages are cleared in parallel.
        masks[static_cast<std::size_t>(r)].assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        if (!pixels.X.empty())
            FillCodePixels(pixels, static_cast<std::uint32_t>(CodePixels::Codes * static_cast<std::uint64_t>(r) / runs),
                           static_cast<std::uint32_t>(CodePixels::Codes * static_cast<std::uint64_t>(r + 1) / runs),
                           map, originX, ink(r));
    });
    RunParallelTasks(runs, [&](std::int32_t r) {
        CurveInk mask = ink(r);
        for (std::int32_t s = nextStretch++; s < stretches; s = nextStretch++)
            InkPoints(mask, points, s * StretchPoints, std::min(n - s * StretchPoints, StretchPoints) + s * StretchPoints,
                      map, originX, pixels);
    });
    RunParallelTasks(runs, [&](std::int32_t r) {
        ExpandMasks(masks, width, height * r / runs, height * (r + 1) / runs, layer, bytesPerLine);
    });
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
