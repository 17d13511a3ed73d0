#include "CacheBuilder.h"

#include "BlockStore.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Pages one worker takes at a time: small enough to share a block's pages
// between the workers, large enough to keep the hand-out cheap.
constexpr std::int32_t kPagesPerTask = 8;

// The cache of one block as a full reload leaves it, summaries still to make.
void PrepareBlockCache(const BlockRec& block, BlockCache& cache) {
    cache = BlockCache{};
    cache.Samples = block.Samples;
    cache.Rate = block.Rate;
    const std::int32_t pages = std::min<std::int32_t>(block.PageCount, block.Pages.size());
    for (std::int16_t ch = 0; ch < DocumentChannels; ++ch) {
        ChannelCache& channel = cache.Channels[ch];
        channel.Revision = NextCacheRevision();
        const auto found = std::find(block.ChannelOf.begin(), block.ChannelOf.end(), ch);
        if (found == block.ChannelOf.end()) continue;
        channel.Column = static_cast<std::int16_t>(found - block.ChannelOf.begin());
        channel.Scale = block.Scale[channel.Column];
        channel.Offset = block.Offset[channel.Column];
        channel.Pages.resize(pages);
        for (std::int32_t p = 0; p < pages; ++p) {
            const PageRec& page = block.Pages[p];
            channel.Pages[p].Count = std::min({page.Count, page.Data.LastSlot(), PageSamples});
        }
        channel.PagesLoaded = pages;
        channel.Samples = block.Samples;
    }
}

}  // namespace

std::int64_t PagesToSummarise(const DocumentRec& document) {
    std::int64_t pages = 0;
    for (const BlockRec& block : document.Blocks) pages += block.Pages.size();
    return pages;
}

bool BuildDocumentCaches(DocumentRec& document, const std::atomic<bool>* cancel, std::atomic<std::int64_t>* pagesDone) {
    const std::size_t blocks = document.Blocks.size();
    document.Caches.assign(blocks, BlockCache{});
    struct Task {
        std::size_t block;
        std::int32_t first;
        std::int32_t end;
    };
    std::vector<Task> tasks;
    for (std::size_t b = 0; b < blocks; ++b) {
        PrepareBlockCache(document.Blocks[b], document.Caches[b]);
        const auto pages = static_cast<std::int32_t>(document.Blocks[b].Pages.size());
        for (std::int32_t p = 0; p < pages; p += kPagesPerTask) tasks.push_back({b, p, std::min(p + kPagesPerTask, pages)});
    }
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t t = next++; t < tasks.size(); t = next++) {
            if (cancel && cancel->load(std::memory_order_relaxed)) return;
            const Task& task = tasks[t];
            SummariseBlockCaches(document.Blocks[task.block], document.Caches[task.block], task.first, task.end);
            if (pagesDone) *pagesDone += task.end - task.first;
        }
    };
    const unsigned threads =
        std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, static_cast<unsigned>(std::max<std::size_t>(tasks.size(), 1)));
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < threads; ++i) workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();
    if (cancel && cancel->load()) {
        document.Caches.clear();
        return false;
    }
    return true;
}
