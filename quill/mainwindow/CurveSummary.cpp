#include "CurveSummary.h"

#include <algorithm>
#include <limits>

namespace {

// Bounds on the memory the summaries take: about 170 MB of page runs and
// 80 MB of columns at most; beyond that they start afresh.
constexpr std::size_t kMaxPages = 40000;
constexpr std::size_t kMaxChunks = 16384;

std::int32_t PointCount(const PageCache& page) {
    return std::clamp<std::int32_t>(page.Count, 0, static_cast<std::int32_t>(page.Points.size()) - 1);
}

}  // namespace

void CurveSummary::Clear() {
    runs_.clear();
    lastPage_ = nullptr;
    lastRuns_ = nullptr;
    channels_.clear();
    cache_ = nullptr;
    channel_ = nullptr;
    chunkCount_ = 0;
}

void CurveSummary::Build(PageRuns& runs, const PageCache& page, std::int32_t from) {
    const std::int32_t count = PointCount(page);
    const std::int32_t runs1 = (count + Run1 - 1) / Run1;
    const std::int32_t runs2 = (count + Run2 - 1) / Run2;
    runs.level1.resize(2 * static_cast<std::size_t>(runs1));
    runs.level2.resize(2 * static_cast<std::size_t>(runs2));
    const QPoint* points = page.Points.data();
    // From the run holding point `from` on: a page that grew keeps its full runs.
    for (std::int32_t r = std::max(from - 1, 0) / Run1; r < runs1; ++r) {
        const std::int32_t s = r * Run1 + 1;
        const std::int32_t e = std::min(s + Run1 - 1, count);
        std::int32_t lo = points[s].y(), hi = lo;
        for (std::int32_t k = s + 1; k <= e; ++k) {
            lo = std::min(lo, points[k].y());
            hi = std::max(hi, points[k].y());
        }
        runs.level1[2 * r] = lo;
        runs.level1[2 * r + 1] = hi;
    }
    constexpr std::int32_t kPerRun2 = Run2 / Run1;
    for (std::int32_t r = std::max(from - 1, 0) / Run2; r < runs2; ++r) {
        const std::int32_t s = r * kPerRun2;
        const std::int32_t e = std::min(s + kPerRun2, runs1);
        std::int32_t lo = runs.level1[2 * s], hi = runs.level1[2 * s + 1];
        for (std::int32_t k = s + 1; k < e; ++k) {
            lo = std::min(lo, runs.level1[2 * k]);
            hi = std::max(hi, runs.level1[2 * k + 1]);
        }
        runs.level2[2 * r] = lo;
        runs.level2[2 * r + 1] = hi;
    }
    runs.points = points;
    runs.count = count;
    runs.firstY = count >= 1 ? points[1].y() : 0;
}

CurveSummary::PageRuns& CurveSummary::Runs(const PageCache& page) {
    PageRuns* runs = lastPage_ == &page ? lastRuns_ : nullptr;
    if (!runs) {
        if (runs_.size() >= kMaxPages && !runs_.count(&page)) runs_.clear();
        runs = &runs_[&page];
        lastPage_ = &page;
        lastRuns_ = runs;
    }
    const std::int32_t count = PointCount(page);
    const bool same = runs->points == page.Points.data() && runs->count >= 1 && runs->count <= count &&
                      runs->firstY == page.Points[1].y();
    if (!same) {
        Build(*runs, page, 1);
    } else if (runs->count < count) {
        Build(*runs, page, runs->count);
    }
    return *runs;
}

void CurveSummary::Range(const PageCache& page, std::int32_t s, std::int32_t e, std::int32_t& lo, std::int32_t& hi) {
    const QPoint* points = page.Points.data();
    lo = std::numeric_limits<std::int32_t>::max();
    hi = std::numeric_limits<std::int32_t>::min();
    auto raw = [&](std::int32_t k) {
        lo = std::min(lo, points[k].y());
        hi = std::max(hi, points[k].y());
    };
    if (e - s < 2 * Run1) {
        for (std::int32_t k = s; k <= e; ++k) raw(k);
        return;
    }
    const PageRuns& runs = Runs(page);
    auto run = [&](const std::vector<std::int32_t>& level, std::int32_t i, std::int32_t length) {
        const std::size_t r = static_cast<std::size_t>((i - 1) / length);
        lo = std::min(lo, level[2 * r]);
        hi = std::max(hi, level[2 * r + 1]);
    };
    std::int32_t i = s;
    while (i <= e && (i - 1) % Run1 != 0) raw(i++);
    while (i + Run1 - 1 <= e && (i - 1) % Run2 != 0) {
        run(runs.level1, i, Run1);
        i += Run1;
    }
    while (i + Run2 - 1 <= e) {
        run(runs.level2, i, Run2);
        i += Run2;
    }
    while (i + Run1 - 1 <= e) {
        run(runs.level1, i, Run1);
        i += Run1;
    }
    while (i <= e) raw(i++);
}

