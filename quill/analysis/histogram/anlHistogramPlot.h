// The histogram's picture: a count axis on the left, a value axis under the
// bars, a dotted grid and one bar per bin, drawn into the graph box's
// persistent picture; the count scale and the readout of the bin under the
// pointer. Plain drawing on an image, so tests look at the pixels.
#pragma once

#include "anlHistogramBins.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;

class HistogramPlot {
public:
    // The margins are measured in the graph box's font.
    explicit HistogramPlot(const QFont& font);

    // The graph box's outer size, taken at every layout.
    void SetBox(int width, int height);

    // The whole picture: background, count axis, grid, value axis and bars.
    // The picture is made BoxWidth x BoxHeight when it is not.
    void DrawHistogram(QImage& picture, const HistogramBins& bins, std::int16_t intervalStep, const QColor& colour,
                       const QString& title);
    // Only the count axis (while the count scale is being dragged).
    void DrawCountAxis(QImage& picture);

    // The smallest count scale above the largest bin per available division
    // of a graph box `innerHeight` pixels high; kept when that needs 50000 or more.
    void AutoScale(std::int32_t largest, int innerHeight);
    // DivStep moved by step and kept within 4..18.
    void ChangeDivision(int step);
    void SetDivisionItem(int item) {
        DivStep = static_cast<std::int16_t>(item + 4);
        ChangeDivision(0);
    }
    int DivisionItem() const { return DivStep - 4; }
    // Caption of scale item 0..14: "50k" .. "0.1k", "50" .. "1".
    static QString DivisionCaption(int item);

    // The labelled bins of the value axis and their texts (BinPixels as laid
    // out by the last DrawHistogram).
    struct AxisLabel {
        std::int32_t Bin = 0;
        QString Text;
    };
    std::vector<AxisLabel> ValueLabels(const HistogramBins& bins, std::int16_t intervalStep) const;
    // Label of count-axis division i (1..DivisionCount): "30", "0.4k", "2k".
    QString CountLabel(int i) const;

    // The strip the readout is written in, and its text for the pointer at
    // (x, y): "1.25 V - 37"; empty below the value labels or off the bins.
    QRect ReadoutArea() const;
    QString Readout(int x, int y, const HistogramBins& bins) const;
    // Where the readout's text goes (left edge, baseline).
    QPoint ReadoutOrigin() const;

    const QFont& Font() const { return font_; }

    int BoxWidth = 0, BoxHeight = 0;
    int BottomMargin = 0, LeftMargin = 0;
    int PlotWidth = 0, PlotHeight = 0, PlotLeft = 0;
    float BinPixels = 0;
    std::int16_t DivStep = 12;
    float CountsPerDivision = 100;
    int DivisionCount = 0;

private:
    void DrawCountAxis(QPainter& painter);
    void DrawValueAxis(QPainter& painter, const HistogramBins& bins, std::int16_t intervalStep, const QString& title);
    // Text with its top-left corner at (x, top).
    void Text(QPainter& painter, int x, int top, const QString& text) const;
    int TextWidth(const QString& text) const;
    int TextHeight() const;

    QFont font_;
};
