// Level-of-detail cache of the graphs' curves. Each page cache drawn gets the
// minimum and maximum of every run of 32 and 512 points, and each channel the
// extremes and end samples of its pixel columns at the current time scale, so
// a repaint costs in proportion to the columns drawn, whatever the number of
// samples behind them.
#pragma once

#include "Document.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// One pixel column of a channel: its samples' extremes, first and last codes.
struct ColumnEnvelope {
    std::int32_t Low = 0;
    std::int32_t High = 0;
    std::int32_t First = 0;
    std::int32_t Last = 0;
};

class CurveSummary {
public:
    // Forgets everything (the cached points were replaced or edited).
    void Clear();

    // Prepares the columns of a channel cache at spp samples per column;
    // false when the cache holds no sample. Valid until the next call.
    bool Open(const ChannelCache& cache, std::int32_t spp);
    // Samples of the opened channel.
    std::int32_t Samples() const { return channel_ ? channel_->samples : 0; }
    // Column c (0-based from the block's start): samples c x spp + 1 ..
    // min((c + 1) x spp, Samples). Requires c x spp < Samples.
    const ColumnEnvelope& Column(std::int64_t c);

    // Minimum and maximum y of points s..e (1 <= s <= e <= Count) of a page cache.
    void Range(const PageCache& page, std::int32_t s, std::int32_t e, std::int32_t& lo, std::int32_t& hi);

    static constexpr std::int32_t Run1 = 32;
    static constexpr std::int32_t Run2 = 512;
    static constexpr std::int32_t ChunkColumns = 256;

private:
    struct PageRuns {
        const QPoint* points = nullptr;  // the page cache's storage when summarised
        std::int32_t count = 0;          // points summarised
        std::int32_t firstY = 0;         // y of point 1 then, a check against reuse
        std::vector<std::int32_t> level1;  // min, max per run of 32
        std::vector<std::int32_t> level2;  // min, max per run of 512
    };
    struct Chunk {
        std::array<ColumnEnvelope, ChunkColumns> columns;
        std::array<std::int32_t, ChunkColumns> covered{};  // samples each column was made of; 0 none
    };
    struct ChannelColumns {
        const PageCache* pages = nullptr;  // the channel's page caches when opened
        std::int32_t pageCount = 0;
        std::int32_t samples = 0;
        std::int32_t spp = 0;
        std::vector<std::int32_t> starts;  // samples before each page, and the total
        std::int32_t page = 0;             // page of the last lookup
        std::unordered_map<std::int64_t, std::unique_ptr<Chunk>> chunks;
    };

    PageRuns& Runs(const PageCache& page);
    static void Build(PageRuns& runs, const PageCache& page, std::int32_t from);
    std::int32_t Value(std::int32_t n);
    void Seek(std::int32_t n);
    void SampleRange(std::int32_t a, std::int32_t b, std::int32_t& lo, std::int32_t& hi);

    std::unordered_map<const PageCache*, PageRuns> runs_;
    const PageCache* lastPage_ = nullptr;
    PageRuns* lastRuns_ = nullptr;

    std::unordered_map<const ChannelCache*, ChannelColumns> channels_;
    const ChannelCache* cache_ = nullptr;
    ChannelColumns* channel_ = nullptr;
    std::size_t chunkCount_ = 0;
};
