#include "ChannelPoints.h"

#include <algorithm>
#include <limits>

ChannelPoints::ChannelPoints(std::int16_t block, std::int16_t channel) { Open(Document, block, channel); }

ChannelPoints::ChannelPoints(const DocumentRec& document, std::int16_t block, std::int16_t channel) {
    Open(document, block, channel);
}

void ChannelPoints::Open(const DocumentRec& document, std::int16_t b, std::int16_t ch) {
    if (b < 0 || b >= static_cast<int>(document.Blocks.size()) || b >= static_cast<int>(document.Caches.size()) ||
        ch < 0 || ch >= DocumentChannels)
        return;
    block_ = &document.Blocks[b];
    cache_ = &document.Caches[b].Channels[ch];
    column_ = cache_->Column;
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
        const std::int32_t held = !page.Wide.empty()    ? static_cast<std::int32_t>(page.Wide.size()) - 1
                                  : !page.Short.empty() ? static_cast<std::int32_t>(page.Short.size()) - 1
                                                        : block_->Pages[p].Data.LastSlot();
        const std::int32_t count = std::clamp(page.Count, 0, std::max(held, 0));
        if (sum + count > std::numeric_limits<std::int32_t>::max()) break;
        sum += count;
        starts_.push_back(static_cast<std::int32_t>(sum));
        pages_ = p + 1;
    }
    samples_ = static_cast<std::int32_t>(sum);
}

std::int32_t ChannelPoints::PagePoints(std::int32_t page) const {
    return page >= 0 && page < pages_ ? starts_[page + 1] - starts_[page] : 0;
}

std::int32_t ChannelPoints::PageStart(std::int32_t page) const {
    return starts_.empty() ? 0 : starts_[std::clamp(page, 0, pages_)];
}

std::int32_t ChannelPoints::Locate(std::int32_t s, std::int32_t& k) const {
    std::int32_t p = std::clamp(lastPage_, 0, pages_ - 1);
    if (!(s > starts_[p] && s <= starts_[p + 1])) {
        // The first page whose end reaches s.
        p = static_cast<std::int32_t>(std::lower_bound(starts_.begin() + 1, starts_.end(), s) - starts_.begin()) - 1;
        p = std::clamp(p, 0, pages_ - 1);
    }
    lastPage_ = p;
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
    if (first < 1 || count <= 0 || first > samples_) return 0;
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(count, std::int64_t(samples_) - first + 1));
    std::int32_t k = 0;
    std::int32_t p = Locate(first, k);
    std::int32_t done = 0;
    while (done < n) {
        const PageCache& cache = cache_->Pages[p];
        const std::int32_t take = std::min(n - done, starts_[p + 1] - starts_[p] - k + 1);
        if (!cache.Wide.empty()) {
            std::copy_n(cache.Wide.data() + k, take, out + done);
        } else if (!cache.Short.empty()) {
            std::copy_n(cache.Short.data() + k, take, out + done);
        } else {
            const PageData& data = block_->Pages[p].Data;
            const std::int16_t* code = data.Frame(k) + column_;
            const int stride = data.Columns();
            for (std::int32_t i = 0; i < take; ++i, code += stride) out[done + i] = *code;
        }
        done += take;
        ++p;
        k = 1;
    }
    lastPage_ = std::max(p - 1, 0);
    return n;
}

namespace {

// Lowest and highest of values[k * stride] for k in s..e: one tight loop per
// storage kind, no per-point branch on where the values live.
template <typename T>
void ScanRange(const T* values, std::ptrdiff_t stride, std::int32_t s, std::int32_t e, std::int32_t& lo, std::int32_t& hi) {
    std::int32_t l = lo, h = hi;
    for (const T* v = values + s * stride; s <= e; ++s, v += stride) {
        l = std::min<std::int32_t>(l, *v);
        h = std::max<std::int32_t>(h, *v);
    }
    lo = l;
    hi = h;
}

}  // namespace

void ChannelPoints::PageRange(std::int32_t p, std::int32_t s, std::int32_t e, std::int32_t& lo, std::int32_t& hi) const {
    const PageCache& cache = cache_->Pages[p];
    const PageRec& page = block_->Pages[p];
    const auto raw = [&](std::int32_t from, std::int32_t to) {
        if (from > to) return;
        if (!cache.Wide.empty()) {
            ScanRange(cache.Wide.data(), 1, from, to, lo, hi);
        } else if (!cache.Short.empty()) {
            ScanRange(cache.Short.data(), 1, from, to, lo, hi);
        } else {
            ScanRange(page.Data.Frame(0) + column_, page.Data.Columns(), from, to, lo, hi);
        }
    };
    // Runs count only where the store has summarised them.
    const std::int32_t summarised = std::min(cache.Summarised, starts_[p + 1] - starts_[p]);
    auto run = [&](const std::vector<std::int32_t>& level, std::int32_t i, std::int32_t length) {
        const std::size_t r = static_cast<std::size_t>((i - 1) / length);
        lo = std::min(lo, level[2 * r]);
        hi = std::max(hi, level[2 * r + 1]);
    };
    std::int32_t i = std::min(e + 1, s + (SummaryRun - (s - 1) % SummaryRun) % SummaryRun);
    raw(s, i - 1);
    const auto fits = [&](std::int32_t length) { return i + length - 1 <= e && i + length - 1 <= summarised; };
    while (fits(SummaryRun) && (i - 1) % SummaryRun2 != 0) {
        run(cache.Runs, i, SummaryRun);
        i += SummaryRun;
    }
    while (fits(SummaryRun2)) {
        run(cache.Runs2, i, SummaryRun2);
        i += SummaryRun2;
    }
    while (fits(SummaryRun)) {
        run(cache.Runs, i, SummaryRun);
        i += SummaryRun;
    }
    raw(i, e);
}

void ChannelPoints::Range(std::int32_t first, std::int32_t last, std::int32_t& lo, std::int32_t& hi) const {
    lo = std::numeric_limits<std::int32_t>::max();
    hi = std::numeric_limits<std::int32_t>::min();
    first = std::max(first, 1);
    last = std::min(last, samples_);
    if (first > last) return;
    std::int32_t k = 0;
    std::int32_t p = Locate(first, k);
    std::int32_t left = last - first + 1;
    while (left > 0 && p < pages_) {
        const std::int32_t e = std::min(starts_[p + 1] - starts_[p], k + left - 1);
        if (e >= k) PageRange(p, k, e, lo, hi);
        left -= e - k + 1;
        ++p;
        k = 1;
    }
    lastPage_ = std::max(p - 1, 0);
}

QPoint ChannelPoints::PagePoint(std::int32_t p, std::int32_t k) const {
    if (p < 0 || p >= pages_) return {};
    const PageCache& cache = cache_->Pages[p];
    const std::int32_t count = PagePoints(p);
    if (k >= 1) return {k - 1, k <= count ? PageY(block_->Pages[p], cache, column_, k) : 0};
    if (p == 0) return {0, count >= 1 ? PageY(block_->Pages[0], cache, column_, 1) : 0};
    const std::int32_t before = PagePoints(p - 1);
    return {-1, before >= 1 ? PageY(block_->Pages[p - 1], cache_->Pages[p - 1], column_, before) : 0};
}
