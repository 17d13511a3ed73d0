/*
 * Holds one channel's y values for one block, with points numbered from 1. The values are filled
 * from the current points or by the calculator. Commit hands them, or pages made beforehand, to
 * the store. A block out of range leaves no values, so Write does nothing.
 */
#include "CalculatedPoints.h"

#include "BlockStore.h"
#include "ChannelPoints.h"

#include <algorithm>

CalculatedPoints::CalculatedPoints(std::int16_t block, std::int16_t channel) : block_(block), channel_(channel) {
    if (block < 0 || block >= static_cast<int>(Document.Blocks.size())) return;
    // Zero-filled to the block's length; only as many points as the channel holds are copied in.
    values_.assign(static_cast<std::size_t>(std::max(Document.Blocks[block].Samples, 0)), 0);
    const ChannelPoints points(block, channel);
    points.Read(1, std::min(points.Samples(), Samples()), values_.data());
}

CalculatedPoints::CalculatedPoints(std::int16_t block, std::int16_t channel, AllWritten)
    : block_(block), channel_(channel) {
    if (block < 0 || block >= static_cast<int>(Document.Blocks.size())) return;
    values_.resize(static_cast<std::size_t>(std::max(Document.Blocks[block].Samples, 0)));
}

void CalculatedPoints::Write(std::int32_t first, std::int32_t count, const std::int32_t* y) {
    if (first < 1 || first > Samples() || count <= 0) return;
    // Clipped to the end: with 100 samples, first 95 and count 10 write 6 points.
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, std::int64_t(Samples()) - first + 1));
    std::copy_n(y, n, values_.begin() + (first - 1));
}

void CalculatedPoints::SetScale(float scale, float offset) {
    if (scale == 0) return;
    scaled_ = true;
    scale_ = scale;
    offset_ = offset;
}

bool CalculatedPoints::Commit() {
    if (paged_) return StoreCalculatedPages(block_, channel_, std::move(pages_), scaled_, scale_, offset_);
    return StoreCalculatedPoints(block_, channel_, values_, scaled_, scale_, offset_);
}
