#include "CalcPoints.h"

#include "ChannelPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Points are read and written a page at a time.
constexpr std::int32_t Chunk = PageSamples;

// One channel's values in order, a chunk at a time. Where the channel's
// codes span fewer values than it has points, each code's value is worked
// out once into a table: the same quotient, without a division per point.
class ValueReader {
public:
    ValueReader(std::int16_t block, std::int16_t channel, std::int64_t wanted)
        : points_(block, channel), scale_(points_.Scale()), offset_(points_.Offset()),
          wanted_(static_cast<std::int32_t>(std::clamp<std::int64_t>(wanted, 0, points_.Samples()))), codes_(Chunk) {
        if (wanted_ < 1) return;
        std::int32_t lo = 0;
        std::int32_t hi = 0;
        points_.Range(1, wanted_, lo, hi);
        if (lo > hi || static_cast<std::int64_t>(hi) - lo >= wanted_ / 2) return;
        lo_ = lo;
        table_.resize(static_cast<std::size_t>(hi - lo) + 1);
        for (std::size_t i = 0; i < table_.size(); ++i) table_[i] = Value(lo + static_cast<std::int32_t>(i));
    }

    std::int32_t Wanted() const { return wanted_; }
    std::int32_t Done() const { return done_; }

    // Values of the next points, at most Chunk of them, into out; how many.
    std::int32_t Next(float* out) {
        const std::int32_t read = done_ < wanted_ ? points_.Read(done_ + 1, std::min(Chunk, wanted_ - done_), codes_.data()) : 0;
        if (read <= 0) {
            wanted_ = done_;
            return 0;
        }
        const std::int32_t* code = codes_.data();
        if (table_.empty()) {
            for (std::int32_t i = 0; i < read; ++i) out[i] = Value(code[i]);
        } else {
            const float* table = table_.data();
            const auto size = static_cast<std::uint32_t>(table_.size());
            for (std::int32_t i = 0; i < read; ++i) {
                // A code outside the summarised range still gets its value.
                const auto at = static_cast<std::uint32_t>(code[i]) - static_cast<std::uint32_t>(lo_);
                out[i] = at < size ? table[at] : Value(code[i]);
            }
        }
        done_ += read;
        return read;
    }

private:
    float Value(std::int32_t code) const { return static_cast<float>(code / scale_ + offset_); }

    ChannelPoints points_;
    double scale_;
    double offset_;
    std::int32_t wanted_;
    std::int32_t done_ = 0;
    std::vector<std::int32_t> codes_;
    std::int32_t lo_ = 0;
    std::vector<float> table_;
};

// nearbyint in the default rounding mode, without a library call per point:
// adding and taking away 2^52 leaves the nearest integer, ties to even.
double NearestCode(double x) {
    constexpr double Big = 4503599627370496.0;  // 2^52
    if (!(std::fabs(x) < Big)) return std::nearbyint(x);
    const double big = std::copysign(Big, x);
    return (x + big) - big;
}

}  // namespace

bool ChannelHasPoints(std::int16_t block, std::int16_t channel) { return ChannelPoints(block, channel).Loaded(); }

std::int64_t ReadChannelValues(std::int16_t block, std::int16_t channel, std::span<float> out) {
    ValueReader reader(block, channel, static_cast<std::int64_t>(out.size()) - 1);
    while (reader.Next(out.data() + 1 + reader.Done()) > 0) {
    }
    return reader.Done();
}

std::pair<std::int64_t, std::int64_t> ReadChannelValues(std::int16_t block, std::int16_t first, std::span<float> firstOut,
                                                        std::int16_t second, std::span<float> secondOut) {
    ValueReader a(block, first, static_cast<std::int64_t>(firstOut.size()) - 1);
    ValueReader b(block, second, static_cast<std::int64_t>(secondOut.size()) - 1);
    // In step: each stretch of the block's frames is still in the cache for the second channel.
    bool more = true;
    while (more) {
        more = a.Next(firstOut.data() + 1 + a.Done()) > 0;
        more = b.Next(secondOut.data() + 1 + b.Done()) > 0 || more;
    }
    return {a.Done(), b.Done()};
}

CodeSummary SummariseCodes(std::int16_t block, std::int16_t channel) {
    const ChannelPoints points(block, channel);
    CodeSummary summary;
    if (points.Samples() < 1) return summary;
    points.Range(1, points.Samples(), summary.Min, summary.Max);
    std::vector<std::int32_t> codes(Chunk);
    std::int32_t done = 0;
    while (done < points.Samples()) {
        const std::int32_t read = points.Read(done + 1, std::min(Chunk, points.Samples() - done), codes.data());
        if (read <= 0) break;
        std::int64_t sum = 0;
        for (std::int32_t i = 0; i < read; ++i) sum += codes[i];
        summary.Sum += static_cast<double>(sum);
        done += read;
    }
    summary.Count = done;
    return summary;
}

void WriteCalculatedPoints(CalculatedPoints& points, std::span<const float> values, float scale, float offset) {
    const auto n = static_cast<std::int32_t>(
        std::min<std::int64_t>(points.Samples(), static_cast<std::int64_t>(values.size()) - 1));
    std::vector<std::int32_t> codes(Chunk);
    for (std::int32_t first = 1; first <= n; first += Chunk) {
        const std::int32_t count = std::min(Chunk, n - first + 1);
        for (std::int32_t i = 0; i < count; ++i) {
            const double code = (static_cast<double>(values[first + i]) - offset) * scale;
            codes[i] = static_cast<std::int32_t>(NearestCode(code));
        }
        points.Write(first, count, codes.data());
    }
    points.SetScale(scale, offset);
}
