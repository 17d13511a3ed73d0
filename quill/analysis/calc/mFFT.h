// The program's Fourier transform on the module arrays FFTReal/FFTImag, and
// the removal of one sinusoid of a given frequency from a sampled signal.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Real and imaginary parts, lower bound 0, transformed in place.
extern std::vector<float> FFTReal;
extern std::vector<float> FFTImag;

// X(k) = sum x(n) e^(-+2 pi i k n / N) over elements 0..N-1 of FFTReal/FFTImag
// (minus forward, plus Inverse), natural order, not divided by N. N is a power
// of two; elements from N up are not touched. Arrays shorter than N are left alone.
void FourierTransform(std::int32_t N, bool Inverse);

// The same transform on any pair of arrays of at least N elements.
void FourierTransform(float* real, float* imag, std::int32_t N, bool Inverse);

// Data(0) is the sampling rate in Hz, Data(1..n) the values. Estimates the
// sinusoid of the given frequency from the largest power-of-two prefix and
// subtracts it from all n values. False, Data untouched, for n <= 4, a rate or
// frequency not above 0, or a frequency at or above half that prefix's bins.
bool RemoveHarmonic(std::span<float> Data, float Frequency);
