// The calculator's only way to the points of the channel caches: values in
// units, code statistics, and calculated codes written back. Kept in one
// place so the cache representation can change under it.
#pragma once

#include "Document.h"

#include <cstdint>
#include <span>

// The cache holds points (its channel is in the block).
bool ChannelHasPoints(const ChannelCache& cache);

// out[1], out[2], ... := y / Scale + Offset of every point in page order, as
// far as out reaches; the number of values written.
std::int64_t ReadChannelValues(const ChannelCache& cache, std::span<float> out);

struct CodeSummary {
    double Sum = 0;
    std::int64_t Count = 0;
    std::int32_t Min = 0;
    std::int32_t Max = 0;
};
// Sum, count and range of the codes of every loaded point.
CodeSummary SummariseCodes(const ChannelCache& cache);

// Point k := (values[k] - offset) x scale rounded half to even, for every
// point in page order as far as values reach; then the join points, Scale,
// Offset and the calculated mark.
void WriteCalculatedPoints(ChannelCache& cache, std::span<const float> values, float scale, float offset);
