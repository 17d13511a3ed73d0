/*
 * Turns a graph x into the nearest sample and its point on the curve, and builds the time and
 * voltage label texts. Samples are 1-based, so sample k lies at (k - 1) / ViewRate seconds;
 * voltage texts show "-" whenever the shown channel has no usable values.
 */
#include "anlZoomMeasure.h"

#include "DocumentFormats.h"
#include "Formats.h"

#include <cstdlib>

namespace {

const QString kNoValue = QStringLiteral("-");

QString Seconds(const ZoomState& state, std::int32_t samples) {
    return FormatSeconds(static_cast<double>(samples) / state.ViewRate);
}

}  // namespace

ZoomPoint ZoomPointAt(const ZoomState& state, std::int32_t x) {
    ZoomPoint point;
    // Example at 5 pixels a sample with ViewStart 100: x 12 gives j = round(2.4) = 2, sample 103
    // and X 10; if the block has only 102 samples, the sample becomes 102, j becomes 1 and X
    // becomes 5.
    std::int32_t j = ZoomRound(static_cast<double>(x) / state.PixelsPerSample);
    point.Sample = ZoomRound(static_cast<double>(state.ViewStart) + j + 1);
    if (point.Sample > state.ViewSamples) {
        point.Sample = state.ViewSamples;
        j = point.Sample - state.ViewStart - 1;
    }
    point.X = ZoomRound(static_cast<double>(j) * state.PixelsPerSample);
    // The zero line lies at PlotCentre plus BaselineShift, and 40 pixels make one division,
    // upwards positive: 0.25 V at 0.5 V a division is 20 pixels above it.
    const double zero = static_cast<double>(state.PlotCentre) + state.BaselineShift;
    point.Y = ZoomRound(zero - 40.0 * state.Shown().Volts(point.Sample) / state.VoltsPerDivision);
    return point;
}

QString ZoomTimeReadout(const ZoomState& state, std::int32_t sample) {
    // Sample 1 is at 0 s.
    return QStringLiteral("Time: ") + Seconds(state, sample - 1);
}

QString ZoomVoltageReadout(const ZoomState& state, std::int32_t sample) {
    const ZoomChannelData& d = state.Shown();
    return QStringLiteral("Voltage: ") + (d.HasValues() ? FormatVolts(d.Volts(sample)) : kNoValue);
}

QString ZoomTimeDifference(const ZoomState& state, std::int32_t anchor, std::int32_t sample) {
    // The time difference is always positive, while the voltage difference keeps its sign as
    // sample minus anchor.
    return QStringLiteral("Time: ") + DifferenceSign() + u' ' + Seconds(state, std::abs(sample - anchor));
}

QString ZoomVoltageDifference(const ZoomState& state, std::int32_t anchor, std::int32_t sample) {
    const ZoomChannelData& d = state.Shown();
    return QStringLiteral("Voltage: ") + DifferenceSign() + u' ' +
           (d.HasValues() ? FormatVolts(d.Volts(sample) - d.Volts(anchor)) : kNoValue);
}

QString ZoomTimeCaption() { return QStringLiteral("Time:"); }
QString ZoomVoltageCaption() { return QStringLiteral("Voltage:"); }
QString ZoomTimeStart() { return QStringLiteral("Time: 0 s"); }

QString ZoomVoltageStart(const ZoomState& state) {
    return state.Shown().HasValues() ? QStringLiteral("Voltage: 0 V") : QStringLiteral("Voltage: -");
}
