// Noise source of the signal generator: the minimal standard generator
// (multiplier 48271, modulus 2^31 - 1) computed by Schrage's method.
#pragma once

#include <atomic>
#include <cstdint>

// Generator state; 0 until the first number seeds it from the tick count.
// Shared by the recording, the immediate readings and the dialog's preview.
extern std::atomic<std::int32_t> RandomSeed;

void SeedRandom();
// The next number of the sequence, 1 .. 2147483646.
std::int32_t NextRandom();
// NextRandom scaled into (0, 1] as a float.
float RandomSingle();
