// The calculator's side of the channel points: values in units and code
// statistics read through the document's point accessor, and re-quantised
// codes prepared for it. Reading may run off the user-interface thread;
// committing the points is left to the caller.
#pragma once

#include "CalculatedPoints.h"
#include "Document.h"

#include <cstdint>
#include <span>
#include <utility>

// The block holds points of the channel.
bool ChannelHasPoints(std::int16_t block, std::int16_t channel);

// out[1], out[2], ... := y / Scale + Offset of every point in order, as far
// as out reaches; the number of values written.
std::int64_t ReadChannelValues(std::int16_t block, std::int16_t channel, std::span<float> out);
// The same for two channels of the block at once (the counts written to
// each): one pass over the block's frames serves both.
std::pair<std::int64_t, std::int64_t> ReadChannelValues(std::int16_t block, std::int16_t first, std::span<float> firstOut,
                                                        std::int16_t second, std::span<float> secondOut);

struct CodeSummary {
    double Sum = 0;
    std::int64_t Count = 0;
    std::int32_t Min = 0;
    std::int32_t Max = 0;
};
// Sum, count and range of the codes of every point.
CodeSummary SummariseCodes(std::int16_t block, std::int16_t channel);

// Point k := (values[k] - offset) x scale rounded half to even for k = 1 ..
// the block's samples, with that scale and offset; Commit() puts them in place.
void WriteCalculatedPoints(CalculatedPoints& points, std::span<const float> values, float scale, float offset);
