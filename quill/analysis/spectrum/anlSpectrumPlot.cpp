/*
 * Draws the spectrum plot into the Picture image. A dotted grid bitmap is built once for the
 * frequency scale and the box size, then copied with an offset that follows the scroll position
 * FirstBin. Each shown, computed channel's curve is ANDed into the image, and the frequency and
 * amplitude axes with labels are drawn last. Vertically, one division is 40 pixels worth
 * VoltsPerDivision volts. Horizontally, a tick is 100 × TickScale pixels, one bin per pixel. The
 * margins come from SetFont and are used by Resize, so SetFont must run first for the plot area to
 * be sized correctly.
 */
#include "anlSpectrumPlot.h"

#include "Formats.h"
#include "GDIutils.h"
#include "NumberPattern.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Opaque white has every bit set, so ANDing a pen into a white pixel leaves exactly the pen
// colour.
constexpr QRgb White = 0xFFFFFFFFu;

// Rows further out than this are off the box anyway; keeping them finite
// keeps the painter's fixed-point arithmetic in range.
constexpr double RowLimit = 4.0e6;

std::int32_t Round(double value) { return static_cast<std::int32_t>(RoundHalfEven(value)); }

QRgb GridRgb() { return ColorFromRGB(GreyColor).rgb(); }

}  // namespace

anlSpectrumPlot::anlSpectrumPlot() { ChangeDivStep(0); }

void anlSpectrumPlot::SetFont(const QFont& font) {
    Font = font;
    const QFontMetricsF metrics(font);
    // Example: a 7-pixel digit gives a left margin of 38 pixels, room for four-digit labels.
    LeftMargin = Round(4 * metrics.horizontalAdvance(QStringLiteral("0")) + 10);
    BottomMargin = Round(metrics.height() + 12);
}

void anlSpectrumPlot::SetFrequencyScale(float freqStep) {
    FreqStep = freqStep;
    // Example: a bin spacing of 1.953 Hz gives 0.256, which is doubled to 0.512. Ticks are then
    // 51.2 pixels apart, which is 51.2 bins or 100 Hz.
    float scale = freqStep > 0 ? 1.0f / (2.0f * freqStep) : 1.0f;
    if (!std::isfinite(scale) || scale <= 0) scale = 1.0f;
    while (scale >= 2) scale /= 10;
    while (scale < 0.4f) scale *= 2;
    TickScale = scale;
    BuildGridBitmap();
}

void anlSpectrumPlot::BuildGridBitmap() {
    // As large as the screen, or the box when that is larger, with room for
    // the phase of the scroll and of the rows.
    const QSize screen = ScreenPixels();
    // The extra width covers a tick's phase on both sides, since DrawFrequencyAxis copies from x =
    // phase + 1. The extra 41 rows cover the vertical offset of up to 40 pixels.
    const int width = std::max(screen.width(), BoxWidth + 2 * Round(100 * TickScale) + 2);
    const int height = std::max(screen.height(), BoxHeight + 41);
    grid_ = QImage(width, height, QImage::Format_RGB32);
    grid_.fill(White);
    const QRgb dot = GridRgb();
    // Coarse scales get a line every 100 × TickScale pixels. Finer scales get a line every 20 ×
    // TickScale pixels, with every fifth one dotted more densely.
    const double step = TickScale < 0.7f ? 100 : 20;
    const std::int32_t lines = Round(width / (step * TickScale));
    for (std::int32_t i = 0; i <= lines; ++i) {
        const std::int32_t x = Round(i * step * TickScale);
        if (x < 0 || x >= width) continue;
        const int every = step == 100 || i % 5 == 0 ? 2 : 4;
        for (int y = 0; y < height; y += every) reinterpret_cast<QRgb*>(grid_.scanLine(y))[x] = dot;
    }
    for (int y = 0; y < height; y += 20) {
        auto* line = reinterpret_cast<QRgb*>(grid_.scanLine(y));
        // Horizontal lines are 20 pixels apart. Lines on multiples of 40 are denser, so they match
        // the 40-pixel divisions.
        const int every = y % 40 == 0 ? 2 : 4;
        for (int x = 0; x < width; x += every) line[x] = dot;
    }
}

