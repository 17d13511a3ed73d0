/*
 * Reads one channel's points in one block, whether the cache holds them as its own values (Wide or
 * Short) or they lie in a column of the block's frames. Open builds starts_, the running count of
 * points before each page, and every reader turns a 1-based sample into a page and slot through
 * it. Range joins raw scans at the page ends with the cache's per-run lowest/highest pairs, and
 * Ranges lets a block's channels share frame scans. The object points into the document, which
 * must stay in place while it is used.
 */
#include "ChannelPoints.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>

ChannelPoints::ChannelPoints(std::int16_t block, std::int16_t channel) { Open(Document, block, channel); }

ChannelPoints::ChannelPoints(const DocumentRec& document, std::int16_t block, std::int16_t channel) {
    Open(document, block, channel);
}

void ChannelPoints::Open(const DocumentRec& document, std::int16_t b, std::int16_t ch) {
    // An unknown block or channel, or a block without caches, leaves nothing opened.
    if (b < 0 || b >= static_cast<int>(document.Blocks.size()) || b >= static_cast<int>(document.Caches.size()) ||
        ch < 0 || ch >= DocumentChannels)
        return;
    block_ = &document.Blocks[b];
    cache_ = &document.Caches[b].Channels[ch];
    column_ = cache_->Column;
    // The least of the three counts, so every page index below is valid in both caches and in the
    // block.
    const std::int32_t pages = std::min<std::int32_t>(
        {cache_->PagesLoaded, static_cast<std::int32_t>(cache_->Pages.size()), static_cast<std::int32_t>(block_->Pages.size())});
    const bool ownValues = cache_->Calculated || (column_ >= 0 && column_ < block_->Columns);
    if (pages <= 0 || !ownValues) return;
    std::int64_t sum = 0;
    starts_.reserve(static_cast<std::size_t>(pages) + 1);
    starts_.push_back(0);
    for (std::int32_t p = 0; p < pages; ++p) {
        const PageCache& page = cache_->Pages[p];
        // A page without its own values reads the block's column.
        if (page.Wide.empty() && page.Short.empty() && (column_ < 0 || column_ >= block_->Columns)) break;
        // Points sit in slots from 1, so a vector of n entries holds n - 1 points; frame pages
        // hold up to their last slot.
        const std::int32_t held = !page.Wide.empty()    ? static_cast<std::int32_t>(page.Wide.size()) - 1
                                  : !page.Short.empty() ? static_cast<std::int32_t>(page.Short.size()) - 1
                                                        : block_->Pages[p].Data.LastSlot();
        // Count is cut to what the page holds: Count 500 with 400 held gives 400.
        const std::int32_t count = std::clamp(page.Count, 0, std::max(held, 0));
        // Pages from the one that would overflow the int32 total onwards are dropped.
        if (sum + count > std::numeric_limits<std::int32_t>::max()) break;
        sum += count;
        starts_.push_back(static_cast<std::int32_t>(sum));
        pages_ = p + 1;
        // fullPages_ grows only while every page so far held PageSamples points, so it counts the
        // unbroken run of full pages at the start.
        if (count == PageSamples && fullPages_ == p) fullPages_ = p + 1;
    }
    samples_ = static_cast<std::int32_t>(sum);
}

std::int32_t ChannelPoints::PagePoints(std::int32_t page) const {
    return page >= 0 && page < pages_ ? starts_[page + 1] - starts_[page] : 0;
}

std::int32_t ChannelPoints::PageStart(std::int32_t page) const {
    return starts_.empty() ? 0 : starts_[std::clamp(page, 0, pages_)];
}

// With 3 leading full pages, s = PageSamples + 1 gives page 1 at once; s of 0 or 1 gives page 0.
std::int32_t ChannelPoints::PageOf(std::int32_t s) const {
    // Full pages lead a block: their page follows from s alone.
    if (s <= fullPages_ * PageSamples) return std::max(s - 1, 0) / PageSamples;
    // Else the first page after them whose end reaches s.
    const auto p =
        static_cast<std::int32_t>(std::lower_bound(starts_.begin() + fullPages_ + 1, starts_.end(), s) - starts_.begin()) - 1;
    // lower_bound finds the first start at or above s, and the page before it holds s. With
    // starts_ 0, 100, 150, no full pages and s = 120, it finds 150 at index 2, so page 1. The
    // clamp keeps an s past the end on the last page.
    return std::clamp(p, 0, pages_ - 1);
}

std::int32_t ChannelPoints::Locate(std::int32_t s, std::int32_t& k) const {
    const std::int32_t p = PageOf(s);
    // k is the slot in page p: s = 120 with starts_[1] = 100 gives k = 20.
    k = s - starts_[p];
    return p;
}

