// The zoom view's readouts: the sample under the pointer, its point on the
// curve, and the texts of the time and voltage labels for one sample or for
// the difference between two.
#pragma once

#include "anlZoomState.h"

#include <QString>

#include <cstdint>

struct ZoomPoint {
    std::int32_t Sample = 0;  // 1-based; below 1 left of the block's start
    std::int32_t X = 0;       // graph pixels
    std::int32_t Y = 0;
};

// The sample nearest to graph x (at most the block's last one) and its point
// on the curve; the point of the last sample stays on that sample when the
// pointer is beyond it.
ZoomPoint ZoomPointAt(const ZoomState& state, std::int32_t x);

// "Time: 1.25 s", "Voltage: 0.35 V" for sample k.
QString ZoomTimeReadout(const ZoomState& state, std::int32_t sample);
QString ZoomVoltageReadout(const ZoomState& state, std::int32_t sample);
// "Time: Δ 0.5 s", "Voltage: Δ -0.2 V" from the anchor sample to sample k.
QString ZoomTimeDifference(const ZoomState& state, std::int32_t anchor, std::int32_t sample);
QString ZoomVoltageDifference(const ZoomState& state, std::int32_t anchor, std::int32_t sample);

// The labels at rest and right after a press.
QString ZoomTimeCaption();
QString ZoomVoltageCaption();
QString ZoomTimeStart();
QString ZoomVoltageStart(const ZoomState& state);
