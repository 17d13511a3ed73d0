// Block store costs: recording 16-channel frames into pages with incremental
// cache reloads (samples per second, memory per sample), and sample lookup
// on a block of 10^8 samples.
#include "BlockStore.h"
#include "Document.h"
#include "GDIutils.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

constexpr int kChannels = 16;

void NewRecordingBlock(int columns) {
    InitScaleSteps();
    InitDocumentDefaults();
    BlockRec block;
    block.Rate = 100000;
    block.Columns = static_cast<std::int16_t>(columns);
    for (int c = 0; c < columns; ++c) block.ChannelOf.push_back(static_cast<std::int16_t>(c));
    block.Scale.assign(columns, 3276.8f);
    block.Offset.assign(columns, 0.0f);
    PageRec page;
    page.Data.Reset(columns, PageSamples);
    // Frame 0 lies before the samples, which AppendPoll writes from frame 1 on; here it holds each
    // column's channel number.
    for (int c = 0; c < columns; ++c) page.Data(c, 0) = static_cast<std::int16_t>(c);
    block.Pages.push_back(std::move(page));
    block.PageCount = 1;
    Document.Blocks.push_back(std::move(block));
    Document.Caches.emplace_back();
    // The cache takes the block's rate, 100000, the 100 kHz the poll sizes below are based on.
    Document.Caches[0].Rate = 100000;
    Document.Header.BlockCount = 1;
}

// One poll of the recording step: the frames go into the last page in whole
// runs, a full page is followed by a new one, then the caches catch up.
void AppendPoll(const std::vector<std::int16_t>& frames, int count) {
    BlockRec& block = Document.Blocks.back();
    const int columns = block.Columns;
    int first = 0;
    while (count > 0) {
        PageRec& page = block.Pages.back();
        // The frames that fit in the last page: with 500 frames of room and a poll of 2000, 500 go
        // in now and the loop places the other 1500 in the pages that follow.
        const int take = std::min(count, PageSamples - page.Count);
        // Frames are interleaved, so frame `first` starts at code first * columns; the copy lands
        // at the page's next free frame, Count + 1.
        std::memcpy(page.Data.Frame(page.Count + 1), frames.data() + std::size_t(first) * columns,
                    sizeof(std::int16_t) * columns * take);
        page.Count += take;
        block.Samples += take;
        first += take;
        count -= take;
        // Starting a page as soon as one fills keeps the last page never full on entry; without
        // it, take would be zero here and the loop would never end.
        if (page.Count == PageSamples) AddBlockPage();
    }
    Document.Header.TotalSamples = block.Samples;
    // Every channel's cache is reloaded after all of the poll's frames are in; the cache's sample
    // count is set only once this is done.
    for (std::int16_t channel : block.ChannelOf) {
        bool full = false;
        ReloadChannelCache(0, channel, full);
    }
    Document.Caches[0].Samples = block.Samples;
}

std::size_t PageBytes(const BlockRec& block) {
    std::size_t bytes = 0;
    // Capacity, not size, so room reserved but not yet filled counts too.
    for (const PageRec& page : block.Pages) bytes += page.Data.Codes().capacity() * sizeof(std::int16_t) + sizeof(PageRec);
    return bytes;
}

std::size_t CacheBytes(const BlockCache& cache) {
    std::size_t bytes = sizeof(BlockCache);
    for (const ChannelCache& channel : cache.Channels) {
        // Each channel's list of page caches is counted, then each page's short, wide and two run
        // arrays.
        bytes += channel.Pages.capacity() * sizeof(PageCache);
        for (const PageCache& page : channel.Pages) {
            bytes += page.Short.capacity() * sizeof(std::int16_t) + page.Wide.capacity() * sizeof(std::int32_t) +
                     (page.Runs.capacity() + page.Runs2.capacity()) * sizeof(std::int32_t);
        }
    }
    return bytes;
}

