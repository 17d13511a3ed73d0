/*
 * Converts one channel's stored codes into values in units, as y / Scale + Offset. The constructor
 * clamps the wanted count to the channel's samples and asks ChannelPoints for the lowest and
 * highest code among those points; if the span is narrow it fills a lookup table. Read then takes
 * codes from the copied array or from ReadStretches and passes each run to Convert, which uses the
 * table when one exists.
 */
#include "ChannelValueReader.h"

#include <algorithm>

ChannelValueReader::ChannelValueReader(std::int16_t block, std::int16_t channel, std::int64_t wanted,
                                       const std::int16_t* copied)
    : points_(block, channel), copied_(copied), scale_(points_.Scale()), offset_(points_.Offset()),
      wanted_(static_cast<std::int32_t>(std::clamp<std::int64_t>(wanted, 0, points_.Samples()))) {
    if (wanted_ < 1) return;
    std::int32_t lo = 0;
    std::int32_t hi = 0;
    points_.Range(1, wanted_, lo, hi);
    // A table is built only when it has fewer entries than half the points: with 1000 points and
    // codes from -100 to 300, the span of 400 is below 500, so a table of 401 values is filled.
    if (lo > hi || static_cast<std::int64_t>(hi) - lo >= wanted_ / 2) return;
    lo_ = lo;
    table_.resize(static_cast<std::size_t>(hi - lo) + 1);
    for (std::size_t i = 0; i < table_.size(); ++i) table_[i] = Value(lo + static_cast<std::int32_t>(i));
}

std::int32_t ChannelValueReader::Read(std::int32_t first, std::int32_t count, float* out) const {
    if (copied_) {
        // Clamps the count to the points left before Wanted: with 100 wanted, first 95 and count
        // 10, n is 6; a first past Wanted gives 0.
        const std::int32_t n = std::max(0, std::min(count, wanted_ - first + 1));
        Convert(copied_ + first, 1, n, out);
        return n;
    }
    return std::max(0, points_.ReadStretches(first, std::min(count, wanted_ - first + 1),
                                             [&](const auto* codes, std::ptrdiff_t stride, std::int32_t n, std::int32_t done) {
                                                 Convert(codes, stride, n, out + done);
                                             }));
}

template <typename Code>
void ChannelValueReader::Convert(const Code* codes, std::ptrdiff_t stride, std::int32_t n, float* out) const {
    if (table_.empty()) {
        for (std::int32_t i = 0; i < n; ++i, codes += stride) out[i] = Value(*codes);
        return;
    }
    const float* table = table_.data();
    const auto size = static_cast<std::uint32_t>(table_.size());
    const auto lo = static_cast<std::uint32_t>(lo_);
    for (std::int32_t i = 0; i < n; ++i, codes += stride) {
        // A code outside the summarised range still gets its value.
        const auto at = static_cast<std::uint32_t>(static_cast<std::int32_t>(*codes)) - lo;
        out[i] = at < size ? table[at] : Value(*codes);
    }
}
