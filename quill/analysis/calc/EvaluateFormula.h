// Evaluation of every calculator function that is not a pure scale or
// offset change, for one block: a holds the source values, b the destination
// values of an operator (else 0); element 0 of both is the sampling rate.
// The result is left in b(1..n).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct ChannelFormula;

// False when the function refused (too few samples, a window below 2, a
// mains filter that cannot run) or the name is none of the evaluator's; b is
// then not to be used. A may be changed (the mains filters exchange a and b).
bool EvaluateFormula(const ChannelFormula& formula, std::vector<float>& a, std::vector<float>& b);

// The larger functions, on the same arrays.
bool EvalSmooth(std::span<const float> a, std::span<float> b, std::int32_t N);
bool EvalSmoothTriangle(std::span<const float> a, std::span<float> b, std::int32_t N);
bool EvalNoiseFilter(std::span<const float> a, std::span<float> b);
bool EvalTrend(std::span<const float> a, std::span<float> b, bool removeTrend);
bool EvalMaxEnvelope(std::span<const float> a, std::span<float> b);
bool EvalMinEnvelope(std::span<const float> a, std::span<float> b);
bool EvalCyclicMax(std::span<const float> a, std::span<float> b);
