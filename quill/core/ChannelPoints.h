// The one way to read the drawable points of a channel in a block: drawing,
// export, printing, analysis and the calculator all read through it.
//
// Reading:
//     ChannelPoints points(block, channel);          // of the global Document
//     if (!points.Loaded()) return;                  // the block lacks the channel
//     for (std::int32_t s = 1; s <= points.Samples(); ++s) use(points.Y(s));
//   or, for long stretches, the bulk read and the summaries:
//     points.Read(first, count, buffer);             // y of samples first.. into buffer
//     points.Range(first, last, lo, hi);             // lowest and highest y, from summaries
//   The page view keeps the polyline form of the points: page p holds
//   PagePoints(p) points, PagePoint(p, k) = (k - 1, y) for k >= 1, and point
//   0 joins the page to the one before ((0, y of point 1) on page 0, (-1, y of
//   the last point of page p - 1) after it).
//   Samples count from 1 across the block, as in the block store. A
//   ChannelPoints is a view: it is valid until the document or the block's
//   pages change; Revision() tells a reader when points it kept have changed.
//   Reads change nothing, so one ChannelPoints serves any number of threads.
//
// Writing calculated points (see CalculatedPoints.h):
//     CalculatedPoints calc(block, channel);         // starts from the current points
//     calc.Write(first, count, values);              // or calc.Set(sample, y)
//     calc.Commit();                                 // into the cache: Calculated set
//   CommitChannelInBlock / CommitCalculatedChannel then write them into the
//   block's column, as Save does.
#pragma once

#include "Document.h"

#include <QPoint>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class ChannelPoints {
public:
    // Channel 0..15 of block b of the global Document (or of another document).
    ChannelPoints(std::int16_t block, std::int16_t channel);
    ChannelPoints(const DocumentRec& document, std::int16_t block, std::int16_t channel);

    // The cache holds points (a loaded channel, or calculated ones).
    bool Loaded() const { return samples_ > 0; }
    bool Calculated() const { return cache_ && cache_->Calculated; }
    // Points 1..Samples.
    std::int32_t Samples() const { return samples_; }
    // Codes per unit and the offset in units the points are measured with.
    float Scale() const { return cache_ ? cache_->Scale : 0.0f; }
    float Offset() const { return cache_ ? cache_->Offset : 0.0f; }
    std::uint64_t Revision() const { return cache_ ? cache_->Revision : 0; }

    // y of point s, 1 <= s <= Samples (0 outside).
    std::int32_t Y(std::int32_t sample) const;
    // y of points first..first+count-1 into out; returns how many were
    // written (fewer when the range passes Samples).
    std::int32_t Read(std::int32_t first, std::int32_t count, std::int32_t* out) const;
    // The same points where they are stored, for readers that convert them
    // on the way: visit(values, stride, n, done) for each stretch of one
    // page, values[i * stride] for i < n being the y of point first + done + i;
    // values is a std::int16_t* or std::int32_t*. Returns the count read.
    template <typename Visit>
    std::int32_t ReadStretches(std::int32_t first, std::int32_t count, Visit visit) const;
    // Lowest and highest y of points first..last (1 <= first <= last <= Samples).
    void Range(std::int32_t first, std::int32_t last, std::int32_t& lo, std::int32_t& hi) const;
    // Range of several channels over the same points at once: lo[i], hi[i]
    // for channels[i], and when asked the y of their points first and
    // last (last taken as at most Samples) in firsts[i], lasts[i]. Channels
    // that read the same block's codes share one pass over them, which the
    // codes' interleaving makes the costly part.
    static void Ranges(const ChannelPoints* const* channels, std::size_t count, std::int32_t first, std::int32_t last,
                       std::int32_t* lo, std::int32_t* hi, std::int32_t* firsts = nullptr, std::int32_t* lasts = nullptr);
    // Asks the memory for what Range(first, last) will read: the summaries,
    // and with frames the codes of the unsummarised ends too. Only a hint.
    void Prefetch(std::int32_t first, std::int32_t last, bool frames) const;

    // The page view.
    std::int32_t PageCount() const { return pages_; }
    std::int32_t PagePoints(std::int32_t page) const;
    QPoint PagePoint(std::int32_t page, std::int32_t k) const;
    // Samples before page p (the first point of page p is sample start + 1).
    std::int32_t PageStart(std::int32_t page) const;

    // y of point k of one page: the page's own value or its block code.
    static std::int32_t PageY(const PageRec& page, const PageCache& cache, int column, std::int32_t k) {
        if (!cache.Wide.empty()) return cache.Wide[k];
        if (!cache.Short.empty()) return cache.Short[k];
        return page.Data(column, k);
    }

private:
    struct FrameExtremes;

    void Open(const DocumentRec& document, std::int16_t block, std::int16_t channel);
    // Page holding sample s (within 1..Samples), and with Locate its slot.
    std::int32_t PageOf(std::int32_t sample) const;
    std::int32_t Locate(std::int32_t sample, std::int32_t& k) const;
    // Range, sharing frame scans through shared; ends (when given) gets the
    // y of points first and last.
    void RangeShared(std::int32_t first, std::int32_t last, std::int32_t& lo, std::int32_t& hi, FrameExtremes* shared,
                     std::int32_t* ends = nullptr) const;
    void PageRange(std::int32_t p, std::int32_t s, std::int32_t e, std::int32_t& lo, std::int32_t& hi, FrameExtremes* shared) const;

    std::vector<std::int32_t> starts_;  // samples before each page, and the total
    const BlockRec* block_ = nullptr;
    const ChannelCache* cache_ = nullptr;
    int column_ = -1;
    std::int32_t pages_ = 0;
    std::int32_t samples_ = 0;
    std::int32_t fullPages_ = 0;  // pages of PageSamples points before any shorter one
};

template <typename Visit>
std::int32_t ChannelPoints::ReadStretches(std::int32_t first, std::int32_t count, Visit visit) const {
    if (first < 1 || count <= 0 || first > samples_) return 0;
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, std::int64_t(samples_) - first + 1));
    std::int32_t k = 0;
    std::int32_t p = Locate(first, k);
    std::int32_t done = 0;
    while (done < n) {
        const PageCache& cache = cache_->Pages[p];
        const std::int32_t take = std::min(n - done, starts_[p + 1] - starts_[p] - k + 1);
        if (!cache.Wide.empty()) {
            visit(cache.Wide.data() + k, std::ptrdiff_t{1}, take, done);
        } else if (!cache.Short.empty()) {
            visit(cache.Short.data() + k, std::ptrdiff_t{1}, take, done);
        } else {
            const PageData& data = block_->Pages[p].Data;
            visit(static_cast<const std::int16_t*>(data.Frame(k) + column_), std::ptrdiff_t{data.Columns()}, take, done);
        }
        done += take;
        ++p;
        k = 1;
    }
    return n;
}
