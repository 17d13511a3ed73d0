// The calculator's side of the channel points: values in units and code
// statistics read through the document's point accessor, and re-quantised
// codes prepared for it. Reading may run off the user-interface thread;
// committing the points is left to the caller. The passes over a block are
// shared out over the processor's cores.
#pragma once

#include "CalcColumns.h"
#include "CalculatedPoints.h"
#include "Document.h"

#include <cstdint>
#include <span>
#include <utility>

// The block holds points of the channel.
bool ChannelHasPoints(std::int16_t block, std::int16_t channel);

// out[1], out[2], ... := y / Scale + Offset of every point in order, as far
// as out reaches; the number of values written. Codes kept in columns (when
// given) are read from there.
std::int64_t ReadChannelValues(std::int16_t block, std::int16_t channel, std::span<float> out,
                               CalcColumns* columns = nullptr);
// The same for two channels of the block at once (the counts written to
// each): one pass over the block's frames serves both.
std::pair<std::int64_t, std::int64_t> ReadChannelValues(std::int16_t block, std::int16_t first, std::span<float> firstOut,
                                                        std::int16_t second, std::span<float> secondOut,
                                                        CalcColumns* columns = nullptr);

struct CodeSummary {
    double Sum = 0;
    std::int64_t Count = 0;
    std::int32_t Min = 0;
    std::int32_t Max = 0;
};
// Sum, count and range of the codes of every point.
CodeSummary SummariseCodes(std::int16_t block, std::int16_t channel);

// Lowest and highest of values, and whether every one is a finite number.
struct ValueExtremes {
    float Min = 0;
    float Max = 0;
    bool Finite = true;
};
ValueExtremes FindValueExtremes(std::span<const float> values);

// Point k := (values[k] - offset) x scale rounded half to even for k = 1 ..
// the block's samples, with that scale and offset; Commit() puts them in place.
void WriteCalculatedPoints(CalculatedPoints& points, std::span<const float> values, float scale, float offset);
// The same made straight into the pages of the channel of the block (one
// pass, nothing left for Commit but putting them in place); false, with
// points untouched, when the block's pages do not hold points.Samples().
bool WriteCalculatedPages(CalculatedPoints& points, std::int16_t block, std::int16_t channel,
                          std::span<const float> values, float scale, float offset);
