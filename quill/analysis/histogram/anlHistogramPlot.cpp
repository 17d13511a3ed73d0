/*
 * Lays out the histogram and draws it into a QImage. The constructor measures the margins from the
 * font, SetBox derives the plot area, and DrawHistogram paints the background, count axis, grid,
 * value axis and bars, leaving BinPixels and PlotLeft for the labels and readouts that follow. The
 * count scale is the ScaleSteps index DivStep, kept within 4..18 and set by AutoScale,
 * ChangeDivision or SetDivisionItem; CountsPerDivision is its value. Each division is 40 pixels
 * high, so a bar rises by its count times 40 over CountsPerDivision. SetBox must come before
 * drawing, and DrawHistogram before ValueLabels or Readout.
 */
#include "anlHistogramPlot.h"

#include "Formats.h"
#include "GDIutils.h"
#include "anlDataPadCalc.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

int Nearest(double x) { return static_cast<int>(RoundHalfEven(x)); }

const QColor GridColor(192, 192, 192);

}  // namespace

HistogramPlot::HistogramPlot(const QFont& font) : font_(font) {
    const QFontMetrics metrics(font_);
    // Room for two text lines, the value labels and the caption, plus padding: a 16-pixel font
    // gives 2 × 18 + 10 = 46.
    BottomMargin = Nearest(2.0 * (metrics.height() + 2) + 10);
    // Seven digit widths for the count labels plus 10; with 7-pixel digits this is 59.
    LeftMargin = Nearest(7.0 * metrics.horizontalAdvance(QStringLiteral("0")) + 10);
    // Derives CountsPerDivision from the initial DivStep of 12.
    ChangeDivision(0);
}

void HistogramPlot::SetBox(int width, int height) {
    BoxWidth = std::max(width, 0);
    BoxHeight = std::max(height, 0);
    // One pixel right of the left margin is left out of the plot; PlotHeight is the y of the bars'
    // base line.
    PlotWidth = BoxWidth - LeftMargin - 1;
    PlotHeight = BoxHeight - BottomMargin;
}

int HistogramPlot::TextWidth(const QString& text) const { return QFontMetrics(font_).horizontalAdvance(text); }
int HistogramPlot::TextHeight() const { return QFontMetrics(font_).height(); }

void HistogramPlot::Text(QPainter& painter, int x, int top, const QString& text) const {
    painter.drawText(x, top + QFontMetrics(font_).ascent(), text);
}

void HistogramPlot::DrawHistogram(QImage& picture, const HistogramBins& bins, std::int16_t intervalStep,
                                  const QColor& colour, const QString& title) {
    // Reallocated only when the box size changed, and at least 1×1 so that it is never a null
    // image.
    if (picture.size() != QSize(BoxWidth, BoxHeight)) picture = QImage(std::max(BoxWidth, 1), std::max(BoxHeight, 1), QImage::Format_RGB32);
    picture.fill(Qt::white);
    // With no bins the picture stays white, and BinPixels and PlotLeft keep their values from the
    // last histogram drawn.
    if (bins.HistBinCount() < 1) return;
    QPainter painter(&picture);
    painter.setFont(font_);
    painter.setPen(Qt::black);
    DrawCountAxis(painter);
    // The bins share the plot width less 5 pixels on each side: with PlotWidth 400 and 39 bins,
    // 390 / 39 = 10 pixels per bin.
    BinPixels = static_cast<float>(PlotWidth - 10) / bins.HistBinCount();
    PlotLeft = LeftMargin + 5;
    painter.setPen(QPen(GridColor, 1, Qt::DotLine));
    // One dotted line per whole 40-pixel division, running to 5 pixels from the right edge.
    for (int i = 1; i <= DivisionCount; ++i) painter.drawLine(PlotLeft, PlotHeight - 40 * i, BoxWidth - 5, PlotHeight - 40 * i);
    painter.setPen(Qt::black);
    DrawValueAxis(painter, bins, intervalStep, title);

    // Colour AND background, so that the dotted grid shows through the bars.
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    // Bars two pixels wide or narrower get an outline in their own colour, so black edges do not
    // hide the fill.
    const QColor outline = BinPixels <= 2 ? colour : QColor(Qt::black);
    for (std::int32_t j = 0; j < bins.HistBinCount(); ++j) {
        if (bins.HistBins[j] == 0) continue;
        const int x1 = Nearest(PlotLeft + j * BinPixels);
        // For example, 250 counts at 100 per division gives 100 pixels above the base; bars above
        // the top are cut to -1 so their top edge falls off the picture.
        int y1 = Nearest(PlotHeight - bins.HistBins[j] * 40.0 / CountsPerDivision);
        if (y1 < 0) y1 = -1;
        if (y1 >= PlotHeight) continue;  // lower than one pixel
        // One pixel past the next bin's left edge, so neighbouring bars share their outline
        // column.
        const int x2 = Nearest(PlotLeft + (j + 1) * BinPixels + 1);
        const QRect bar(QPoint(x1, y1), QPoint(x2 - 1, PlotHeight));  // right and bottom edges excluded
        painter.fillRect(bar, colour);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel wider and higher than the QRect, so the
        // shrunk rectangle outlines exactly the filled area.
        painter.drawRect(bar.adjusted(0, 0, -1, -1));
    }
}

