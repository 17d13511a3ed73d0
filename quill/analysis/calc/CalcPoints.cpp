#include "CalcPoints.h"

#include "ChannelPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Points are read and written a page at a time.
constexpr std::int32_t Chunk = PageSamples;

}  // namespace

bool ChannelHasPoints(std::int16_t block, std::int16_t channel) { return ChannelPoints(block, channel).Loaded(); }

std::int64_t ReadChannelValues(std::int16_t block, std::int16_t channel, std::span<float> out) {
    const ChannelPoints points(block, channel);
    const double scale = points.Scale();
    const double offset = points.Offset();
    const auto wanted = static_cast<std::int32_t>(
        std::min<std::int64_t>(points.Samples(), static_cast<std::int64_t>(out.size()) - 1));
    std::vector<std::int32_t> codes(Chunk);
    std::int32_t done = 0;
    while (done < wanted) {
        const std::int32_t read = points.Read(done + 1, std::min(Chunk, wanted - done), codes.data());
        if (read <= 0) break;
        for (std::int32_t i = 0; i < read; ++i) out[done + 1 + i] = static_cast<float>(codes[i] / scale + offset);
        done += read;
    }
    return done;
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
            codes[i] = static_cast<std::int32_t>(std::nearbyint(code));
        }
        points.Write(first, count, codes.data());
    }
    points.SetScale(scale, offset);
}