void anlSpectrumPlot::Resize(std::int32_t width, std::int32_t height) {
    BoxWidth = std::max(width, 1);
    BoxHeight = std::max(height, 1);
    PlotWidth = BoxWidth - LeftMargin - 1;
    PlotHeight = BoxHeight - BottomMargin;
    // The picture is recreated only when its size changes. The grid is rebuilt only when it is too
    // small for the new box.
    if (Picture.size() != QSize(BoxWidth, BoxHeight)) {
        Picture = QImage(BoxWidth, BoxHeight, QImage::Format_RGB32);
        Picture.fill(White);
    }
    if (grid_.isNull() || grid_.width() < BoxWidth + 2 * Round(100 * TickScale) + 2 || grid_.height() < BoxHeight + 41)
        BuildGridBitmap();
}

void anlSpectrumPlot::ChangeDivStep(std::int32_t step) {
    if (ScaleSteps[0] == 0) InitScaleSteps();
    // The step is relative to the current DivStep and is clamped to indices 0..18. A zero first
    // entry in ScaleSteps is treated as "table not yet filled".
    DivStep = std::clamp(DivStep + step, 0, 18);
    VoltsPerDivision = static_cast<float>(ScaleSteps[DivStep]) / 1000.0f;
}

bool anlSpectrumPlot::FitDivStep(float maxAmplitude) {
    if (!(maxAmplitude > 0)) return false;
    if (ScaleSteps[0] == 0) InitScaleSteps();
    // n is the number of 40-pixel divisions that fit in the plot height. The search goes from
    // index 18 down to 1 and takes the first entry whose n divisions reach the amplitude. Index 0
    // is never chosen.
    const std::int32_t n = Round(PlotHeight / 40.0);
    for (std::int32_t k = 18; k >= 1; --k) {
        if (static_cast<double>(ScaleSteps[k]) / 1000.0 * n >= maxAmplitude) {
            DivStep = k;
            ChangeDivStep(0);
            return true;
        }
    }
    return false;
}

double anlSpectrumPlot::RowOfAmplitude(double volts) const {
    // Example: at 0.1 V per division, 0.25 V lies 100 pixels above the zero line at row
    // PlotHeight.
    const double row = PlotHeight - 40.0 * volts / VoltsPerDivision;
    return std::clamp(row, -RowLimit, RowLimit);
}

void anlSpectrumPlot::DrawSpectrum(const anlSpectrumData& data) {
    if (Picture.isNull()) return;
    Picture.fill(White);
    DrawFrequencyAxis(data);

    const std::int32_t half = data.FFTSize / 2;
    const std::int32_t last = std::min(FirstBin + BinCount - 1, half);
    for (std::int16_t c = 0; c < DocumentChannels; ++c) {
        const SpectrumChannel& channel = data.SpecChannels[c];
        if (!channel.Shown || !channel.Computed) continue;
        // The modulo is wrapped so a negative colour still gives an index 0..11. Example: -1 gives
        // 11.
        const QRgb pen = ColorFromRGB(ChannelColors[static_cast<std::size_t>(channel.Color % 12 + 12) % 12]).rgb();
        // From the zero line one bin before the first drawn bin, through the
        // bins, and down to the zero line after the last bin of the spectrum.
        std::int32_t x = LeftMargin - 1;
        std::int64_t row = PlotHeight;
        for (std::int32_t k = FirstBin; k <= last; ++k) {
            const double volts = static_cast<double>(channel.Points[k].y()) / channel.CodesPerVolt;
            const auto next = static_cast<std::int64_t>(RoundHalfEven(RowOfAmplitude(volts)));
            // Each bin moves one column right. The first drawn bin, FirstBin, lands at column
            // LeftMargin, one column after the start on the zero line.
            MaskSegment(x, row, x + 1, next, pen);
            ++x;
            row = next;
        }
        // The drop back to the zero line is drawn only when the view reaches bin N/2.
        if (FirstBin + BinCount - 1 >= half) MaskSegment(x, row, x, PlotHeight, pen);
    }
    DrawAmplitudeAxis();
}

