/*
 * Writes division numbers in the unit the step calls for, and places the division lines around a
 * baseline row.
 */
#include "DivisionScale.h"

#include "Formats.h"
#include "NumberPattern.h"

QString DivisionTickText(double value, float v) {
    if (v >= 1000) return PatternNumber(value / 1000.0, 0, 0);
    if (v >= 100) return PatternNumber(value / 1000.0, 1, 1);
    if (v >= 1) return PatternNumber(value, 0, 0);
    if (v >= 0.1f) return PatternNumber(value, 1, 3);
    return PatternNumber(value * 1000.0, 0, 0);
}

void DivisionGrid(std::int32_t y0, float v, std::int32_t& phase, double& top) {
    // y0 = 10 gives k0 = 1, phase -29 and top v; the loop below brings phase to 11 and top to 0.
    const auto k0 = static_cast<std::int32_t>(RoundHalfEven(y0 / 40.0 + 0.5));
    phase = y0 + 1 - 40 * k0;
    top = static_cast<double>(k0) * v;
    if (phase >= 20) {
        do {
            phase -= 40;
            top += v;
        } while (phase > 20);
    }
    while (phase < -20) {
        phase += 40;
        top -= v;
    }
}
