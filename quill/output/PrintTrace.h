// The one place where printing reads a channel's drawable codes of a block:
// single samples and the extremes of a run of samples.
#pragma once

#include <cstdint>

struct ChannelCache;

class PrintTrace {
public:
    PrintTrace(std::int16_t block, std::int16_t channel);

    // The block's cache holds at least one sample of the channel.
    bool HasData() const { return samples_ > 0; }
    std::int32_t Samples() const { return samples_; }
    float Scale() const;
    float Offset() const;

    // Code of sample s (1-based); sample 0 repeats sample 1, samples past the
    // end repeat the last one.
    std::int32_t Code(std::int32_t s) const;
    // Lowest and highest code of samples a..b (1 <= a <= b <= Samples()).
    void Range(std::int32_t a, std::int32_t b, std::int32_t& lo, std::int32_t& hi) const;

private:
    std::int16_t block_ = 0;
    const ChannelCache* cache_ = nullptr;
    std::int32_t samples_ = 0;
};
