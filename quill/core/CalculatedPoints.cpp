#include "CalculatedPoints.h"

#include "BlockStore.h"
#include "ChannelPoints.h"

#include <algorithm>
#include <limits>

CalculatedPoints::CalculatedPoints(std::int16_t block, std::int16_t channel) : block_(block), channel_(channel) {
    if (block < 0 || block >= static_cast<int>(Document.Blocks.size())) return;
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
    if (block_ < 0 || block_ >= static_cast<int>(Document.Blocks.size()) ||
        block_ >= static_cast<int>(Document.Caches.size()) || channel_ < 0 || channel_ >= DocumentChannels)
        return false;
    const BlockRec& block = Document.Blocks[block_];
    ChannelCache& cache = Document.Caches[block_].Channels[channel_];
    if (block.Samples != Samples()) return false;
    if (cache.Column < 0 || cache.Samples == 0) {
        // A channel the block does not hold takes the scale of a fresh one.
        cache.Scale = 1.0f;
        cache.Offset = 0.0f;
    }
    if (scaled_) {
        cache.Scale = scale_;
        cache.Offset = offset_;
    }
    cache.Pages.resize(block.Pages.size());
    std::size_t at = 0;
    for (std::size_t p = 0; p < block.Pages.size(); ++p) {
        PageCache& page = cache.Pages[p];
        const std::int32_t count = block.Pages[p].Count;
        const auto* first = values_.data() + at;
        const auto [lo, hi] = std::minmax_element(first, first + count);
        const bool fits = count == 0 || (*lo >= std::numeric_limits<std::int16_t>::min() &&
                                         *hi <= std::numeric_limits<std::int16_t>::max());
        page.Short = {};
        page.Wide = {};
        // Slot 0 (unused) and the values, without clearing the page first.
        if (fits) {
            page.Short.reserve(static_cast<std::size_t>(count) + 1);
            page.Short.push_back(0);
            page.Short.insert(page.Short.end(), first, first + count);
        } else {
            page.Wide.reserve(static_cast<std::size_t>(count) + 1);
            page.Wide.push_back(0);
            page.Wide.insert(page.Wide.end(), first, first + count);
        }
        page.Count = count;
        page.Summarised = 0;
        SummarisePage(block.Pages[p], page, cache.Column);
        at += static_cast<std::size_t>(count);
    }
    cache.PagesLoaded = static_cast<std::int32_t>(cache.Pages.size());
    cache.Samples = block.Samples;
    cache.Calculated = true;
    cache.Revision = NextCacheRevision();
    return true;
}
