// The live monitor's drawing: the graph with its sweeps, the scale panel and
// the readouts. Both pictures are drawn off-screen and shown in one piece.
#include "Amplifier.h"

#include "Formats.h"
#include "GDIutils.h"
#include "GraphPanel.h"
#include "PictureBox.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <cmath>

namespace {

QColor Rgb(std::int32_t rgb) { return ColorFromRGB(rgb); }

// Sweep point k of a page as a logical point: x = k - 1, y = its code.
QPointF Point(const SweepPage& page, std::int32_t k) {
    return QPointF(k - 1, page.Points[std::size_t(k)].y());
}

}  // namespace

void Amplifier::UpdateReadings() {
    lblAmp->setText(State.VoltageText());
    lblMax->setText(State.MaxText());
    lblMin->setText(State.MinText());
}

void Amplifier::DrawTrace() {
    constexpr int W = AmplifierState::GraphWidth;
    constexpr int H = AmplifierState::GraphHeight;
    if (grid_.isNull()) {
        // The shared grid in the graph's colours, wide and tall enough for
        // every column and row phase the sweep and the scale ask for.
        const QImage mono = GridBitmap().hBitmap();
        grid_ = QImage(W + 102, H + 100, QImage::Format_RGB32);
        grid_.fill(Qt::white);
        const bool blackIsZero = mono.colorCount() < 1 || qGray(mono.color(0)) < 128;
        const QRgb grey = Rgb(GreyColor).rgb();
        for (int y = 0; y < grid_.height() && y < mono.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(grid_.scanLine(y));
            for (int x = 0; x < grid_.width() && x < mono.width(); ++x)
                if ((mono.pixelIndex(x, y) == 0) == blackIsZero) line[x] = grey;
        }
    }
    pbGraph->FitImage(Qt::white);
    QImage& image = pbGraph->Image;
    image.fill(Qt::white);
    QPainter p(&image);

    const SweepPage& current = State.Sweep.Pages[0];
    const SweepPage& previous = State.Sweep.Pages[1];
    const std::int32_t c0 = current.Count;
    const std::int32_t c1 = previous.Count;
    const std::int32_t x0 = (W - 1) - c0 / 5;
    const QColor shadow = Rgb(ShadowColor);
    if (FixedChart) {
        p.drawImage(0, 0, grid_, 0, GridTop, W, H);
        p.setPen(shadow);
        p.drawLine(c0 / 5, 0, c0 / 5, H);
    } else if (c1 == 0) {
        p.drawImage(x0, 0, grid_, 0, GridTop, c0 / 5 + 1, H + 20);
        p.setPen(shadow);
        p.drawLine(x0, 0, x0, H);
    } else {
        // The vertical grid lines move with the data.
        p.drawImage(0, 0, grid_, 100 - (x0 % 100), GridTop, W, H + 20);
    }

    const double cpp = State.CodesPerPixel();
    if (State.HasScale() && std::isfinite(cpp) && cpp != 0) {
        // Logical (x = sample - 1, y = code) to graph pixels; the mapping does
        // the scaling, the points are never transformed one by one.
        const double sign = State.Sign;
        const double offset = State.Offset();
        const QTransform mapping(0.2, 0, 0, -sign / cpp, FixedChart ? 0 : x0,
                                 State.Shift() + AmplifierState::CentreY - offset / cpp);
        const double zeroCode = RoundHalfEven(-offset * sign);
        const QColor colour = Rgb(ChannelColors[std::size_t(State.Channel % 12)]);
        QPen pen(colour);
        pen.setCosmetic(true);
        p.setRenderHint(QPainter::Antialiasing, false);

        auto sweepPath = [&](const SweepPage& page, std::int32_t from, std::int32_t to) {
            QPainterPath path;
            path.moveTo(0, FillMode ? zeroCode : page.Points[1].y());
            for (std::int32_t k = from; k <= to; ++k) path.lineTo(Point(page, k));
            if (FillMode && to >= 1) path.lineTo(to - 1, zeroCode);
            return path;
        };
        auto stroke = [&](const QPainterPath& path, const QTransform& at) {
            p.setTransform(at);
            p.setPen(pen);
            if (FillMode) p.fillPath(path, colour);
            p.drawPath(path);
        };
        if (c1 > 0) {
            if (FixedChart) {
                QPolygonF points;
                for (std::int32_t k = 1; k <= c1; ++k) points << Point(previous, k);
                p.setTransform(mapping);
                QPen light(Rgb(LightColor));
                light.setCosmetic(true);
                p.setPen(light);
                p.drawPolyline(points);
            } else if (c1 > c0) {
                // Page 1 just left of page 0: only its part not yet replaced.
                stroke(sweepPath(previous, c0 + 1, c1), QTransform::fromTranslate(-5.0 * (c1 / 5), 0) * mapping);
            }
        }
        if (c0 > 0) stroke(sweepPath(current, 1, c0), mapping);

        if (c0 > 0) {
            // The smoothed reading as a dotted level line, drawn by inversion.
            p.setTransform(mapping);
            QPen level(Qt::black, 0, Qt::DotLine);
            level.setCosmetic(true);
            p.setPen(level);
            p.setCompositionMode(QPainter::RasterOp_NotDestination);
            const double from = FixedChart ? 0 : -5.0 * (W - c0 / 5);
            p.drawLine(QPointF(from, State.SmoothCode), QPointF(c0 - 1, State.SmoothCode));
        }
    }
    p.end();
    pbGraph->update();
}