void HistogramPlot::DrawCountAxis(QImage& picture) {
    // A picture never drawn has nothing to update.
    if (picture.isNull()) return;
    QPainter painter(&picture);
    painter.setFont(font_);
    DrawCountAxis(painter);
}

void HistogramPlot::DrawCountAxis(QPainter& painter) {
    const int half = TextHeight() / 2;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(Qt::black);
    // As many whole 40-pixel divisions as fit; a negative PlotHeight gives none.
    DivisionCount = std::max(PlotHeight, 0) / 40;
    // The margin is erased first, so redrawing while the scale is dragged leaves none of the old
    // labels.
    painter.fillRect(0, 0, LeftMargin, BoxHeight, Qt::white);
    painter.drawLine(LeftMargin, PlotHeight, LeftMargin, PlotHeight - 40 * DivisionCount);
    Text(painter, 1, 1, QStringLiteral("N"));
    const auto label = [&](int y, const QString& text) { Text(painter, LeftMargin - 10 - TextWidth(text), y - half, text); };
    painter.drawLine(LeftMargin - 8, PlotHeight, LeftMargin, PlotHeight);
    label(PlotHeight, QStringLiteral("0"));
    for (int i = 1; i <= DivisionCount; ++i) {
        const int y = PlotHeight - 40 * i;
        // A short tick halfway between divisions and a long tick at each division.
        painter.drawLine(LeftMargin - 5, y + 20, LeftMargin, y + 20);
        painter.drawLine(LeftMargin - 8, y, LeftMargin, y);
        label(y, CountLabel(i));
    }
}

std::vector<HistogramPlot::AxisLabel> HistogramPlot::ValueLabels(const HistogramBins& bins,
                                                                 std::int16_t intervalStep) const {
    // Labels at least 40 pixels apart, a whole 1-2-5 number of bins; the
    // widest step ends the search.
    const int step = std::clamp<int>(intervalStep, 0, 18);
    std::int32_t L = 1;
    // The loop walks towards wider steps, each giving L as the ratio of that step to the current
    // one. With 6-pixel bins and ratios 2, 5 and 10 met in turn, L goes 2 (12 px), 5 (30 px), then
    // 10 (60 px) and stops.
    for (int k = step; L * BinPixels < 40 && k > 0;) {
        --k;
        L = ScaleSteps[k] / std::max(ScaleSteps[step], 1);
    }
    L = std::max(L, 1);
    // Widths are 1-2-5 steps held in single precision: 10 x 0.01 must count as 0.1.
    const double q = L * static_cast<double>(bins.Interval) * (1 + 1e-6);
    // Bin centres are whole multiples of Interval; labels stand at the multiples of q.
    const std::int32_t centre = bins.Interval > 0 ? Nearest(bins.FirstCentre / bins.Interval) : 0;
    std::vector<AxisLabel> labels;
    // The double modulo keeps the start in 0..L-1 when centre is positive, as C++ % keeps the sign
    // of the dividend.
    for (std::int32_t j = ((-centre) % L + L) % L; j < bins.HistBinCount(); j += L) {
        double v = j * static_cast<double>(bins.Interval) + bins.FirstCentre;
        // Removes float residue so the zero label reads 0.
        if (std::fabs(v) < 1e-6) v = 0;
        // The decimals follow the label spacing: q = 0.5 gives one decimal, q = 0.05 gives two,
        // and below 0.01 one to four.
        const QString text = q >= 1      ? DecimalsText(v, 0, 0)
                             : q >= 0.1  ? DecimalsText(v, 1, 1)
                             : q >= 0.01 ? DecimalsText(v, 2, 2)
                                         : DecimalsText(v, 1, 4);
        labels.push_back({j, text});
    }
    return labels;
}

