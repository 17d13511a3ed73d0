/*
 * Parse sets the fields that Volts and Code read; Code turns a level into a 12-bit converter code,
 * scaled by CountsPerVolt for the range that DecodeChannel takes from a channel code.
 */
#include "SimulatedSignal.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numbers>

bool SimulatedSignal::Parse(const QString& text) {
    // Case and extra blanks do not matter: "  Sine 2  50 " parses like "sine 2 50".
    const QStringList words = text.simplified().toLower().split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return false;
    bool ok1 = true, ok2 = true;
    if (words[0] == "ramp" && words.size() == 1) {
        kind = Kind::Ramp;
        return true;
    }
    if (words[0] == "constant" && words.size() == 2) {
        const double v = words[1].toDouble(&ok1);
        if (!ok1 || !std::isfinite(v)) return false;
        kind = Kind::Constant;
        volts = v;
        return true;
    }
    if (words[0] == "sine" && words.size() == 3) {
        const double v = words[1].toDouble(&ok1), f = words[2].toDouble(&ok2);
        // The negated test also refuses a NaN frequency, since every comparison with NaN is false.
        if (!ok1 || !ok2 || !std::isfinite(v) || !(f > 0 && f <= kMaxSignalHertz)) return false;
        kind = Kind::Sine;
        volts = v;
        hertz = f;
        return true;
    }
    return false;
}

int CountsPerVolt(int range) { return range == 1 ? 800 : range == 2 ? 2000 : 400; }

void DecodeChannel(std::int16_t code, int* input, int* range) {
    // The input is the low four bits plus 16 when the top bit is set, and the range is bits 8 and
    // 9: 0x8103 gives input 19 and range 1.
    const auto bits = std::uint16_t(code);
    *input = (bits & 0x0F) + ((bits & 0x8000) ? 16 : 0);
    *range = (bits >> 8) & 0x03;
}

double SimulatedSignal::Volts(double t, int input) const {
    switch (kind) {
    case Kind::Constant:
        return volts;
    case Kind::Sine:
        return volts * std::sin(2 * std::numbers::pi * hertz * (input + 1) * t);
    case Kind::Ramp:
        break;
    }
    return 0;
}

std::int16_t SimulatedSignal::Code(std::int64_t n, double t, int input, int range) const {
    // Ramp example: frame 2, input 5 gives (64 + 5) mod 4096 - 2048 = -1979.
    if (kind == Kind::Ramp) return std::int16_t(((n * 32 + input) % 4096) - 2048);
    // Clipped before rounding: a level far beyond the converter stays a number.
    return std::int16_t(std::lround(std::clamp(Volts(t, input) * CountsPerVolt(range), -2048.0, 2047.0)));
}
