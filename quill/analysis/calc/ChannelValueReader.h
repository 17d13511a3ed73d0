// One channel's values in units, y / Scale + Offset of each point, read a
// stretch at a time for the calculator. Where the channel's codes span fewer
// values than it has points, each code's value is worked out once into a
// table: the same quotient, without a division per point.
#pragma once

#include "ChannelPoints.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ChannelValueReader {
public:
    // Points 1..wanted of the channel (at most its own); copied, when given,
    // holds their codes in order (from element 1).
    ChannelValueReader(std::int16_t block, std::int16_t channel, std::int64_t wanted,
                       const std::int16_t* copied = nullptr);

    std::int32_t Wanted() const { return wanted_; }

    // Values of points first..first+count-1 (within Wanted) into out; the
    // number read. Safe on several threads at once.
    std::int32_t Read(std::int32_t first, std::int32_t count, float* out) const;

private:
    float Value(std::int32_t code) const { return static_cast<float>(code / scale_ + offset_); }
    template <typename Code>
    void Convert(const Code* codes, std::ptrdiff_t stride, std::int32_t n, float* out) const;

    ChannelPoints points_;
    const std::int16_t* copied_;
    double scale_;
    double offset_;
    std::int32_t wanted_;
    std::int32_t lo_ = 0;
    std::vector<float> table_;
};