// A line of the curve pen from (xa, ya) to (xb, yb), xb - xa being 0 or 1,
// without its last pixel; the pen is ANDed with the picture so that
// overlapping spectra of different colours combine.
void anlSpectrumPlot::MaskSegment(std::int32_t xa, std::int64_t ya, std::int32_t xb, std::int64_t yb, QRgb pen) {
    const std::int64_t dy = yb - ya;
    // A flat step to the next column still needs one pixel. A vertical segment with no change in y
    // draws nothing.
    const std::int64_t steps = std::max<std::int64_t>(std::abs(dy), xb != xa ? 1 : 0);
    if (steps == 0) return;
    const int sign = dy < 0 ? -1 : 1;
    const std::int64_t height = Picture.height();
    // Only the rows inside the picture.
    std::int64_t first = 0;
    std::int64_t end = steps;
    if (dy != 0) {
        // toTop and toBottom are the step counts at which y enters and leaves the picture.
        // Example: going down from ya = -5, the first drawn step is 5.
        const std::int64_t toTop = sign > 0 ? -ya : ya - (height - 1);
        const std::int64_t toBottom = sign > 0 ? height - 1 - ya : ya;
        first = std::max<std::int64_t>(first, toTop);
        end = std::min<std::int64_t>(end, toBottom + 1);
    }
    for (std::int64_t i = first; i < end; ++i) {
        const std::int64_t y = ya + sign * (dy != 0 ? i : 0);
        // The step to the next column comes halfway down a steep line.
        const std::int32_t x = xb != xa && 2 * i + 1 > steps ? xb : xa;
        if (y < 0 || y >= height || x < 0 || x >= Picture.width()) continue;
        reinterpret_cast<QRgb*>(Picture.scanLine(static_cast<int>(y)))[x] &= pen;
    }
}

