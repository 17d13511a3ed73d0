/*
 * Computes what the zoom view writes on its scales, without drawing. ZoomScale places a division
 * row every 40 pixels from the phase DivisionGrid gives for the zero row; ZoomTimeLabels places a
 * time label every 100 pixels from the block's start, shifted left by the view's offset;
 * ZoomTimeText picks a format by pixels per second.
 */
#include "anlZoomScale.h"

#include "DivisionScale.h"
#include "Formats.h"
#include "GDIutils.h"
#include "NumberPattern.h"

#include <QLocale>

#include <cmath>

QString ZoomDivisionCaption(std::int32_t v) {
    const QLocale locale;
    // Thresholds in millivolts: 500000 gives "0.5 kV", 500 gives "0.5 V", and below 100 the value
    // goes to PatternNumber.
    if (v >= 100000) return locale.toString(v / 1000000.0, 'g', 7) + QStringLiteral(" kV");
    if (v >= 100) return locale.toString(v / 1000.0, 'g', 7) + QStringLiteral(" V");
    return PatternNumber(v, 1, 4) + QStringLiteral(" mV");
}

QString ZoomTimeScaleCaption(std::int16_t step) {
    if (step <= 0) return QStringLiteral("1:1");
    // Steps count down from ScaleSteps[18], so step 1 reads ScaleSteps[17]; zero and negative
    // steps give "1:1".
    return QStringLiteral("1:") + QString::number(ScaleSteps[18 - step]);
}

ZoomScaleRows ZoomScale(std::int32_t zeroRow, std::int32_t plotHeight, float v) {
    ZoomScaleRows scale;
    double top = 0;
    DivisionGrid(zeroRow, v, scale.Phase, top);
    // Example: phase 5 gives a grid row offset of 36.
    scale.GridRowOffset = 41 - scale.Phase;
    // A 300-pixel graph gives round(7.5) = 8 lines below the first, so 9 rows.
    scale.Lines = static_cast<std::int32_t>(RoundHalfEven(plotHeight / 40.0));
    for (std::int32_t i = 0; i <= scale.Lines; ++i) {
        const double value = top - i * static_cast<double>(v);
        ZoomScaleRow row;
        row.Y = scale.Phase + 40 * i;
        // Values within 1e-5 of zero, and NaN through the negated test, are written as a bold "0".
        row.Zero = !(std::fabs(value) >= 1e-5);
        row.Text = row.Zero ? QStringLiteral("0") : DivisionTickText(value, v);
        scale.Rows.push_back(row);
    }
    if (!scale.Rows.empty()) {
        // By volts a division: 100 and more is kV, 0.1 and more V, below that mV.
        if (v >= 100) scale.Unit = QStringLiteral("kV");
        else if (v >= 0.1f) scale.Unit = QStringLiteral("V");
        else scale.Unit = QStringLiteral("mV");
    }
    return scale;
}

QString ZoomTimeText(double seconds, float f) {
    if (f > 1000) return PatternNumber(seconds, 1, 3);
    if (f > 100) return PatternNumber(seconds, 1, 1);
    if (f > 10) return PatternNumber(seconds, 0, 0);
    if (!std::isfinite(seconds)) return QString();
    // A time of day: whole days drop out.
    const auto whole = static_cast<long long>(RoundHalfEven(std::fmod(RoundHalfEven(seconds), 86400.0)));
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600)
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

ZoomTimeAxis ZoomTimeLabels(std::int32_t viewStart, std::int32_t pixelsPerSample, float rate, std::int32_t plotWidth) {
    ZoomTimeAxis axis;
    const std::int64_t pixel = static_cast<std::int64_t>(viewStart) * pixelsPerSample;
    // Example: viewStart 123 at 2 pixels a sample is pixel 246, so Offset 46 and the first label,
    // for pixel 200, stands at x -46.
    axis.Offset = static_cast<std::int32_t>(pixel % 100);
    const std::int64_t hundreds = pixel / 100;
    // A tick every 20 pixels, three points each: a 600-pixel graph gives 35 ticks and 105 points.
    axis.TickPoints = (plotWidth + 100) / 20 * 3;
    const float f = rate * static_cast<float>(pixelsPerSample);
    // A density that is zero, negative or not finite leaves the axis with ticks and no labels.
    if (!(f > 0) || !std::isfinite(f)) return axis;
    for (std::int32_t x = 0; x <= plotWidth + 100; x += 100) {
        const double t = static_cast<double>(hundreds * 100 + x) / f;
        axis.Labels.push_back({x - axis.Offset, ZoomTimeText(t, f)});
    }
    return axis;
}