// Frames per poll: 2000 is 100 kHz polled every 20 ms.
void BM_Record16ChannelFrames(benchmark::State& state) {
    const int perPoll = static_cast<int>(state.range(0));
    // 1 << 21 is 2,097,152 frames.
    constexpr std::int32_t kBlockLimit = 1 << 21;  // ~130 pages: a new block then, to bound memory
    std::vector<std::int16_t> frames(std::size_t(perPoll) * kChannels);
    // A fixed seed gives every run the same codes; each 32-bit draw is cut down to 16 bits.
    std::mt19937 random(7);
    for (std::int16_t& code : frames) code = static_cast<std::int16_t>(random());
    NewRecordingBlock(kChannels);
    std::int64_t recorded = 0;
    double pageBytesPerSample = 0, cacheBytesPerSample = 0;
    for (auto _ : state) {
        AppendPoll(frames, perPoll);
        recorded += perPoll;
        // The memory figures are taken from a block that has just reached the limit, with timing
        // paused, so neither the measuring nor the new block is counted.
        if (Document.Blocks[0].Samples >= kBlockLimit) {
            state.PauseTiming();
            pageBytesPerSample = double(PageBytes(Document.Blocks[0])) / Document.Blocks[0].Samples;
            cacheBytesPerSample = double(CacheBytes(Document.Caches[0])) / Document.Blocks[0].Samples;
            NewRecordingBlock(kChannels);
            state.ResumeTiming();
        }
    }
    // A run too short to reach the limit is measured on the block as it stands.
    if (pageBytesPerSample == 0 && Document.Blocks[0].Samples > 0) {
        pageBytesPerSample = double(PageBytes(Document.Blocks[0])) / Document.Blocks[0].Samples;
        cacheBytesPerSample = double(CacheBytes(Document.Caches[0])) / Document.Blocks[0].Samples;
    }
    // A "sample" is one frame: one code of each of the 16 channels.
    state.SetItemsProcessed(recorded);
    state.counters["page_bytes_per_sample"] = pageBytesPerSample;
    state.counters["cache_bytes_per_sample"] = cacheBytesPerSample;
    state.counters["bytes_per_sample"] = pageBytesPerSample + cacheBytesPerSample;
    state.counters["bytes_per_code"] = (pageBytesPerSample + cacheBytesPerSample) / kChannels;
    // The document is emptied so that the next benchmark starts without these blocks.
    Document = DocumentRec{};
}
BENCHMARK(BM_Record16ChannelFrames)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// One column of 10^8 samples, no caches: about 200 MB of pages. The first
// page is partly filled, as after a cut.
void MakeHugeBlock() {
    constexpr std::int32_t kSamples = 100000000;
    // The block is built only once: a later call finds its 10^8 samples and returns.
    if (!Document.Blocks.empty() && Document.Blocks[0].Samples == kSamples) return;
    Document = DocumentRec{};
    BlockRec block;
    block.Rate = 1000;
    block.Columns = 1;
    block.ChannelOf = {0};
    block.Scale = {1};
    block.Offset = {0};
    std::int32_t left = kSamples;
    for (bool first = true; left > 0; first = false) {
        PageRec page;
        // The first page holds 1234 samples and the rest are full, except the last, which min()
        // leaves holding the remainder.
        page.Count = first ? 1234 : std::min(left, PageSamples);
        // No codes are written, since the lookup depends only on the pages' counts.
        page.Data.Reset(1, PageSamples);
        left -= page.Count;
        block.Pages.push_back(std::move(page));
    }
    block.PageCount = static_cast<std::int32_t>(block.Pages.size());
    block.Samples = kSamples;
    Document.Blocks.push_back(std::move(block));
    Document.Caches.emplace_back();
    Document.Header.BlockCount = 1;
    Document.Header.TotalSamples = kSamples;
}

void BM_PageOfSampleOnHugeBlock(benchmark::State& state) {
    MakeHugeBlock();
    std::mt19937 random(11);
    std::vector<std::int32_t> samples(4096);
    // Samples are numbered from 1: the remainder falls in 0 to Samples - 1, and adding 1 gives 1
    // to Samples.
    for (std::int32_t& s : samples) s = 1 + static_cast<std::int32_t>(random() % Document.Blocks[0].Samples);
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask cycles through the 4096 drawn samples, which works because 4096 is a power of
        // two.
        const std::int32_t s = samples[i++ & 4095];
        const std::int32_t page = PageOfSample(0, s);
        // The lookup is page first, then the place in that page; DoNotOptimize keeps the result
        // from being dropped.
        benchmark::DoNotOptimize(IndexInPage(0, page, s));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["pages"] = Document.Blocks[0].PageCount;
    state.counters["page_bytes_per_sample"] = double(PageBytes(Document.Blocks[0])) / Document.Blocks[0].Samples;
}
BENCHMARK(BM_PageOfSampleOnHugeBlock);

}  // namespace

BENCHMARK_MAIN();