std::int32_t ChannelPoints::Y(std::int32_t s) const {
    if (s < 1 || s > samples_) return 0;
    std::int32_t k = 0;
    const std::int32_t p = Locate(s, k);
    return PageY(block_->Pages[p], cache_->Pages[p], column_, k);
}

std::int32_t ChannelPoints::Read(std::int32_t first, std::int32_t count, std::int32_t* out) const {
    // ReadStretches hands over runs of values. Stride 1 means adjacent values, copied at once;
    // otherwise every stride-th one is taken, as down a frame column. done is where the run lands
    // in out.
    return ReadStretches(first, count, [out](const auto* values, std::ptrdiff_t stride, std::int32_t n, std::int32_t done) {
        if (stride == 1) {
            std::copy_n(values, n, out + done);
        } else {
            for (std::int32_t i = 0; i < n; ++i, values += stride) out[done + i] = *values;
        }
    });
}

namespace {

// Lowest and highest of values[k * stride] for k in s..e: one tight loop per
// storage kind, no per-point branch on where the values live.
template <typename T>
void ScanRange(const T* values, std::ptrdiff_t stride, std::int32_t s, std::int32_t e, std::int32_t& lo, std::int32_t& hi) {
    // Keeps the extremes in locals and stores them back once; an empty range (s > e) leaves lo and
    // hi unchanged.
    std::int32_t l = lo, h = hi;
    for (const T* v = values + s * stride; s <= e; ++s, v += stride) {
        l = std::min<std::int32_t>(l, *v);
        h = std::max<std::int32_t>(h, *v);
    }
    lo = l;
    hi = h;
}

constexpr int kFrameColumns = 32;

// Lowest and highest code of every column of `frames` frames of N columns;
// N fixed so that the loop over a frame runs in vector registers.
template <int N>
void ScanFrames(const std::int16_t* frame, std::int32_t frames, int, std::int16_t* lo, std::int16_t* hi) {
    std::int16_t l[N], h[N];
    // Seeded from the first frame, so frames must be at least 1; N replaces the unused column
    // count.
    for (int c = 0; c < N; ++c) l[c] = h[c] = frame[c];
    for (std::int32_t f = 1; f < frames; ++f) {
        frame += N;
        for (int c = 0; c < N; ++c) {
            const std::int16_t v = frame[c];
            l[c] = v < l[c] ? v : l[c];
            h[c] = v > h[c] ? v : h[c];
        }
    }
    std::copy_n(l, N, lo);
    std::copy_n(h, N, hi);
}

void ScanFramesAnyWidth(const std::int16_t* frame, std::int32_t frames, int columns, std::int16_t* lo, std::int16_t* hi) {
    std::copy_n(frame, columns, lo);
    std::copy_n(frame, columns, hi);
    for (std::int32_t f = 1; f < frames; ++f) {
        frame += columns;
        for (int c = 0; c < columns; ++c) {
            lo[c] = std::min(lo[c], frame[c]);
            hi[c] = std::max(hi[c], frame[c]);
        }
    }
}

using FrameScanner = void (*)(const std::int16_t*, std::int32_t, int, std::int16_t*, std::int16_t*);

template <int... N>
constexpr std::array<FrameScanner, sizeof...(N) + 1> FrameScanners(std::integer_sequence<int, N...>) {
    // Entry 0 is the any-width scanner and entry c is ScanFrames<c>, for c from 1 to 16.
    return {ScanFramesAnyWidth, ScanFrames<N + 1>...};
}

// The scanner for a frame width: fixed widths up to a block of 16 channels.
FrameScanner ScannerFor(int columns) {
    static constexpr auto scanners = FrameScanners(std::make_integer_sequence<int, 16>{});
    return columns >= 1 && columns < static_cast<int>(scanners.size()) ? scanners[static_cast<std::size_t>(columns)]
                                                                       : ScanFramesAnyWidth;
}

}  // namespace

// The extremes of every column of a page's frames over the slot ranges asked
// last, so that the channels of a block scan their codes once.
struct ChannelPoints::FrameExtremes {
    struct Scan {
        const PageData* data = nullptr;
        std::int32_t from = 0;
        std::int32_t to = -1;
        std::int16_t lo[kFrameColumns];
        std::int16_t hi[kFrameColumns];
    };
    std::array<Scan, 4> scans;
    std::size_t next = 0;

