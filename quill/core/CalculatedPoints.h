// Calculated points of one channel in one block, written by the calculator
// and committed into the channel's cache; ChannelPoints reads them back.
#pragma once

#include "Document.h"
#include "PageData.h"

#include <cstdint>
#include <span>
#include <vector>

class CalculatedPoints {
public:
    // Starts from the channel's current points in block b of the global
    // Document (0 where the block lacks the channel); Samples() is the block's.
    CalculatedPoints(std::int16_t block, std::int16_t channel);
    // For a writer that sets every point before Commit: the current points
    // are neither read nor the values cleared first.
    struct AllWritten {};
    CalculatedPoints(std::int16_t block, std::int16_t channel, AllWritten);

    std::int32_t Samples() const { return static_cast<std::int32_t>(values_.size()); }
    std::int32_t Y(std::int32_t sample) const { return values_[sample - 1]; }
    void Set(std::int32_t sample, std::int32_t y) { values_[sample - 1] = y; }
    // y of points first..first+count-1 (clipped to Samples).
    void Write(std::int32_t first, std::int32_t count, const std::int32_t* y);
    // y of points 1..Samples in place, for writers that fill stretches of
    // them on several threads.
    std::span<std::int32_t> Values() { return values_; }
    // Codes per unit (not 0) and offset of the new points; the cache's stay otherwise.
    void SetScale(float scale, float offset);
    // Every point at once, already made into the block's pages (see
    // MakeCalculatedPage): Commit puts these in place instead of the values.
    void SetPages(std::vector<PageCache> pages) {
        pages_ = std::move(pages);
        paged_ = true;
    }

    // Replaces the channel's points in the cache: every page holds its own
    // values (16-bit where they fit), Calculated is set, the summaries and
    // the revision are renewed. False when the block no longer exists.
    bool Commit();

private:
    std::int16_t block_;
    std::int16_t channel_;
    std::vector<std::int32_t, UninitialisedAllocator<std::int32_t>> values_;
    std::vector<PageCache> pages_;
    bool paged_ = false;
    bool scaled_ = false;
    float scale_ = 0;
    float offset_ = 0;
};
