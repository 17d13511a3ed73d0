#include "CodeCounts.h"

#include "ChannelPoints.h"

#include <algorithm>
#include <array>

void CodeCounts::Count(const ChannelPoints& points, std::int32_t first, std::int32_t last, int sign) {
    table_.assign(2 * Largest + 1, 0);
    PosCount = NegCount = Sum = 0;
    MaxCode = MinCode = 0;
    first = std::max(first, 1);
    last = std::min(last, points.Samples());
    // Alternate samples count into two tables, so that a run of equal codes
    // does not wait on one counter; they are added up afterwards.
    std::vector<std::uint32_t> odd(table_.size(), 0);
    std::uint32_t* const even = table_.data() + Largest;
    std::uint32_t* const other = odd.data() + Largest;
    std::array<std::int32_t, 4096> chunk;
    for (std::int32_t s = first; s <= last;) {
        const std::int32_t n = points.Read(s, std::min<std::int32_t>(chunk.size(), last - s + 1), chunk.data());
        if (n <= 0) break;
        if (sign < 0) {
            for (std::int32_t i = 0; i < n; ++i) chunk[i] = -chunk[i];
        }
        // Calculated points may be wider than 16 bits: they count at the nearest end.
        const auto code = [&](std::int32_t i) { return std::clamp(chunk[i], -Largest, Largest); };
        std::int32_t i = 0;
        for (; i + 1 < n; i += 2) {
            ++even[code(i)];
            ++other[code(i + 1)];
        }
        if (i < n) ++even[code(i)];
        s += n;
    }
    for (std::size_t k = 0; k < table_.size(); ++k) table_[k] += odd[k];
    std::uint32_t* const zero = even;
    // Totals and extremes from the table: one pass over 65537 entries instead of per sample.
    bool any = false;
    for (std::int32_t c = -Largest; c <= Largest; ++c) {
        const std::uint32_t count = zero[c];
        if (count == 0) continue;
        if (!any) MinCode = c;
        any = true;
        MaxCode = c;
        (c < 0 ? NegCount : PosCount) += count;
        Sum += static_cast<std::int64_t>(c) * count;
    }
}

std::uint64_t CodeCounts::Between(std::int32_t lo, std::int32_t hi) const {
    lo = std::max(lo, -Largest);
    hi = std::min(hi, Largest);
    if (table_.empty() || lo > hi) return 0;
    std::uint64_t total = 0;
    for (std::int32_t c = lo; c <= hi; ++c) total += table_[Largest + c];
    return total;
}