    // Slots from..to of data (from <= to); nullptr when its frames are too wide to keep.
    const Scan* Of(const PageData& data, std::int32_t from, std::int32_t to) {
        // lo and hi hold kFrameColumns codes, so wider frames are not kept.
        if (data.Columns() > kFrameColumns) return nullptr;
        for (const Scan& scan : scans)
            if (scan.data == &data && scan.from == from && scan.to == to) return &scan;
        Scan& scan = scans[next];
        next = (next + 1) % scans.size();
        scan.data = &data;
        scan.from = from;
        scan.to = to;
        ScannerFor(data.Columns())(data.Frame(from), to - from + 1, data.Columns(), scan.lo, scan.hi);
        return &scan;
    }
};

// Lowest and highest of slots s..e of page p, folded into lo and hi. Slots before the first run
// boundary, and after the last whole summarised run, are scanned raw; the whole runs in between
// come from the summaries.
void ChannelPoints::PageRange(std::int32_t p, std::int32_t s, std::int32_t e, std::int32_t& lo, std::int32_t& hi,
                              FrameExtremes* shared) const {
    const PageCache& cache = cache_->Pages[p];
    const PageRec& page = block_->Pages[p];
    const auto raw = [&](std::int32_t from, std::int32_t to) {
        if (from > to) return;
        if (!cache.Wide.empty()) {
            ScanRange(cache.Wide.data(), 1, from, to, lo, hi);
        } else if (!cache.Short.empty()) {
            ScanRange(cache.Short.data(), 1, from, to, lo, hi);
        } else if (const FrameExtremes::Scan* scan = shared ? shared->Of(page.Data, from, to) : nullptr) {
            lo = std::min<std::int32_t>(lo, scan->lo[column_]);
            hi = std::max<std::int32_t>(hi, scan->hi[column_]);
        } else {
            ScanRange(page.Data.Frame(0) + column_, page.Data.Columns(), from, to, lo, hi);
        }
    };
    // Runs count only where the store has summarised them.
    const std::int32_t end = std::min({cache.Summarised, starts_[p + 1] - starts_[p], e});
    // i is the first run boundary at or after s, with runs starting at slots 1, SummaryRun + 1 and
    // on. So s = 1 gives i = 1 and s = 2 gives SummaryRun + 1, capped at e + 1.
    std::int32_t i = std::min(e + 1, s + (SummaryRun - (s - 1) % SummaryRun) % SummaryRun);
    raw(s, i - 1);
    std::int32_t l = lo, h = hi;
    // Whole runs of one level from i on, at most `most`, up to end.
    const auto runs = [&](const std::vector<std::int32_t>& level, std::int32_t length, std::int32_t most) {
        // Only whole runs ending by end are taken, and no more than most of them.
        const std::int32_t n = std::min(most, (end - i + 1) / length);
        if (n <= 0) return;
        // Each level keeps a lowest/highest pair per run; the run starting at slot i is pair (i -
        // 1) / length.
        const std::int32_t* v = level.data() + 2 * static_cast<std::size_t>((i - 1) / length);
        for (const std::int32_t* stop = v + 2 * static_cast<std::size_t>(n); v != stop; v += 2) {
            l = std::min(l, v[0]);
            h = std::max(h, v[1]);
        }
        i += n * length;
    };
    constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
    // Short runs come first, only as many as bring i to a long-run boundary.
    runs(cache.Runs, SummaryRun, (SummaryRun2 - (i - 1) % SummaryRun2) % SummaryRun2 / SummaryRun);
    // Long runs are used only once i sits on their boundary; the short runs may have stopped
    // before it at end.
    if ((i - 1) % SummaryRun2 == 0) runs(cache.Runs2, SummaryRun2, kMost);
    runs(cache.Runs, SummaryRun, kMost);
    // raw writes lo and hi directly, so the run extremes are stored back before the tail is
    // scanned.
    lo = l;
    hi = h;
    raw(i, e);
}

void ChannelPoints::Range(std::int32_t first, std::int32_t last, std::int32_t& lo, std::int32_t& hi) const {
    RangeShared(first, last, lo, hi, nullptr);
}

void ChannelPoints::Ranges(const ChannelPoints* const* channels, std::size_t count, std::int32_t first, std::int32_t last,
                           std::int32_t* lo, std::int32_t* hi, std::int32_t* firsts, std::int32_t* lasts) {
    // One cache serves all channels, so channels of one block over the same page and slots share
    // one frame scan.
    FrameExtremes shared;
    for (std::size_t i = 0; i < count; ++i) {
        std::int32_t ends[2] = {0, 0};  // y outside the points
        // The first and last y are read only when the caller asked for either.
        channels[i]->RangeShared(first, last, lo[i], hi[i], &shared, firsts || lasts ? ends : nullptr);
        if (firsts) firsts[i] = ends[0];
        if (lasts) lasts[i] = ends[1];
    }
}

