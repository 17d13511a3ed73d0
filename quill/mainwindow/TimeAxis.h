// The time strip under the graphs: a tick every 20 pixels, a time label every
// 100 and each block's number where the block starts. Every block is its own
// time origin, so the labels restart at each block.
#pragma once

#include "ChartView.h"

#include <QFont>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class QImage;

namespace TimeAxis {

// Label of a time n samples from a block's start, in the form chosen by the
// block's pixels per second r = rate / samplesPerPixel: seconds with up to 3
// decimals above 1000, 1 decimal above 100, none above 10, else the elapsed
// clock time h:mm:ss (hours counted on past 24).
QString LabelText(std::int32_t n, float rate, std::int32_t samplesPerPixel);

struct Label {
    std::int32_t X = 0;  // window x of the text's left edge
    QString Text;
    bool Block = false;  // the block number on its highlighted box
};
// The labels of the visible blocks for the view's last computed window.
std::vector<Label> Labels(const ChartView& view);
// Where a label stands on the strip drawn in font: its text's box, a block
// number's (in bold) with its highlight.
QRect LabelBox(const Label& label, const QFont& font);

// Draws the strip into pbTime's persistent image (white, ticks and labels).
void DrawTimeAxis(QImage& strip, const ChartView& view, const QFont& font);

}  // namespace TimeAxis
