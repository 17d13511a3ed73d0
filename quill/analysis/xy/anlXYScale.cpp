/*
 * Turns the X-Y view's axis settings into scale ticks, division steps, drag handling and a
 * code-to-pixel mapping. Ticks finds the first tick's offset from the distance to the zero line
 * through ScalePhase, then steps one division of XYDivisionPixels at a time. DragBaselines and
 * GridSource read and write the same BaselineShift fields that MapXY uses for its origins, so a
 * drag moves the grid, the ticks and the curve together.
 */
#include "anlXYScale.h"

#include "DivisionScale.h"
#include "GDIutils.h"
#include "NumberPattern.h"
#include "anlDataPadCalc.h"

#include <algorithm>
#include <cmath>

QString DivisionCaption(std::int32_t millivolts) {
    // The thresholds work on millivolts: 500000 becomes 0.5 kV, 500 becomes 0.5 V, and anything
    // under 100 stays in millivolts.
    if (millivolts >= 100000) return GeneralNumberText(static_cast<float>(millivolts) / 1000000.0f, 7) + QStringLiteral(" kV");
    if (millivolts >= 100) return GeneralNumberText(static_cast<float>(millivolts) / 1000.0f, 7) + QStringLiteral(" V");
    return PatternNumber(millivolts, 1, 4) + QStringLiteral(" mV");
}

QString ScaleUnit(float voltsPerDivision) {
    if (voltsPerDivision >= 100.0f) return QStringLiteral("kV");
    if (voltsPerDivision < 0.1f) return QStringLiteral("mV");
    return QStringLiteral("V");
}

QString ScaleLabel(double volts, float voltsPerDivision) {
    // Tick values are built as v0 - i * v in double, so a tick meant to be zero can come out as a
    // tiny residue; anything under 10 microvolts prints as 0.
    if (std::fabs(volts) < 0.00001) return QStringLiteral("0");
    return DivisionTickText(volts, voltsPerDivision);
}

namespace {

// The first tick's offset r from the start of the scale (-20 <= r < 20) and
// its value, for a zero line d pixels from that start.
void ScalePhase(std::int32_t d, double v, std::int32_t& r, double& v0) {
    // k is the nearest whole number of divisions to d. For d = 70: 70 / 40 + 0.5 = 2.25 gives k =
    // 2, r = 70 - 80 = -10 and v0 = 2v, so tick i = 2 lands at 70 with value 0. The loops below
    // then pull r back to within about half a division of the start.
    const auto k = static_cast<std::int32_t>(std::nearbyint(d / 40.0 + 0.5));
    r = d - XYDivisionPixels * k;
    v0 = k * v;
    if (r >= 20) {
        do {
            r -= XYDivisionPixels;
            v0 += v;
        } while (r > 20);
    } else if (r < -20) {
        do {
            r += XYDivisionPixels;
            v0 -= v;
        } while (r < -20);
    }
}

std::vector<ScaleTick> Ticks(std::int32_t d, std::int32_t length, float voltsPerDivision, std::int32_t start,
                             std::int32_t direction) {
    const double v = voltsPerDivision;
    std::int32_t r = 0;
    double v0 = 0;
    ScalePhase(d, v, r, v0);
    std::vector<ScaleTick> ticks;
    // The ticks run from r to r + 40n inside length; with length 200 and r = -10, n = 210 / 40 = 5
    // gives ticks at -10, 30, ..., 190.
    const std::int32_t n = (length - r) / XYDivisionPixels;
    for (std::int32_t i = 0; i <= n; ++i) {
        // Values fall by one division per tick, so they fall leftward on X (direction -1) and
        // downward on Y.
        const double value = v0 - i * v;
        ticks.push_back({start + direction * (r + XYDivisionPixels * i), value, ScaleLabel(value, voltsPerDivision)});
    }
    return ticks;
}

}  // namespace

std::vector<ScaleTick> XScaleTicks(const XYView& view) {
    // Counted from the right edge of the box, one pixel in.
    return Ticks(view.AxisX.BaselineShift + view.PlotCentreX - view.LeftMargin, view.PlotWidth - 1,
                 view.AxisX.VoltsPerDivision, view.BoxWidth - 1, -1);
}

std::vector<ScaleTick> YScaleTicks(const XYView& view) {
    return Ticks(view.AxisY.BaselineShift + view.PlotCentreY, view.PlotHeight, view.AxisY.VoltsPerDivision, 0, 1);
}

void ChangeDivision(XYAxisView& axis, int step) {
    // ScaleSteps holds millivolts, so a step of 500 gives 0.5 V per division; the clamp makes a
    // step past either end leave DivStep where it is.
    axis.DivStep = static_cast<std::int16_t>(std::clamp(axis.DivStep + step, 0, static_cast<int>(XYLastDivStep)));
    axis.VoltsPerDivision = static_cast<float>(ScaleSteps[static_cast<std::size_t>(axis.DivStep)] / 1000.0);
}

int DragModeAt(const XYView& view, std::int32_t x, std::int32_t y) {
    const bool inPlotRows = y < view.PlotHeight;
    // A column at or left of LeftMargin is the Y-scale strip, and a row at or below PlotHeight is
    // the X-scale strip; the corner where they meet drags nothing.
    if (x <= view.LeftMargin) return inPlotRows ? DragYOnly : DragNone;
    return inPlotRows ? DragBoth : DragXOnly;
}

void DragBaselines(XYView& view, int mode, QPoint from, QPoint to) {
    if (mode & DragYOnly) view.AxisY.BaselineShift += to.y() - from.y();
    // The X shift takes the opposite sign to the pointer's move because MapXY subtracts it from
    // PlotCentreX, so both moves carry the origin along with the pointer.
    if (mode & DragXOnly) view.AxisX.BaselineShift += from.x() - to.x();
}

QPoint GridSource(const XYView& view) {
    // C++ % keeps the sign of a negative shift and gives -39..39; adding one division to x, and
    // subtracting y from one division, keeps both coordinates positive.
    const std::int32_t x = (view.AxisX.BaselineShift - view.PlotCentreX + view.LeftMargin) % XYDivisionPixels;
    const std::int32_t y = (view.AxisY.BaselineShift + view.PlotCentreY) % XYDivisionPixels;
    return {x + XYDivisionPixels, XYDivisionPixels - y};
}

XYMapping MapXY(const anlXYData& data) {
    XYMapping map;
    if (!data.Drawable()) return map;
    const XYView& view = data.View;
    const double vx = view.AxisX.VoltsPerDivision, vy = view.AxisY.VoltsPerDivision;
    map.Valid = true;
    // Volts are code / CodeScale + CodeOffset, so the pixels per code are 40 / (vx * CodeScale);
    // for example vx = 0.5 and CodeScale = 100 give 0.8. YScale is negative because pixel rows
    // grow downward.
    map.XScale = XYDivisionPixels / (vx * data.ChannelX.CodeScale);
    map.XOrigin = view.PlotCentreX - view.AxisX.BaselineShift + data.ChannelX.CodeOffset * XYDivisionPixels / vx;
    map.YScale = -XYDivisionPixels / (vy * data.ChannelY.CodeScale);
    map.YOrigin = view.PlotCentreY + view.AxisY.BaselineShift - data.ChannelY.CodeOffset * XYDivisionPixels / vy;
    return map;
}
