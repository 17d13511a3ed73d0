// The X-Y plot's scales and mapping: captions of the volts-per-division
// steps, the tick rows and labels of both scales, the step changes, where a
// drag starts and how it moves the zero lines, and where codes land in pixels.
#pragma once

#include "anlXYData.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <vector>

// One division of either axis.
inline constexpr std::int32_t XYDivisionPixels = 40;
inline constexpr std::int16_t XYLastDivStep = 18;

// The menu caption of a step of ScaleSteps (millivolts per division):
// "1 kV", "0.5 kV", "50 V", "0.5 V", "50.0 mV".
QString DivisionCaption(std::int32_t millivolts);

// The unit and the label text of a value of an axis at voltsPerDivision.
QString ScaleUnit(float voltsPerDivision);
QString ScaleLabel(double volts, float voltsPerDivision);

struct ScaleTick {
    std::int32_t Position = 0;  // x of an X tick, y of a Y tick, in box pixels
    double Value = 0;           // volts
    QString Label;
};

// The X scale's ticks, counted from the box's right edge leftward, and the Y
// scale's ticks, from the top down; both every division.
std::vector<ScaleTick> XScaleTicks(const XYView& view);
std::vector<ScaleTick> YScaleTicks(const XYView& view);

// Moves DivStep by step (+1 is the next smaller step, a zoom in), kept in
// 0..18, and sets its volts per division.
void ChangeDivision(XYAxisView& axis, int step);

enum XYDragMode : int { DragNone = 0, DragYOnly = 1, DragXOnly = 2, DragBoth = 3 };

// What a left press at (x, y) of the box drags: the Y-scale strip moves the
// horizontal zero line, the X-scale strip the vertical one, the plot both,
// the corner nothing.
int DragModeAt(const XYView& view, std::int32_t x, std::int32_t y);
// The baselines after the pointer moved from `from` to `to` in that mode.
void DragBaselines(XYView& view, int mode, QPoint from, QPoint to);

// Top-left of the part of the grid pattern copied into the plot, so that the
// dense grid lines pass through both zero lines.
QPoint GridSource(const XYView& view);

// Box pixel of a pair of codes: x = XScale * code + XOrigin, y = YScale *
// code + YOrigin, exactly at the volts per division the scales show.
struct XYMapping {
    bool Valid = false;  // both channels chosen, both with a scale
    double XScale = 0;
    double XOrigin = 0;
    double YScale = 0;
    double YOrigin = 0;
};
XYMapping MapXY(const anlXYData& data);
