// What a simulated board's inputs carry: a signal per input (channel number
// 0..31, the upper 16 in input mode "17-32") read in a range. Shared by the
// DSP boards of the vendor library and the port boards.
#pragma once

#include "PlatformApi.h"

#include <QString>

#include <cstdint>

// Far above what any board converts in a second, and low enough that the
// phase of every input stays a number.
inline constexpr double kMaxSignalHertz = 1e6;

struct QUILL_PLATFORM_API SimulatedSignal {
    enum class Kind { Ramp, Sine, Constant };
    Kind kind = Kind::Ramp;
    double volts = 1.0;  // amplitude (Sine) or level (Constant)
    double hertz = 1.0;  // Sine: input k runs at (k + 1) x hertz

    // Parses "ramp", "sine <volts> <hertz>" or "constant <volts>" with
    // finite numbers (and a frequency above 0, at most kMaxSignalHertz);
    // false (signal unchanged) for anything else.
    bool Parse(const QString& text);
    // Sine and Constant: the input's level in volts at t seconds (0 for Ramp).
    double Volts(double t, int input) const;
    // The 12-bit code of input at frame n (taken at t seconds) in range
    // index range: Ramp is ((n x 32 + input) mod 4096) - 2048, the others
    // follow the range's counts per volt and are clipped to -2048..2047.
    std::int16_t Code(std::int64_t n, double t, int input, int range) const;
};

// Counts per volt of the DSP boards' ranges: 0 (5 V) 400, 1 (2.5 V) 800, 2 (1 V) 2000.
QUILL_PLATFORM_API int CountsPerVolt(int range);
// Splits a channel code into input (0..31) and range index.
QUILL_PLATFORM_API void DecodeChannel(std::int16_t code, int* input, int* range);
