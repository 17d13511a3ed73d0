#include "CacheBuilder.h"

#include "BlockStore.h"
#include "DocFile.h"
#include "ParallelTasks.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Pages one worker takes at a time: small enough to share a block's pages
// between the workers, large enough to keep the hand-out cheap.
constexpr std::int32_t kPagesPerTask = 8;

// The caches of a block before any of its pages is read: every page's
// summaries still to make, each page's count set as the page comes in.
void PrepareChannels(const BlockRec& block, BlockCache& cache) {
    cache = BlockCache{};
    cache.Samples = block.Samples;
    cache.Rate = block.Rate;
    const auto pages = std::min<std::size_t>(std::max(block.PageCount, 0), block.Pages.size());
    for (std::int16_t ch = 0; ch < DocumentChannels; ++ch) {
        ChannelCache& channel = cache.Channels[ch];
        channel.Revision = NextCacheRevision();
        const auto found = std::find(block.ChannelOf.begin(), block.ChannelOf.end(), ch);
        if (found == block.ChannelOf.end()) continue;
        channel.Column = static_cast<std::int16_t>(found - block.ChannelOf.begin());
        channel.Scale = block.Scale[channel.Column];
        channel.Offset = block.Offset[channel.Column];
        channel.Pages.resize(pages);
        channel.PagesLoaded = static_cast<std::int32_t>(pages);
        channel.Samples = block.Samples;
    }
}

// The cache of one block as a full reload leaves it, summaries still to make.
void PrepareBlockCache(const BlockRec& block, BlockCache& cache) {
    PrepareChannels(block, cache);
    for (ChannelCache& channel : cache.Channels) {
        if (channel.Column < 0) continue;
        for (std::size_t p = 0; p < channel.Pages.size(); ++p) {
            const PageRec& page = block.Pages[p];
            channel.Pages[p].Count = std::min({page.Count, page.Data.LastSlot(), PageSamples});
        }
    }
}

// Summarises each page on the pool as the reader hands it over. The reader
// only writes pages not handed over yet, and waits for the tasks before it
// packs a block (packing may move its frames).
class PipelinedCaches : public PageReadObserver {
public:
    PipelinedCaches(DocumentRec& document, const std::atomic<bool>* cancel, std::atomic<std::int64_t>* pagesDone)
        : document_(document), cancel_(cancel), pagesDone_(pagesDone) {}
    ~PipelinedCaches() override { tasks_.Drop(); }
    PipelinedCaches(const PipelinedCaches&) = delete;
    PipelinedCaches& operator=(const PipelinedCaches&) = delete;

    void PageRead(std::size_t block, std::int32_t page) override {
        if (document_.Caches.size() != document_.Blocks.size()) document_.Caches.assign(document_.Blocks.size(), BlockCache{});
        const BlockRec& b = document_.Blocks[block];
        BlockCache& cache = document_.Caches[block];
        if (page == 0) PrepareChannels(b, cache);
        const PageRec& read = b.Pages[page];
        const std::int32_t count = std::min({read.Count, read.Data.LastSlot(), PageSamples});
        for (ChannelCache& channel : cache.Channels) {
            if (channel.Column >= 0) channel.Pages[page].Count = count;
        }
        Hand(block, page, page + 1);
    }

    void BeforePack(std::size_t) override { tasks_.Wait(); }

    void BlockRead(std::size_t block, bool moved) override {
        if (document_.Caches.size() != document_.Blocks.size()) document_.Caches.assign(document_.Blocks.size(), BlockCache{});
        const BlockRec& b = document_.Blocks[block];
        if (!moved && !b.Pages.empty()) return;
        // New pages (or none): the block's caches from the start.
        PrepareBlockCache(b, document_.Caches[block]);
        const auto pages = static_cast<std::int32_t>(b.Pages.size());
        for (std::int32_t p = 0; p < pages; p += kPagesPerTask) Hand(block, p, std::min(p + kPagesPerTask, pages));
    }

    void ReadFailed() override { tasks_.Drop(); }

    // True once every page handed over is summarised; false when a task
    // ran out of memory or the read was cancelled.
    bool Finish() {
        tasks_.Wait();
        return !failed_ && !(cancel_ && cancel_->load());
    }

private:
    void Hand(std::size_t block, std::int32_t first, std::int32_t end) {
        tasks_.Add([this, block, first, end] {
            if ((cancel_ && cancel_->load(std::memory_order_relaxed)) || failed_) return;
            try {
                SummariseBlockCaches(document_.Blocks[block], document_.Caches[block], first, end);
                if (pagesDone_) *pagesDone_ += end - first;
            } catch (const std::bad_alloc&) {
                failed_ = true;
            }
        });
    }

    DocumentRec& document_;
    const std::atomic<bool>* cancel_;
    std::atomic<std::int64_t>* pagesDone_;
    std::atomic<bool> failed_{false};
    TaskQueue tasks_;
};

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
    RunParallelTasks(static_cast<std::int32_t>(tasks.size()), [&](std::int32_t t) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return;
        const Task& task = tasks[static_cast<std::size_t>(t)];
        SummariseBlockCaches(document.Blocks[task.block], document.Caches[task.block], task.first, task.end);
        if (pagesDone) *pagesDone += task.end - task.first;
    });
    if (cancel && cancel->load()) {
        document.Caches.clear();
        return false;
    }
    return true;
}

bool ReadDocumentWithCaches(const QString& FileName, DocumentRec& document, QString& message,
                            const std::atomic<bool>* cancel, std::atomic<qint64>* bytesRead,
                            std::atomic<std::int64_t>* pagesDone) {
    PipelinedCaches caches(document, cancel, pagesDone);
    if (!ReadDocumentFile(FileName, document, message, cancel, bytesRead, &caches)) return false;
    // Blocks without pages have had no page to prepare their caches.
    if (document.Caches.size() != document.Blocks.size()) document.Caches.assign(document.Blocks.size(), BlockCache{});
    if (caches.Finish()) return true;
    const bool cancelled = cancel && cancel->load();
    document = DocumentRec{};
    message = cancelled ? QString() : QStringLiteral("Not enough memory to load the file!");
    return false;
}