void anlSpectrumPlot::DrawFrequencyAxis(const anlSpectrumData& data) {
    if (TickMarksX.size() < 16) InitTickMarks();
    const double T = 100.0 * TickScale;
    const std::int32_t count = Round(PlotWidth / T);
    const double position = (FirstBin - 1) / T;
    // position is the scroll in tick units, and phase is how many pixels the first tick lies to
    // the left of the plot.
    const double phase = (position - std::floor(position)) * T;

    QPainter painter(&Picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int sourceX = Round(phase) + 1;
    // This aligns grid lines on multiples of 40 with the zero line. Example: PlotHeight 230 gives
    // sourceY 10, so grid row 240 lands on row 230.
    const int sourceY = 40 - PlotHeight % 40;
    if (PlotWidth > 0 && PlotHeight > 0)
        painter.drawImage(QPoint(LeftMargin, 0), grid_, QRect(sourceX, sourceY, PlotWidth, PlotHeight));

    painter.setPen(QPen(Qt::black, 0));
    // The tick shape is scaled by the tick spacing rounded to whole pixels per hundred.
    const double stretch = Round(100 * TickScale) / 100.0;
    QPoint ticks[16];
    for (int p = 0; p < 16; ++p) ticks[p] = QPoint(Round(TickMarksX[p].x() * stretch), TickMarksX[p].y());
    for (std::int32_t i = 0; i <= count; ++i) {
        painter.save();
        painter.translate(LeftMargin - 1 + Round(i * T - phase), PlotHeight + 1);
        painter.drawPolyline(ticks, 16);
        painter.restore();
    }

    painter.setFont(Font);
    const QFontMetrics metrics(Font);
    const double step = T * data.FreqStep;
    const double first = std::floor(position);
    for (std::int32_t i = 0; i <= count; ++i) {
        // When the first tick is scrolled partly out of view it lies left of the plot, so its
        // label is skipped.
        if (i == 0 && phase > 0) continue;
        const double hz = (i + first) * step;
        // Labels are whole hertz when ticks are at least 1 Hz apart, otherwise they have three
        // decimals.
        const QString text = step >= 1 ? PatternNumber(hz, 0, 0) : PatternNumber(hz, 1, 3);
        const int x = LeftMargin - 1 + Round(i * T - phase);
        // A label the box would cut off is left out.
        if (x + metrics.horizontalAdvance(text) > BoxWidth) break;
        painter.drawText(QPoint(x, PlotHeight + 10 + metrics.ascent()), text);
    }
    painter.drawText(QPoint(LeftMargin - 20, PlotHeight + 10 + metrics.ascent()), QStringLiteral("Hz"));
}

void anlSpectrumPlot::AmplitudeRows(std::int32_t& off, double& top, std::int32_t& rows) const {
    // Example: PlotHeight 230 gives n = 6, off = -10, a top value of 6 divisions and 6 rows.
    // Labels then sit at y = -10, 30, ..., 230, and the last one, 0 V, is on the zero line.
    const std::int32_t n = Round(PlotHeight / 40.0 + 0.5);
    const double V = VoltsPerDivision;
    off = PlotHeight - 40 * n;
    top = n * V;
    if (off > 0) {
        do {
            off -= 40;
            top += V;
        } while (off > 20);
    } else if (off < -40) {
        do {
            off += 40;
            top -= V;
        } while (off < -20);
    }
    // off is the row of the top label and top is its value. The loops move both together so the
    // top label stays near the top edge.
    rows = (PlotHeight - off) / 40;
}

void anlSpectrumPlot::DrawAmplitudeAxis() {
    if (TickMarksY.size() < 3) InitTickMarks();
    const QFontMetrics metrics(Font);
    const std::int32_t h = Round(metrics.height()) / 2;
    const double V = VoltsPerDivision;
    std::int32_t off = 0;
    std::int32_t m = 0;
    double top = 0;
    AmplitudeRows(off, top, m);

    QPainter painter(&Picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The margin is cleared so labels do not overlap curve pixels or grid already drawn there.
    painter.fillRect(QRect(0, 0, LeftMargin - 1, PlotHeight + 10), Qt::white);
    // Only as many tick-mark points as m rows need are drawn, never more than the table holds.
    const std::size_t points = std::min(static_cast<std::size_t>(std::max(6 * m + 3, 0)), TickMarksY.size());
    painter.setPen(QPen(Qt::black, 0));
    painter.save();
    painter.translate(LeftMargin - 1, off);
    painter.drawPolyline(TickMarksY.data(), static_cast<int>(points));
    painter.restore();

    painter.setFont(Font);
    QString unit;
    for (std::int32_t i = 0; i <= m; ++i) {
        const double value = top - i * V;
        QString text;
        if (V >= 1000) {
            text = PatternNumber(value / 1000, 0, 0);
            unit = QStringLiteral("kV");
        } else if (V >= 100) {
            text = PatternNumber(value / 1000, 1, 1);
            unit = QStringLiteral("kV");
        } else if (V >= 1) {
            text = PatternNumber(value, 0, 0);
            unit = QStringLiteral("V");
        } else if (V >= 0.1) {
            text = PatternNumber(value, 1, 3);
            unit = QStringLiteral("V");
        } else {
            text = PatternNumber(value * 1000, 0, 0);
            unit = QStringLiteral("mV");
        }
        // Values within 1e-5 of zero are printed as plain "0", so rounding leftovers never show as
        // "-0".
        if (std::fabs(value) < 1e-5) text = QStringLiteral("0");
        const int x = LeftMargin - 1 - metrics.horizontalAdvance(text) - 10;
        painter.drawText(QPoint(x, off + 40 * i - h + metrics.ascent()), text);
    }
    // When no row was labelled, the unit is still chosen from the division size.
    if (unit.isEmpty()) unit = V >= 100 ? QStringLiteral("kV") : V >= 0.1 ? QStringLiteral("V") : QStringLiteral("mV");
    painter.drawText(QPoint(2, 1 + metrics.ascent()), unit);
}

bool anlSpectrumPlot::Readout(const anlSpectrumData& data, std::int32_t x, QString& text,
                              std::array<std::int32_t, DocumentChannels>& markY) const {
    markY.fill(-1);
    // Column to bin: with LeftMargin 38 and FirstBin 1, mouse x = 40 reads bin 3.
    const std::int32_t k = x - LeftMargin + FirstBin;
    if (k < 1 || k > data.FFTSize / 2) return false;
    text = QStringLiteral("F, Hz:\t") + PatternNumber(static_cast<double>(k) * data.FreqStep, 1, 3) + QStringLiteral("\r\n");
    for (std::int16_t c = 0; c < DocumentChannels; ++c) {
        const SpectrumChannel& channel = data.SpecChannels[c];
        if (!channel.Shown) continue;
        text += QStringLiteral("Ch%1:\t").arg(c + 1);
        if (!channel.Computed) {
            text += QStringLiteral("-\r\n");
            continue;
        }
        const float volts = data.Amplitude(c, k);
        // A row of -1 in markY means no marker for that channel.
        markY[c] = Round(RowOfAmplitude(volts));
        text += FormatVolts(volts) + QStringLiteral("\r\n");
    }
    return true;
}