bool CurveSummary::Open(const ChannelCache& cache, std::int32_t spp) {
    if (cache_ != &cache || !channel_) {
        channel_ = &channels_[&cache];
        cache_ = &cache;
    }
    ChannelColumns& ch = *channel_;
    const auto pages = static_cast<std::int32_t>(std::min<std::size_t>(cache.Pages.size(), std::max(cache.PagesLoaded, 0)));
    // The pages' sample counts; the columns made so far stay while the
    // channel only grew (a recording), else they are made again.
    std::vector<std::int32_t> starts;
    starts.reserve(static_cast<std::size_t>(pages) + 1);
    starts.push_back(0);
    std::int64_t sum = 0;
    for (std::int32_t p = 0; p < pages; ++p) {
        sum += PointCount(cache.Pages[p]);
        starts.push_back(static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::max(cache.Samples, 0))));
    }
    const std::int32_t samples = starts.back();
    bool grew = ch.pages == cache.Pages.data() && ch.spp == spp && pages >= ch.pageCount && samples >= ch.samples;
    for (std::int32_t p = 0; grew && p + 1 < ch.pageCount; ++p) grew = starts[p + 1] == ch.starts[p + 1];
    if (!grew) {
        chunkCount_ -= std::min(chunkCount_, ch.chunks.size());
        ch.chunks.clear();
    }
    ch.pages = cache.Pages.data();
    ch.pageCount = pages;
    ch.samples = samples;
    ch.spp = spp;
    ch.starts = std::move(starts);
    ch.page = 0;
    return samples >= 1;
}

void CurveSummary::Seek(std::int32_t n) {
    ChannelColumns& ch = *channel_;
    while (ch.page + 1 < ch.pageCount && n > ch.starts[ch.page + 1]) ++ch.page;
    while (ch.page > 0 && n <= ch.starts[ch.page]) --ch.page;
}

std::int32_t CurveSummary::Value(std::int32_t n) {
    Seek(n);
    return cache_->Pages[channel_->page].Points[n - channel_->starts[channel_->page]].y();
}

void CurveSummary::SampleRange(std::int32_t a, std::int32_t b, std::int32_t& lo, std::int32_t& hi) {
    lo = std::numeric_limits<std::int32_t>::max();
    hi = std::numeric_limits<std::int32_t>::min();
    while (a <= b) {
        Seek(a);
        const std::int32_t page = channel_->page;
        const std::int32_t start = channel_->starts[page];
        const std::int32_t end = std::min(b, channel_->starts[page + 1]);
        std::int32_t l = 0, h = 0;
        Range(cache_->Pages[page], a - start, end - start, l, h);
        lo = std::min(lo, l);
        hi = std::max(hi, h);
        a = end + 1;
    }
}

const ColumnEnvelope& CurveSummary::Column(std::int64_t c) {
    ChannelColumns& ch = *channel_;
    const std::int64_t key = c / ChunkColumns;
    std::unique_ptr<Chunk>& chunk = ch.chunks[key];
    if (!chunk) {
        if (chunkCount_ >= kMaxChunks) {
            // Start afresh, keeping only this channel's chunk being made.
            for (auto& [cache, columns] : channels_) columns.chunks.clear();
            chunkCount_ = 0;
            return Column(c);
        }
        chunk = std::make_unique<Chunk>();
        ++chunkCount_;
    }
    const auto index = static_cast<std::size_t>(c % ChunkColumns);
    const std::int64_t from = c * ch.spp + 1;
    const auto covered = static_cast<std::int32_t>(std::min<std::int64_t>(ch.spp, ch.samples - from + 1));
    ColumnEnvelope& column = chunk->columns[index];
    if (chunk->covered[index] != covered) {
        const auto a = static_cast<std::int32_t>(from);
        const std::int32_t b = a + covered - 1;
        SampleRange(a, b, column.Low, column.High);
        column.First = Value(a);
        column.Last = Value(b);
        chunk->covered[index] = covered;
    }
    return column;
}
