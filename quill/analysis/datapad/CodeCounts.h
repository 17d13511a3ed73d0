// How often each code occurs in a range of a channel, codes normalised by the
// sign of the channel's Scale so that a larger code is always a larger value.
// The data pad's median and mode and the histogram count with it instead of
// sorting the samples.
#pragma once

#include <cstdint>
#include <vector>

class ChannelPoints;

class CodeCounts {
public:
    // Largest magnitude of a normalised code (a negative Scale turns -32768 into 32768).
    static constexpr std::int32_t Largest = 32768;

    // Counts samples first..last (1-based, clipped to the channel's points),
    // each code multiplied by sign (+1 or -1). Replaces earlier counts.
    void Count(const ChannelPoints& points, std::int32_t first, std::int32_t last, int sign);

    // Samples whose normalised code is +k (k = 0..32768) and -k (k = 1..32768).
    std::uint32_t First(std::int32_t k) const { return table_.empty() ? 0 : table_[Largest + k]; }
    std::uint32_t Second(std::int32_t k) const { return table_.empty() ? 0 : table_[Largest - k]; }
    // Samples with a normalised code in lo..hi (clipped to the table).
    std::uint64_t Between(std::int32_t lo, std::int32_t hi) const;

    bool Empty() const { return PosCount + NegCount == 0; }

    std::int64_t PosCount = 0;  // normalised code >= 0
    std::int64_t NegCount = 0;  // normalised code < 0
    std::int32_t MaxCode = 0;   // largest normalised code present
    std::int32_t MinCode = 0;   // smallest normalised code present
    std::int64_t Sum = 0;       // of the normalised codes

private:
    // Entry c + 32768 counts the normalised code c, -32768..32768.
    std::vector<std::uint32_t> table_;
};
