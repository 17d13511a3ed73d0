/*
 * Reads one block's drawing codes for one channel from the document's channel cache, for printing.
 * The constructor checks the block and channel, keeps a pointer to the channel's cache and fixes
 * how many samples may be read. Code and Range then map each 1-based sample to a cache page and an
 * index inside it through PageOfSample and IndexInPage. When the cache holds nothing, HasData is
 * false, Code gives 0 and Range gives 0 for both extremes.
 */
#include "PrintTrace.h"

#include "BlockStore.h"
#include "Document.h"

#include <algorithm>

PrintTrace::PrintTrace(std::int16_t block, std::int16_t channel) : block_(block) {
    if (block < 0 || block >= static_cast<int>(Document.Caches.size())) return;
    if (channel < 0 || channel >= DocumentChannels) return;
    const ChannelCache& cache = Document.Caches[block].Channels[channel];
    if (cache.PagesLoaded <= 0 || cache.Pages.empty()) return;
    cache_ = &cache;
    std::int64_t held = 0;
    for (const PageCache& page : cache.Pages) held += page.Count;
    // The count is the least of three figures, so Code never indexes past the points actually
    // held. For example, pages holding 5000 points, a cache count of 4800 and a block count of
    // 5000 give 4800.
    samples_ = static_cast<std::int32_t>(std::min<std::int64_t>({held, cache.Samples, Document.Blocks[block].Samples}));
}

float PrintTrace::Scale() const { return cache_ ? cache_->Scale : 0; }
float PrintTrace::Offset() const { return cache_ ? cache_->Offset : 0; }

std::int32_t PrintTrace::Code(std::int32_t s) const {
    if (!HasData()) return 0;
    // A sample of 0 reads sample 1, and samples_ + 5 reads sample samples_.
    s = std::clamp(s, 1, samples_);
    const std::int32_t p = PageOfSample(block_, s);
    const PageCache& page = cache_->Pages[p];
    return page.Points[IndexInPage(block_, p, s)].y();
}

void PrintTrace::Range(std::int32_t a, std::int32_t b, std::int32_t& lo, std::int32_t& hi) const {
    // Both extremes start at sample a's code, so a run with b <= a gives that one code as lowest
    // and highest.
    std::int32_t low = Code(a), high = low;
    if (HasData() && b > a) {
        a = std::clamp(a, 1, samples_);
        b = std::clamp(b, a, samples_);
        const std::int32_t pa = PageOfSample(block_, a);
        const std::int32_t pb = PageOfSample(block_, b);
        for (std::int32_t p = pa; p <= pb; ++p) {
            const PageCache& page = cache_->Pages[p];
            // Only the first and last pages are cut to the run. Pages between them are read whole,
            // from index 1 to the page's Count.
            const std::int32_t i0 = p == pa ? IndexInPage(block_, p, a) : 1;
            const std::int32_t i1 = p == pb ? IndexInPage(block_, p, b) : page.Count;
            const QPoint* points = page.Points.data();
            for (std::int32_t i = i0; i <= i1; ++i) {
                const std::int32_t y = points[i].y();
                low = std::min(low, y);
                high = std::max(high, y);
            }
        }
    }
    lo = low;
    hi = high;
}
