#include "CodeCounts.h"

#include "ChannelPoints.h"

#include <algorithm>
#include <array>

void CodeCounts::Count(const ChannelPoints& points, std::int32_t first, std::int32_t last, int sign) {
    sign = sign < 0 ? -1 : 1;
    table_.assign(2 * Largest + 1, 0);
    PosCount = NegCount = Sum = 0;
    MaxCode = MinCode = 0;
    first = std::max(first, 1);
    last = std::min(last, points.Samples());
    // Samples count by turns into four tables, so that a run of equal codes
    // does not wait on one counter; they are added up afterwards.
    constexpr std::size_t Tables = 4;
    const std::size_t entries = table_.size();
    std::vector<std::uint32_t> more((Tables - 1) * entries, 0);
    std::array<std::uint32_t*, Tables> at{table_.data() + Largest, more.data() + Largest,
                                          more.data() + entries + Largest, more.data() + 2 * entries + Largest};
    std::array<std::int32_t, 4096> chunk;
    for (std::int32_t s = first; s <= last;) {
        const std::int32_t n = points.Read(s, std::min<std::int32_t>(chunk.size(), last - s + 1), chunk.data());
        if (n <= 0) break;
        // Calculated points may be wider than 16 bits: they count at the nearest end.
        const auto code = [&](std::int32_t i) { return std::clamp(chunk[i], -Largest, Largest) * sign; };
        std::int32_t i = 0;
        for (; i + 3 < n; i += 4) {
            ++at[0][code(i)];
            ++at[1][code(i + 1)];
            ++at[2][code(i + 2)];
            ++at[3][code(i + 3)];
        }
        for (; i < n; ++i) ++at[0][code(i)];
        s += n;
    }
    for (std::size_t t = 1; t < Tables; ++t) {
        for (std::size_t k = 0; k < entries; ++k) table_[k] += more[(t - 1) * entries + k];
    }
    std::uint32_t* const zero = at[0];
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
