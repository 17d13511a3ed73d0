// How the zoom view draws into its boxes' persistent images: the curve over
// a grid that scrolls with it, the voltage scale and the time axis. Each
// drawing covers the visible samples only.
#pragma once

#include "anlZoomScale.h"
#include "anlZoomState.h"

#include <QFont>
#include <QImage>
#include <QPoint>

#include <vector>

// Scratch of the curve's drawing, kept by the window between redraws.
struct ZoomCurveBuffers {
    std::vector<float> Volts;
    std::vector<QPoint> CurvePoints;   // y relative to the zero line
    std::vector<QPoint> BezierPoints;  // 3 a sample: control, sample, control
};

// Grid and curve of the shown channel into graph (PlotWidth x PlotHeight).
// At 1:1 and 1:2 a polyline; from 1:5 on a smooth curve through the samples
// with a 5 x 5 box on each.
void DrawZoomCurve(QImage& graph, const ZoomState& state, ZoomCurveBuffers& buffers);
// Ticks, numbers and unit of the scale into box.
void DrawZoomScale(QImage& box, const ZoomScaleRows& scale, const QFont& font);
// Ticks and time labels into strip.
void DrawZoomTimeAxis(QImage& strip, const ZoomTimeAxis& axis, const QFont& font);

// The grid's background colour and the boxes'.
QColor ZoomGridColor();