void ChannelPoints::RangeShared(std::int32_t first, std::int32_t last, std::int32_t& lo, std::int32_t& hi,
                                FrameExtremes* shared, std::int32_t* ends) const {
    lo = std::numeric_limits<std::int32_t>::max();
    hi = std::numeric_limits<std::int32_t>::min();
    first = std::max(first, 1);
    last = std::min(last, samples_);
    if (first > last) return;
    std::int32_t k = 0;
    std::int32_t p = Locate(first, k);
    if (ends) ends[0] = PageY(block_->Pages[p], cache_->Pages[p], column_, k);
    std::int32_t left = last - first + 1;
    while (left > 0 && p < pages_) {
        // e is the last slot of page p in the range: the page's last point, or where left runs
        // out.
        const std::int32_t e = std::min(starts_[p + 1] - starts_[p], k + left - 1);
        if (e >= k) {
            PageRange(p, k, e, lo, hi, shared);
            left -= e - k + 1;
            if (ends && left == 0) ends[1] = PageY(block_->Pages[p], cache_->Pages[p], column_, e);
        }
        ++p;
        k = 1;
    }
}

// Hints the caches for the run summaries that PageRange will read over first..last. When frames is
// set and a page has no values of its own, it also hints the raw head and tail.
void ChannelPoints::Prefetch(std::int32_t first, std::int32_t last, bool frames) const {
    first = std::max(first, 1);
    last = std::min(last, samples_);
    if (first > last) return;
    std::int32_t p = PageOf(first);
    constexpr std::int32_t kLine = 64;
    const auto lines = [](const void* from, const void* to) {
        // Starts at the 64-byte line holding from and steps one line at a time through the line
        // holding to.
        for (auto a = reinterpret_cast<std::uintptr_t>(from) & ~std::uintptr_t(kLine - 1);
             a <= reinterpret_cast<std::uintptr_t>(to); a += kLine)
            __builtin_prefetch(reinterpret_cast<const void*>(a));
    };
    for (; p < pages_ && starts_[p] < last; ++p) {
        const PageCache& cache = cache_->Pages[p];
        const std::int32_t s = std::max(first - starts_[p], 1);
        const std::int32_t e = std::min(last - starts_[p], starts_[p + 1] - starts_[p]);
        const std::int32_t end = std::min(e, cache.Summarised);
        if (s <= end) {
            const auto r0 = static_cast<std::size_t>((s - 1) / SummaryRun);
            const auto r1 = static_cast<std::size_t>((end - 1) / SummaryRun);
            // A level shorter than the last pair needed is skipped.
            if (2 * r1 + 1 < cache.Runs.size()) lines(cache.Runs.data() + 2 * r0, cache.Runs.data() + 2 * r1 + 1);
            const auto q0 = static_cast<std::size_t>((s - 1) / SummaryRun2);
            const auto q1 = static_cast<std::size_t>((end - 1) / SummaryRun2);
            if (2 * q1 + 1 < cache.Runs2.size()) lines(cache.Runs2.data() + 2 * q0, cache.Runs2.data() + 2 * q1 + 1);
        }
        if (!frames || !cache.Wide.empty() || !cache.Short.empty()) continue;
        // The ends short of whole runs, and what lies past the summaries.
        const PageData& data = block_->Pages[p].Data;
        const std::int32_t head = std::min(e, s + (SummaryRun - (s - 1) % SummaryRun) % SummaryRun - 1);
        if (head >= s) lines(data.Frame(s), data.Frame(head) + data.Columns() - 1);
        // The tail starts after the last whole summarised run, or after the head.
        const std::int32_t tail = std::max(head + 1, std::min(e, end) / SummaryRun * SummaryRun + 1);
        if (tail <= e) lines(data.Frame(tail), data.Frame(e) + data.Columns() - 1);
    }
}

// x is k - 1 within the page. A k below 1 asks for the point before the page: the previous page's
// last point at x = -1, or on page 0 the page's own first point at x 0.
QPoint ChannelPoints::PagePoint(std::int32_t p, std::int32_t k) const {
    if (p < 0 || p >= pages_) return {};
    const PageCache& cache = cache_->Pages[p];
    const std::int32_t count = PagePoints(p);
    // A k past the page's points gives y 0.
    if (k >= 1) return {k - 1, k <= count ? PageY(block_->Pages[p], cache, column_, k) : 0};
    if (p == 0) return {0, count >= 1 ? PageY(block_->Pages[0], cache, column_, 1) : 0};
    const std::int32_t before = PagePoints(p - 1);
    return {-1, before >= 1 ? PageY(block_->Pages[p - 1], cache_->Pages[p - 1], column_, before) : 0};
}