QString HistogramPlot::CountLabel(int i) const {
    // Examples: 30 per division gives "30" at i = 1, 200 gives "0.4k" at i = 2, and 2000 gives
    // "2k" at i = 1.
    const double count = i * static_cast<double>(CountsPerDivision);
    if (CountsPerDivision < 100) return DecimalsText(count, 0, 0);
    if (CountsPerDivision < 1000) return DecimalsText(count / 1000, 1, 1) + u'k';
    return DecimalsText(count / 1000, 0, 0) + u'k';
}

void HistogramPlot::DrawValueAxis(QPainter& painter, const HistogramBins& bins, std::int16_t intervalStep,
                                  const QString& title) {
    const std::int32_t count = bins.HistBinCount();
    // The axis line covers only the bins, not the whole plot width.
    painter.drawLine(PlotLeft, PlotHeight, Nearest(PlotLeft + BinPixels * count), PlotHeight);
    for (std::int32_t j = 0; j < count; ++j) {
        const int x = Nearest(PlotLeft + BinPixels * (j + 0.5));
        painter.drawLine(x, PlotHeight, x, PlotHeight + 4);
    }
    for (const AxisLabel& label : ValueLabels(bins, intervalStep)) {
        const int x = Nearest(PlotLeft + BinPixels * (label.Bin + 0.5));
        painter.drawLine(x, PlotHeight, x, PlotHeight + 8);
        // Centred on its tick, but kept inside the box.
        const int width = TextWidth(label.Text);
        Text(painter, std::clamp(x - width / 2, 0, std::max(BoxWidth - 1 - width, 0)), PlotHeight + 10, label.Text);
    }
    const QString caption = title + QStringLiteral(", V");
    // Centred under the plot area, on the bottom text line of the box.
    Text(painter, LeftMargin + PlotWidth / 2 - TextWidth(caption) / 2, BoxHeight - 2 - TextHeight(), caption);
}

void HistogramPlot::AutoScale(std::int32_t largest, int innerHeight) {
    if (largest <= 0) return;
    // Whole 40-pixel divisions in the graph box's height less the bottom margin, at least one; 950
    // counts over 5 divisions gives 190 per division.
    const int available = std::max(Nearest(innerHeight - BottomMargin) / 40, 1);
    const std::int32_t perDivision = largest / available;
    if (perDivision >= 50000) return;
    int item = 14;
    while (item > 0 && !(ScaleSteps[item + 4] > perDivision)) --item;
    DivStep = static_cast<std::int16_t>(item + 4);
    ChangeDivision(0);
}

void HistogramPlot::ChangeDivision(int step) {
    // Index 4 is the largest count scale on offer, so no step wider than that is ever used.
    DivStep = static_cast<std::int16_t>(std::clamp(DivStep + step, 4, 18));
    CountsPerDivision = static_cast<float>(ScaleSteps[DivStep]);
}

QString HistogramPlot::DivisionCaption(int item) {
    const double n = ScaleSteps[std::clamp(item + 4, 4, 18)];
    // Below 100 the number is shown as it is; from 100 up it is shown in thousands with a k.
    return n < 100 ? GeneralNumberText(n, 7) : GeneralNumberText(n / 1000, 7) + u'k';
}

QRect HistogramPlot::ReadoutArea() const {
    // The strip begins under the value labels and runs to the bottom of the box, two margins wide;
    // its top also limits where Readout answers.
    const int bottom = Nearest(PlotHeight + 10 + QFontMetrics(font_).height());
    return QRect(QPoint(0, bottom), QPoint(2 * LeftMargin, BoxHeight));
}

QPoint HistogramPlot::ReadoutOrigin() const { return {5, BoxHeight - 4 - QFontMetrics(font_).descent()}; }

QString HistogramPlot::Readout(int x, int y, const HistogramBins& bins) const {
    // Empty below the strip's top, and before the first histogram has set BinPixels.
    if (y > ReadoutArea().top() || BinPixels <= 0) return {};
    const int offset = Nearest(x - PlotLeft);
    if (offset < 0) return {};
    // With PlotLeft 64 and 10-pixel bins, x = 100 gives offset 36 and bin 3; the value shown is
    // that bin's centre.
    const auto j = static_cast<std::int32_t>(offset / BinPixels);
    if (j >= bins.HistBinCount()) return {};
    return FormatVolts(j * bins.Interval + bins.FirstCentre) + QStringLiteral(" - ") + QString::number(bins.HistBins[j]);
}