void Amplifier::DrawScale() {
    State.ClampShift();
    const std::int32_t shift = State.Shift();
    EventGuard = true;
    if (!State.AutoScale && State.HalfRange != 0)
        scScale->setValue(int(RoundHalfEven((kScrollMax / 2.0) * (1.0 - double(shift) / State.HalfRange))));
    EventGuard = false;

    // The level of the tick nearest the panel's middle, and its row: the main
    // window's scales place their ticks the same way.
    const float vpd = State.VoltsPerDiv;
    std::int32_t r = 0;
    double level = 0;
    GraphPanel::ScaleGrid(shift + AmplifierState::CentreY, vpd, r, level);
    GridTop = 41 - r;
    const int n = int(RoundHalfEven(AmplifierState::GraphHeight / 40.0));

    pbScale->FitImage(face_);
    QImage& image = pbScale->Image;
    image.fill(face_);
    QPainter p(&image);
    p.setPen(Qt::black);
    const int right = image.width() - 1;
    p.translate(right, r);
    const std::size_t ticks = std::min<std::size_t>(std::size_t(n + 1) * 6, TickMarksY.size());
    if (ticks > 1) p.drawPolyline(TickMarksY.data(), int(ticks));

    p.translate(-10, 0);
    const QFont normal = p.font();
    QFont bold = normal;
    bold.setBold(true);
    const int h = QFontMetrics(normal).height() / 2 + 1;
    const QString unit = vpd >= 100 ? QStringLiteral("kV") : vpd >= 0.1f ? QStringLiteral("V") : QStringLiteral("mV");
    for (int i = 0; i <= 5; ++i) {
        const double v = level - i * double(vpd);
        QString text = GraphPanel::TickText(v, vpd);
        const bool zero = std::fabs(v) < 1e-5;
        if (zero) text = QStringLiteral("0");
        p.setFont(zero ? bold : normal);
        const QFontMetrics metrics(p.font());
        const int width = metrics.horizontalAdvance(text);
        p.drawText(QRect(-width, 40 * i - h, width + 1, metrics.height()), Qt::AlignRight | Qt::AlignTop, text);
    }
    p.resetTransform();
    p.setFont(normal);
    p.drawText(QRect(0, 0, image.width(), QFontMetrics(normal).height()), Qt::AlignLeft | Qt::AlignTop, unit);
    p.end();
    pbScale->update();
    Redraw();
}
