/*
 * Keeps the blocks of the global Document and their per-channel caches in step. Each block holds
 * pages of interleaved 16-bit codes. Each channel cache holds one PageCache per page, which either
 * reads its column of the block page or holds values of its own, plus min/max summaries over runs
 * of SummaryRun and SummaryRun2 samples. Appending, cutting, repacking and loading change a block
 * first and then patch the matching caches, stamping a new revision where contents are replaced or
 * cut. Summaries extend from a page cache's Summarised point, so Count must be set before
 * SummarisePage runs, and calculated channels stay own values until CommitChannelInBlock writes
 * them into a column.
 */
#include "BlockStore.h"

#include "ChannelPoints.h"
#include "DocumentFormats.h"
#include "ParallelTasks.h"
#include "Formats.h"

#include <QStringList>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <limits>
#include <type_traits>
#include <utility>

// Atomic, and each call returns a larger value than any before, starting at 1; caches copy it when
// their contents change, so a revision that differs from one seen earlier marks a change since.
std::uint64_t NextCacheRevision() {
    static std::atomic<std::uint64_t> revision{0};
    return ++revision;
}

namespace {

// Null for an index outside Document.Blocks, which lets the callers below return early on a bad
// block number.
BlockRec* BlockAt(std::int16_t b) {
    if (b < 0 || b >= static_cast<int>(Document.Blocks.size())) return nullptr;
    return &Document.Blocks[b];
}

BlockCache* CacheAt(std::int16_t b) {
    if (b < 0 || b >= static_cast<int>(Document.Caches.size())) return nullptr;
    return &Document.Caches[b];
}

bool ValidChannel(std::int16_t ch) { return ch >= 0 && ch < DocumentChannels; }

// A cheap check, not a full one: sizes agree with Pages and PageCount, the first start is 0, and
// the last start plus its Count equals Samples; starts in between are not compared. Counts 100 and
// 50 with starts {0, 100} and Samples 150 fit.
bool PageIndexFits(const BlockRec& block) {
    const std::size_t n = block.Pages.size();
    if (block.PageStarts.size() != n || static_cast<std::size_t>(block.PageCount) != n) return false;
    if (n == 0) return true;
    return block.PageStarts[0] == 0 && block.PageStarts[n - 1] + block.Pages[n - 1].Count == block.Samples;
}

// Prefix sums of the page counts: counts 100, 100, 50 give starts 0, 100, 200, so page p covers
// samples PageStarts[p] + 1 .. PageStarts[p] + Count.
void RebuildPageIndex(BlockRec& block) {
    block.PageStarts.resize(block.Pages.size());
    std::int32_t sum = 0;
    for (std::size_t p = 0; p < block.Pages.size(); ++p) {
        block.PageStarts[p] = sum;
        sum += block.Pages[p].Count;
    }
}

// Rebuilt only when it no longer fits, so an edit may leave the index stale and the next lookup
// repairs it.
const std::vector<std::int32_t>& PageStarts(BlockRec& block) {
    if (!PageIndexFits(block)) RebuildPageIndex(block);
    return block.PageStarts;
}

// Summed in 64 bits and narrowed once at the end.
std::int32_t SumOfCounts(const BlockRec& block) {
    std::int64_t sum = 0;
    for (const PageRec& page : block.Pages) sum += page.Count;
    return static_cast<std::int32_t>(sum);
}

// 40000 becomes 32767 and -40000 becomes -32768, not the wrapped value a plain cast gives.
std::int16_t Saturate16(int value) {
    return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

// A page of the recording's shape made (and its memory touched) on another
// thread before it is needed, so the tick that fills a page does not pay for
// allocating and faulting in the next one.
class SparePage {
public:
    // At most one page is in the making: while one is asked for, further calls return at once, and
    // a width below 1 asks for nothing.
    void Prepare(int columns) {
        const std::lock_guard<std::mutex> lock(made_->mutex);
        if (made_->asked || columns < 1) return;
        made_->asked = true;
        // The task holds its own reference to the shared state, so it can store its page whenever
        // it finishes.
        StartPoolTask([made = made_, columns] {
            PageData page;
            page.ResetUninitialised(columns, PageSamples);
            std::int16_t* codes = page.Frame(0);
            // Slot 0 for the channel numbers plus PageSamples sample slots.
            const std::size_t count = static_cast<std::size_t>(columns) * (PageSamples + 1);
            // 2048 codes are 4096 bytes, so one write per 4 KiB memory page makes the system
            // commit the memory here on the pool thread instead of at first use.
            for (std::size_t i = 0; i < count; i += 2048) codes[i] = 0;
            const std::lock_guard<std::mutex> lock(made->mutex);
            made->page = std::move(page);
            made->columns = columns;
            made->ready = true;
        });
    }
    // Returns the spare only when it is ready and of the asked width. A ready spare of another
    // width is dropped; otherwise a page of PageSamples slots is made here on the caller's thread.
    PageData Take(int columns) {
        {
            const std::lock_guard<std::mutex> lock(made_->mutex);
            // One still in the making is left for a later take.
            if (made_->ready) {
                PageData page = std::move(made_->page);
                // Clearing asked lets the next Prepare start another spare.
                made_->ready = made_->asked = false;
                if (made_->columns == columns) return page;
            }
        }
        PageData page;
        page.ResetUninitialised(columns, PageSamples);
        return page;
    }

private:
    // State the pool task and the taker share; each field is read and written under mutex.
    struct Made {
        std::mutex mutex;
        PageData page;
        int columns = 0;
        bool asked = false;  // made or in the making
        bool ready = false;
    };
    std::shared_ptr<Made> made_ = std::make_shared<Made>();
};

// One spare for the whole process, made on first use and shared by the page functions below.
SparePage& Spare() {
    static SparePage spare;
    return spare;
}

// Column -1 marks a channel the block does not hold. PagesLoaded and Samples of 0 make the next
// LoadChannelCache a full load.
void ClearChannelCache(ChannelCache& cache) {
    cache.Column = -1;
    cache.PagesLoaded = 0;
    cache.Pages.clear();
    cache.Calculated = false;
    cache.Samples = 0;
    cache.Revision = NextCacheRevision();
}

// A page that keeps its own values drops them: it reads its block page again.
void DropOwnValues(PageCache& page) {
    // Summarised 0 makes the next SummarisePage redo every run from the codes, since the old runs
    // came from the dropped values.
    page.Short = {};
    page.Wide = {};
    page.Summarised = 0;
}

// Lowest and highest code of every column over `frames` frames of W codes
// (frames >= 1), one code at a time.
template <int W>
void FrameExtremesScalar(const std::int16_t* frame, std::int32_t frames, std::int16_t* lo, std::int16_t* hi) {
    // Column c of frame k is frame[k * W + c]. The first frame seeds both extremes, so frames must
    // be at least 1.
    for (int c = 0; c < W; ++c) lo[c] = hi[c] = frame[c];
    for (std::int32_t k = 1; k < frames; ++k) {
        frame += W;
        for (int c = 0; c < W; ++c) {
            lo[c] = std::min(lo[c], frame[c]);
            hi[c] = std::max(hi[c], frame[c]);
        }
    }
}

// The same, eight codes at a time where the width allows: a frame of 8..16
// codes is two (possibly overlapping) vectors, one of 1, 2 or 4 codes shares
// a vector with the frames after it.
template <int W>
void FrameExtremes(const std::int16_t* frame, std::int32_t frames, std::int16_t* lo, std::int16_t* hi) {
#if defined(__SSE2__)
    const auto load = [](const std::int16_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    const auto store = [](std::int16_t* at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); };
    // Two vectors cover a frame of 8..16 codes: codes 0..7 and codes W-8..W-1. For W = 8 they are
    // the same codes; for W = 12 they share columns 4..7.
    if constexpr (W >= 8) {
        __m128i l0 = load(frame), h0 = l0;
        __m128i l1 = load(frame + W - 8), h1 = l1;
        for (std::int32_t k = 1; k < frames; ++k) {
            frame += W;
            const __m128i a = load(frame);
            const __m128i b = load(frame + W - 8);
            l0 = _mm_min_epi16(l0, a);
            h0 = _mm_max_epi16(h0, a);
            l1 = _mm_min_epi16(l1, b);
            h1 = _mm_max_epi16(h1, b);
        }
        // Lanes both vectors hold are the same column: equal either way.
        store(lo + W - 8, l1);
        store(hi + W - 8, h1);
        store(lo, l0);
        store(hi, h0);
        return;
    } else if constexpr (8 % W == 0) {
        constexpr std::int32_t perVector = 8 / W;
        // Fewer frames than two vectors' worth go to the scalar loop at the end.
        if (frames >= 2 * perVector) {
            __m128i l = load(frame), h = l;
            std::int32_t k = perVector;
            // Whole vectors only. For W = 2 (4 frames a vector) and 10 frames, the vectors hold
            // frames 0..3 and 4..7 and k stops at 8, leaving frames 8 and 9 to the loop below.
            for (; k + perVector <= frames; k += perVector) {
                const __m128i v = load(frame + k * W);
                l = _mm_min_epi16(l, v);
                h = _mm_max_epi16(h, v);
            }
            alignas(16) std::int16_t ls[8];
            alignas(16) std::int16_t hs[8];
            store(ls, l);
            store(hs, h);
            for (int c = 0; c < W; ++c) {
                lo[c] = ls[c];
                hi[c] = hs[c];
                for (std::int32_t j = 1; j < perVector; ++j) {
                    lo[c] = std::min(lo[c], ls[j * W + c]);
                    hi[c] = std::max(hi[c], hs[j * W + c]);
                }
            }
            // The frames left over, one by one.
            for (; k < frames; ++k) {
                for (int c = 0; c < W; ++c) {
                    lo[c] = std::min(lo[c], frame[k * W + c]);
                    hi[c] = std::max(hi[c], frame[k * W + c]);
                }
            }
            return;
        }
    }
#endif
    // Widths 3, 5, 6 and 7, short runs of 1, 2 or 4 codes, and builds without SSE2 end here.
    FrameExtremesScalar<W>(frame, frames, lo, hi);
}

using FrameExtremesFunction = void (*)(const std::int16_t*, std::int32_t, std::int16_t*, std::int16_t*);

// Entry W is FrameExtremes<W>. Entry 0 is null and is never called, because SummariseColumns
// requires width >= 1.
template <int... W>
constexpr std::array<FrameExtremesFunction, sizeof...(W) + 1> FrameExtremesTable(std::integer_sequence<int, W...>) {
    return {nullptr, &FrameExtremes<W + 1>...};
}

// FrameExtremes of pages 1..16 columns wide.
constexpr auto kFrameExtremes = FrameExtremesTable(std::make_integer_sequence<int, DocumentChannels>());

// Extremes of the runs from the one that holds point `from` on, every column
// of a page at once: one pass over the frames serves all its channels.
void SummariseColumns(const PageRec& page, const std::vector<std::pair<int, PageCache*>>& columns) {
    // Each cache in the group is taken to have the first one's Count; SummariseBlockCaches builds
    // groups that way.
    if (columns.empty()) return;
    const std::int32_t count = columns.front().second->Count;
    // Counts are divided rounding up: 2 * SummaryRun + 1 samples give three runs, the last holding
    // a single sample.
    const std::int32_t runs1 = (count + SummaryRun - 1) / SummaryRun;
    const std::int32_t runs2 = (count + SummaryRun2 - 1) / SummaryRun2;
    std::int32_t r0 = runs1;
    for (const auto& [column, cache] : columns) {
        // Resized, not cleared, so runs before r0 keep their values, and a count that shrank drops
        // the runs beyond it.
        cache->Runs.resize(2 * static_cast<std::size_t>(runs1));
        cache->Runs2.resize(2 * static_cast<std::size_t>(runs2));
        // r0 is the run holding the group's lowest first unsummarised point. With Summarised = 2 *
        // SummaryRun + 3, r0 = 2: the partly done run 2 is redone whole and runs 0 and 1 are kept.
        r0 = std::min(r0, std::min(cache->Summarised, count) / SummaryRun);
    }
    const int width = page.Data.Columns();
    const std::size_t n = columns.size();
    // The whole-frame path is taken only when each asked column lies inside the frame and the
    // width has a table entry. Otherwise each asked column is scanned on its own.
    const bool inFrame = std::all_of(columns.begin(), columns.end(), [width](const auto& c) { return c.first < width; });
    if (inFrame && width >= 1 && width < static_cast<int>(kFrameExtremes.size())) {
        // Every column of the frames, then the ones asked for.
        const FrameExtremesFunction extremes = kFrameExtremes[width];
        std::int16_t lo[DocumentChannels];
        std::int16_t hi[DocumentChannels];
        for (std::int32_t r = r0; r < runs1; ++r) {
            // Run r covers samples r * SummaryRun + 1 .. (r + 1) * SummaryRun, cut at count; slot
            // 0 holds channel numbers and is never summarised.
            const std::int32_t s = r * SummaryRun + 1;
            const std::int32_t e = std::min(s + SummaryRun - 1, count);
            // One call finds the extremes of all width columns, so several channels of one page
            // cost a single pass over its frames.
            extremes(page.Data.Frame(s), e - s + 1, lo, hi);
            for (std::size_t i = 0; i < n; ++i) {
                columns[i].second->Runs[2 * r] = lo[columns[i].first];
                columns[i].second->Runs[2 * r + 1] = hi[columns[i].first];
            }
        }
    } else {
        std::int16_t lo[DocumentChannels];
        std::int16_t hi[DocumentChannels];
        for (std::int32_t r = r0; r < runs1; ++r) {
            const std::int32_t s = r * SummaryRun + 1;
            const std::int32_t e = std::min(s + SummaryRun - 1, count);
            const std::int16_t* frame = page.Data.Frame(s);
            for (std::size_t i = 0; i < n; ++i) lo[i] = hi[i] = frame[columns[i].first];
            for (std::int32_t k = s + 1; k <= e; ++k) {
                frame += width;
                for (std::size_t i = 0; i < n; ++i) {
                    const std::int16_t y = frame[columns[i].first];
                    lo[i] = std::min(lo[i], y);
                    hi[i] = std::max(hi[i], y);
                }
            }
            for (std::size_t i = 0; i < n; ++i) {
                columns[i].second->Runs[2 * r] = lo[i];
                columns[i].second->Runs[2 * r + 1] = hi[i];
            }
        }
    }
    // Each coarse run folds perRun2 fine runs. Starting at r0 / perRun2 redoes the coarse run that
    // holds the first redone fine run.
    constexpr std::int32_t perRun2 = SummaryRun2 / SummaryRun;
    for (const auto& [column, cache] : columns) {
        for (std::int32_t r = r0 / perRun2; r < runs2; ++r) {
            const std::int32_t a = r * perRun2;
            // The last coarse run folds fewer fine runs when runs1 is not a multiple of perRun2.
            const std::int32_t b = std::min(a + perRun2, runs1);
            std::int32_t l = cache->Runs[2 * a], h = cache->Runs[2 * a + 1];
            for (std::int32_t q = a + 1; q < b; ++q) {
                l = std::min(l, cache->Runs[2 * q]);
                h = std::max(h, cache->Runs[2 * q + 1]);
            }
            cache->Runs2[2 * r] = l;
            cache->Runs2[2 * r + 1] = h;
        }
        // The next call starts at the run that holds the next new point.
        cache->Summarised = count;
    }
}

// Lowest and highest of values[a..e] (a <= e): a plain loop over one array.
template <typename T>
void OwnValuesExtremes(const T* values, std::int32_t a, std::int32_t e, std::int32_t& lo, std::int32_t& hi) {
    // Both extremes start at values[a], so the range must hold at least one value.
    T l = values[a], h = values[a];
    std::int32_t k = a + 1;
#if defined(__SSE2__)
    if constexpr (std::is_same_v<T, std::int16_t>) {
        // With at least 9 values the vector loop runs over whole groups of 8 after the first: for
        // a = 1 and e = 20 it covers 2..9 and 10..17, and the scalar loop takes 18..20.
        if (e - a >= 8) {
            // Seeding every lane with the first value keeps it counted without a separate step.
            __m128i vl = _mm_set1_epi16(l), vh = vl;
            for (; k + 8 <= e + 1; k += 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k));
                vl = _mm_min_epi16(vl, v);
                vh = _mm_max_epi16(vh, v);
            }
            alignas(16) std::int16_t ls[8], hs[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(ls), vl);
            _mm_store_si128(reinterpret_cast<__m128i*>(hs), vh);
            for (int i = 0; i < 8; ++i) {
                l = std::min(l, ls[i]);
                h = std::max(h, hs[i]);
            }
        }
    }
#endif
    for (; k <= e; ++k) {
        l = values[k] < l ? values[k] : l;
        h = values[k] > h ? values[k] : h;
    }
    lo = l;
    hi = h;
}

// out[i] := values[i] for i < n while every value fits 16 bits; false at
// the first stretch that holds one that does not.
bool NarrowValues(const std::int32_t* values, std::int32_t n, std::int16_t* out) {
    std::int32_t i = 0;
#if defined(__SSE2__)
    // Packing saturates: a value that does not fit comes back changed.
    for (; i + 8 <= n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i + 4));
        const __m128i packed = _mm_packs_epi32(a, b);
        // Each packed code is widened back with its sign (paired with itself, then shifted right
        // by 16). A value that fits comes back equal; 40000 packs to 32767 and fails the compare.
        const __m128i backA = _mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16);
        const __m128i backB = _mm_srai_epi32(_mm_unpackhi_epi16(packed, packed), 16);
        // 0xFFFF means all 16 byte lanes matched, so all eight values fit. On failure, out already
        // holds the groups before this one.
        if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi32(a, backA), _mm_cmpeq_epi32(b, backB))) != 0xFFFF) return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
#endif
    // The tail, and every value in builds without SSE2, is checked one at a time.
    for (; i < n; ++i) {
        if (values[i] < std::numeric_limits<std::int16_t>::min() || values[i] > std::numeric_limits<std::int16_t>::max())
            return false;
        out[i] = static_cast<std::int16_t>(values[i]);
    }
    return true;
}

}  // namespace

// A page cache without own values is summarised from its column of the block page, and a column
// outside the page leaves its runs untouched. Own values, 32-bit Wide first and then Short, are
// summarised by the same run and restart rules.
void SummarisePage(const PageRec& page, PageCache& cache, int column) {
    if (cache.Wide.empty() && cache.Short.empty()) {
        if (column >= 0 && column < page.Data.Columns()) SummariseColumns(page, {{column, &cache}});
        return;
    }
    const std::int32_t count = cache.Count;
    const std::int32_t runs1 = (count + SummaryRun - 1) / SummaryRun;
    const std::int32_t runs2 = (count + SummaryRun2 - 1) / SummaryRun2;
    cache.Runs.resize(2 * static_cast<std::size_t>(runs1));
    cache.Runs2.resize(2 * static_cast<std::size_t>(runs2));
    const std::int32_t r0 = std::min(cache.Summarised, count) / SummaryRun;
    for (std::int32_t r = r0; r < runs1; ++r) {
        // Own values are indexed by sample number with slot 0 unused, so run r reads slots r *
        // SummaryRun + 1 up to its end.
        const std::int32_t a = r * SummaryRun + 1;
        const std::int32_t e = std::min(a + SummaryRun - 1, count);
        std::int32_t lo = 0, hi = 0;
        if (!cache.Wide.empty()) {
            OwnValuesExtremes(cache.Wide.data(), a, e, lo, hi);
        } else {
            OwnValuesExtremes(cache.Short.data(), a, e, lo, hi);
        }
        cache.Runs[2 * r] = lo;
        cache.Runs[2 * r + 1] = hi;
    }
    constexpr std::int32_t perRun2 = SummaryRun2 / SummaryRun;
    for (std::int32_t r = r0 / perRun2; r < runs2; ++r) {
        const std::int32_t a = r * perRun2;
        const std::int32_t b = std::min(a + perRun2, runs1);
        std::int32_t lo = cache.Runs[2 * a], hi = cache.Runs[2 * a + 1];
        for (std::int32_t q = a + 1; q < b; ++q) {
            lo = std::min(lo, cache.Runs[2 * q]);
            hi = std::max(hi, cache.Runs[2 * q + 1]);
        }
        cache.Runs2[2 * r] = lo;
        cache.Runs2[2 * r + 1] = hi;
    }
    cache.Summarised = count;
}

// A spare is asked for only once the last page of the last block is at least half full, so it is
// made while the rest of that page fills.
void PrepareBlockPage() {
    if (Document.Blocks.empty()) return;
    const BlockRec& block = Document.Blocks.back();
    if (!block.Pages.empty() && block.Pages.back().Count >= PageSamples / 2) Spare().Prepare(block.Columns);
}

// Asks for a spare of a given width directly, without the half-full test, for example before a
// block has any page.
void PrepareBlockPage(int columns) { Spare().Prepare(columns); }

// A ready spare of this width, or a page made now.
PageData TakeBlockPage(int columns) { return Spare().Take(columns); }

// Appends an empty page to the last block and an empty page cache to each loaded channel cache, so
// page p of a block and page p of its caches stay aligned.
void AddBlockPage() {
    if (Document.Blocks.empty()) return;
    const auto b = static_cast<std::int16_t>(Document.Blocks.size() - 1);
    BlockRec& block = Document.Blocks[b];
    // Tested before the push, so a stale index stays stale for PageStarts to rebuild rather than
    // growing from wrong starts.
    const bool indexFits = PageIndexFits(block);
    PageRec page;
    if (!block.Pages.empty()) page.Tag = block.Pages.back().Tag;
    // A new page of full size; only slot 0 (the channel numbers) is carried
    // over, slots past Count are never read.
    page.Data = TakeBlockPage(block.Columns);
    // Copying slot 0 whole is valid only when the previous page has this width; otherwise the
    // channel numbers come from ChannelOf.
    if (!block.Pages.empty() && block.Pages.back().Data.Columns() == block.Columns) {
        std::memcpy(page.Data.Frame(0), block.Pages.back().Data.Frame(0), sizeof(std::int16_t) * block.Columns);
    } else {
        for (int c = 0; c < block.Columns; ++c) page.Data(c, 0) = block.ChannelOf[c];
    }
    page.Count = 0;
    if (indexFits) {
        // The new page starts where the last one ends: after pages of 100 and 100 samples it
        // starts at 200.
        block.PageStarts.push_back(block.Pages.empty() ? 0 : block.PageStarts.back() + block.Pages.back().Count);
    }
    block.Pages.push_back(std::move(page));
    block.PageCount = static_cast<std::int32_t>(block.Pages.size());

    BlockCache* cache = CacheAt(b);
    if (!cache) return;
    for (ChannelCache& channel : cache->Channels) {
        // A channel cache that is not loaded gets its pages on its next load.
        if (channel.PagesLoaded <= 0 || channel.Pages.empty()) continue;
        // An empty page cache: it reads the new page, or holds values of its
        // own like the page before it.
        const PageCache& last = channel.Pages.back();
        PageCache fresh;
        // Sized for a full page up front, so later loads write new slots into it by index without
        // growing it.
        if (!last.Wide.empty()) fresh.Wide.assign(PageSamples + 1, 0);
        if (!last.Short.empty()) fresh.Short.assign(PageSamples + 1, 0);
        // Reserved up front so the runs can grow while the page fills without repeated
        // reallocation.
        fresh.Runs.reserve(2 * PageSamples / SummaryRun);
        channel.Pages.push_back(std::move(fresh));
        channel.PagesLoaded = static_cast<std::int32_t>(channel.Pages.size());
    }
}

// Returns 0 for a block without pages. With counts 100, 100, 50, s = 150 gives page 1 and s = 100
// gives page 0; s past the last sample gives the last page, and s below 1 gives page 0.
std::int32_t PageOfSample(std::int16_t b, std::int32_t s) {
    BlockRec* block = BlockAt(b);
    if (!block || block->PageCount < 1 || block->Pages.empty()) return 0;
    const std::vector<std::int32_t>& starts = PageStarts(*block);
    // The first page whose end (start + Count) reaches s; ends never decrease.
    std::int32_t low = 0;
    std::int32_t high = static_cast<std::int32_t>(block->Pages.size()) - 1;
    while (low < high) {
        const std::int32_t middle = low + (high - low) / 2;
        if (starts[middle] + block->Pages[middle].Count >= s) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

// The position of s inside page p, clamped to 1..Count: s = 150 in a page starting at 100 gives
// 50. A page with Count 0, or an invalid page, gives 0.
std::int32_t IndexInPage(std::int16_t b, std::int32_t p, std::int32_t s) {
    BlockRec* block = BlockAt(b);
    if (!block || p < 0 || p >= block->PageCount || p >= static_cast<std::int32_t>(block->Pages.size())) return 0;
    const std::int64_t r = static_cast<std::int64_t>(s) - PageStarts(*block)[p];
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(r, 1), block->Pages[p].Count));
}

namespace {

// The cache work of a reload but the summaries of pages that changed; their
// indices go to `changed`.
void LoadChannelCache(std::int16_t b, std::int16_t ch, bool& full, std::vector<std::int32_t>* changed) {
    // full is passed in and out: a cache with no samples or no loaded pages forces a full load,
    // and the caller then sees full set.
    BlockRec* block = BlockAt(b);
    BlockCache* blockCache = CacheAt(b);
    if (!block || !blockCache || !ValidChannel(ch)) return;
    ChannelCache& cache = blockCache->Channels[ch];
    const std::int32_t pageCount = std::min<std::int32_t>(block->PageCount, block->Pages.size());
    if (cache.Samples == 0 || cache.PagesLoaded == 0) full = true;
    if (full) {
        cache.Column = -1;
        for (int c = 0; c < block->Columns; ++c) {
            if (block->ChannelOf[c] == ch) {
                cache.Column = static_cast<std::int16_t>(c);
                break;
            }
        }
        // Points of a channel the block does not hold (calculated ones)
        // would otherwise outlive the reload.
        if (cache.Column < 0) {
            ClearChannelCache(cache);
            return;
        }
        // Scale and Offset are taken from the block only on a full load; an incremental load keeps
        // the cache's own.
        cache.Scale = block->Scale[cache.Column];
        cache.Offset = block->Offset[cache.Column];
        cache.Samples = 0;
        // The page cache vectors are kept but emptied, and those beyond the block's pages are
        // dropped.
        if (static_cast<std::int32_t>(cache.Pages.size()) > pageCount) cache.Pages.resize(pageCount);
        for (PageCache& page : cache.Pages) {
            DropOwnValues(page);
            page.Count = 0;
        }
        cache.Revision = NextCacheRevision();
    }
    // An incremental load of a channel that a full load found absent (Column -1) does nothing.
    if (cache.Column < 0 || cache.Column >= block->Columns) return;
    const auto loaded = static_cast<std::int32_t>(cache.Pages.size());
    if (loaded < pageCount) cache.Pages.resize(pageCount);
    cache.PagesLoaded = static_cast<std::int32_t>(cache.Pages.size());

    // Only pages whose cache is behind their page (or new) change: a tick
    // costs the new samples, not the block size.
    // Walked back from the last page cache to the first one behind its page:
    // only the pages added since the last reload, never the whole block.
    std::int32_t first = 0;
    if (!full) {
        // With 5 page caches over 7 block pages, first starts at 4. It moves lower only while the
        // page before it is behind, so pages 4..6 are visited when page 3 is current.
        first = std::clamp(std::min(loaded, pageCount) - 1, 0, pageCount);
        while (first > 0 && cache.Pages[first - 1].Count != block->Pages[first - 1].Count) --first;
    }
    const int column = cache.Column;
    for (std::int32_t p = first; p < pageCount; ++p) {
        const PageRec& page = block->Pages[p];
        PageCache& points = cache.Pages[p];
        // Capped by the slots the page holds and by PageSamples, so a Count ahead of the page's
        // storage is never read past.
        const std::int32_t count = std::min({page.Count, page.Data.LastSlot(), PageSamples});
        // An incremental load skips a page whose cache already matches; a full load redoes every
        // page, since it reset their counts to 0.
        if (points.Count == count && !full) continue;
        // A page with values of its own takes the new slots' codes.
        if (!points.Wide.empty()) {
            points.Wide.resize(std::max<std::size_t>(points.Wide.size(), count + 1));
            // Only slots points.Count + 1 .. count are copied, so earlier own values are kept and
            // new samples arrive as codes.
            for (std::int32_t k = points.Count + 1; k <= count; ++k) points.Wide[k] = page.Data(column, k);
        } else if (!points.Short.empty()) {
            points.Short.resize(std::max<std::size_t>(points.Short.size(), count + 1));
            for (std::int32_t k = points.Count + 1; k <= count; ++k) points.Short[k] = page.Data(column, k);
        }
        // A page that shrank lowers Summarised, so the runs past its new end are redone.
        if (count < points.Count) points.Summarised = std::min(points.Summarised, count);
        points.Count = count;
        // ReloadBlockCaches collects the changed pages so that all channels of a page can be
        // summarised in one pass.
        if (changed) {
            changed->push_back(p);
        } else {
            SummarisePage(page, points, column);
        }
    }
    cache.Samples = block->Samples;
    // Loading from the block clears the Calculated mark.
    cache.Calculated = false;
}

}  // namespace

void ReloadChannelCache(std::int16_t b, std::int16_t ch, bool& full) { LoadChannelCache(b, ch, full, nullptr); }

void ReloadBlockCaches(std::int16_t b) {
    BlockRec* block = BlockAt(b);
    BlockCache* cache = CacheAt(b);
    if (!block || !cache) return;
    for (std::int16_t ch = 0; ch < DocumentChannels; ++ch) {
        // A channel is held when any column of the block carries its number.
        const bool held = std::find(block->ChannelOf.begin(), block->ChannelOf.end(), ch) != block->ChannelOf.end();
        if (held) {
            // A full load for each held channel, with summarising left to the shared pass below.
            bool full = true;
            std::vector<std::int32_t> changed;
            LoadChannelCache(b, ch, full, &changed);
        } else {
            ClearChannelCache(cache->Channels[ch]);
        }
    }
    // Every held channel at once, page by page.
    SummariseBlockCaches(*block, *cache, 0, block->PageCount);
    // The block cache's Samples and Rate follow the block once its channel caches have been
    // loaded.
    cache->Samples = block->Samples;
    cache->Rate = block->Rate;
}

// Covers pages firstPage .. endPage - 1, with endPage cut to the block's page count. Page caches
// with own values, or with a Count other than the first grouped one, are summarised alone; the
// rest share one SummariseColumns pass over the page.
void SummariseBlockCaches(const BlockRec& block, BlockCache& cache, std::int32_t firstPage, std::int32_t endPage) {
    std::vector<std::pair<int, PageCache*>> columns;
    const std::int32_t pages = std::min<std::int32_t>(endPage, block.Pages.size());
    for (std::int32_t p = std::max(firstPage, 0); p < pages; ++p) {
        columns.clear();
        for (ChannelCache& channel : cache.Channels) {
            // Skips channels the block does not hold and caches with no page p.
            if (channel.Column < 0 || channel.Column >= block.Columns || p >= static_cast<std::int32_t>(channel.Pages.size()))
                continue;
            PageCache& page = channel.Pages[p];
            if (!page.Wide.empty() || !page.Short.empty()) {
                SummarisePage(block.Pages[p], page, channel.Column);
            } else if (columns.empty() || columns.front().second->Count == page.Count) {
                columns.emplace_back(channel.Column, &page);
            } else {
                SummarisePage(block.Pages[p], page, channel.Column);
            }
        }
        SummariseColumns(block.Pages[p], columns);
    }
}

// Duplicates block i directly after itself, together with a copy of its cache, and adds its
// samples to the header's totals. Returns false for a bad index or when MaxBlocks blocks already
// exist.
bool InsertBlockSlot(std::int16_t i) {
    BlockRec* block = BlockAt(i);
    if (!block || Document.Blocks.size() >= static_cast<std::size_t>(MaxBlocks)) return false;
    BlockRec copy = *block;
    const std::int32_t samples = copy.Samples;
    Document.Blocks.insert(Document.Blocks.begin() + i + 1, std::move(copy));
    if (i < static_cast<int>(Document.Caches.size())) {
        BlockCache cacheCopy = Document.Caches[i];
        Document.Caches.insert(Document.Caches.begin() + i + 1, std::move(cacheCopy));
    }
    Document.Header.BlockCount = static_cast<std::int16_t>(Document.Blocks.size());
    Document.Header.TotalSamples += samples;
    return true;
}

// Each list is cut at its own size, so a range past the end removes only what exists: with 5
// blocks, first 3 and count 4 remove blocks 3 and 4.
void DeleteBlocks(std::int16_t first, std::int16_t count) {
    if (first < 0 || count <= 0) return;
    const auto erase = [&](auto& list) {
        const auto size = static_cast<std::int64_t>(list.size());
        if (first >= size) return;
        const std::int64_t end = std::min<std::int64_t>(size, std::int64_t(first) + count);
        list.erase(list.begin() + first, list.begin() + end);
    };
    erase(Document.Blocks);
    erase(Document.Caches);
}

// Blocks and caches move together so each cache stays with its block. Nothing happens unless both
// indices have a block and a cache.
void SwapBlocks(std::int16_t a, std::int16_t b) {
    if (!BlockAt(a) || !BlockAt(b) || !CacheAt(a) || !CacheAt(b)) return;
    std::swap(Document.Caches[a], Document.Caches[b]);
    std::swap(Document.Blocks[a], Document.Blocks[b]);
}

// A negative count empties both lists; new entries are default blocks and caches.
void ResizeBlocks(std::int16_t count) {
    const auto n = static_cast<std::size_t>(std::max<std::int16_t>(count, 0));
    Document.Blocks.resize(n);
    Document.Caches.resize(n);
}

// Returns the copy's index, or -1 for a bad index or a full list.
std::int16_t AppendBlockCopy(std::int16_t i) {
    const BlockRec* block = BlockAt(i);
    const BlockCache* cache = CacheAt(i);
    if (!block || !cache || Document.Blocks.size() >= static_cast<std::size_t>(MaxBlocks)) return -1;
    BlockRec copy = *block;
    BlockCache cacheCopy = *cache;
    Document.Blocks.push_back(std::move(copy));
    Document.Caches.push_back(std::move(cacheCopy));
    return static_cast<std::int16_t>(Document.Blocks.size() - 1);
}

void SetBlockTitle(std::int16_t b, const QString& title) {
    if (BlockRec* block = BlockAt(b)) block->Title = title;
}

void SetBlockNote(std::int16_t b, const QString& note) {
    if (BlockRec* block = BlockAt(b)) block->Note = note;
}

// The cache and the block are set independently, so either is updated even when the other is
// missing.
void AdjustRate(std::int16_t b, float rate) {
    if (BlockCache* cache = CacheAt(b)) cache->Rate = rate;
    if (BlockRec* block = BlockAt(b)) block->Rate = rate;
}

// Swaps the loaded blocks in and leaves the old ones in LoadDocument. Without a matching number of
// loaded caches, the new blocks get empty caches. Returns whether the loaded caches came along.
bool TakeLoadedBlocks() {
    const bool cachesMade = LoadDocument.Caches.size() == LoadDocument.Blocks.size();
    std::swap(Document.Blocks, LoadDocument.Blocks);
    if (cachesMade) {
        std::swap(Document.Caches, LoadDocument.Caches);
    } else {
        Document.Caches.assign(Document.Blocks.size(), BlockCache{});
    }
    return cachesMade;
}

std::int16_t AppendLoadedBlocks() {
    // The index of the first appended block, returned to the caller.
    const auto first = static_cast<std::int16_t>(Document.Blocks.size());
    const std::size_t n = Document.Blocks.size() + LoadDocument.Blocks.size();
    // Caches made by the workers while the file was read come along.
    const bool cachesMade = LoadDocument.Caches.size() == LoadDocument.Blocks.size();
    Document.Blocks.resize(n);
    Document.Caches.resize(n);
    // Holding the loaded blocks twice would double the memory of a big import.
    for (std::size_t k = first; k < n; ++k) {
        Document.Blocks[k] = std::move(LoadDocument.Blocks[k - first]);
        if (cachesMade) {
            Document.Caches[k] = std::move(LoadDocument.Caches[k - first]);
        } else {
            // Runs after block k has been moved in, so it loads the appended block.
            ReloadBlockCaches(static_cast<std::int16_t>(k));
        }
    }
    LoadDocument.Blocks.clear();
    LoadDocument.Blocks.shrink_to_fit();
    LoadDocument.Caches.clear();
    LoadDocument.Caches.shrink_to_fit();
    return first;
}

// Shrinks each page's slots to its Count, dropping the room kept for filling; a page that is
// filled later grows back to PageSamples in AppendAcquiredData's copy.
void TrimPageSlots() {
    for (BlockRec& b : Document.Blocks) {
        for (PageRec& page : b.Pages) {
            if (page.Data.LastSlot() > page.Count) page.Data.ResizeSlots(page.Count);
        }
    }
}

// Keeps samples 1..s: page p keeps k frames and later pages go. With counts 100, 100, 50 and s =
// 150, p = 1 and k = 50, leaving 150 samples in two pages. An s beyond Samples changes nothing.
void CutBlockAfter(std::int16_t b, std::int32_t s) {
    BlockRec* block = BlockAt(b);
    if (!block || s > block->Samples || block->PageCount < 1) return;
    const std::int32_t p = PageOfSample(b, s);
    const std::int32_t k = IndexInPage(b, p, s);
    block->Pages[p].Count = k;
    if (block->PageCount > p + 1) {
        block->Pages.resize(p + 1);
        block->PageCount = p + 1;
    }
    block->Samples = SumOfCounts(*block);
    RebuildPageIndex(*block);

    BlockCache* cache = CacheAt(b);
    if (!cache) return;
    for (ChannelCache& channel : cache->Channels) {
        // Caches that are unloaded, or that do not reach page p, are left as they are.
        if (channel.PagesLoaded <= 0 || p >= static_cast<std::int32_t>(channel.Pages.size())) continue;
        PageCache& points = channel.Pages[p];
        points.Count = k;
        // Lowering Summarised to k makes SummarisePage redo the run holding sample k and drop the
        // runs after it.
        points.Summarised = std::min(points.Summarised, k);
        SummarisePage(block->Pages[p], points, channel.Column);
        if (channel.Pages.size() > static_cast<std::size_t>(p) + 1) channel.Pages.resize(p + 1);
        channel.PagesLoaded = static_cast<std::int32_t>(channel.Pages.size());
        channel.Samples = block->Samples;
        channel.Revision = NextCacheRevision();
    }
    cache->Samples = block->Samples;
}

// Keeps samples s..Samples; an s of 1 or below, or past the end, changes nothing. With counts 100,
// 100, 50 and s = 150: p = 1, k = 50, frames 50..100 of page 1 move to slots 1..51, page 0 goes,
// and 51 + 50 = 101 samples remain.
void CutBlockBefore(std::int16_t b, std::int32_t s) {
    BlockRec* block = BlockAt(b);
    if (!block || s > block->Samples || s <= 1 || block->PageCount < 1) return;
    const std::int32_t p = PageOfSample(b, s);
    const std::int32_t k = IndexInPage(b, p, s);
    PageRec& page = block->Pages[p];
    const std::int32_t n = page.Count - k + 1;
    page.Count = n;
    page.Data.MoveFrames(1, k, n);
    const std::int32_t m = block->PageCount - p;
    if (p > 0) {
        block->Pages.erase(block->Pages.begin(), block->Pages.begin() + p);
        block->PageCount = m;
    }
    block->Samples = SumOfCounts(*block);
    // Start counts days: at 1000 samples a second, s = 501 moves it by 0.5 s, that is 0.5 / 86400
    // of a day.
    RebuildPageIndex(*block);
    // The block now begins with sample s; its start time moves with it, exactly.
    if (block->Rate > 0) block->Start += (static_cast<double>(s) - 1) / block->Rate / 86400.0;

    BlockCache* cache = CacheAt(b);
    if (!cache) return;
    for (ChannelCache& channel : cache->Channels) {
        if (channel.PagesLoaded <= 0 || p >= static_cast<std::int32_t>(channel.Pages.size())) continue;
        PageCache& points = channel.Pages[p];
        // Moving slots k..Count down to slot 1 keeps Count - k + 1 values; max covers a cache
        // whose Count is below k.
        const std::int32_t kept = std::max(points.Count - k + 1, 0);
        // Own values move down like the page's frames did.
        if (!points.Wide.empty()) std::copy_n(points.Wide.begin() + k, kept, points.Wide.begin() + 1);
        if (!points.Short.empty()) std::copy_n(points.Short.begin() + k, kept, points.Short.begin() + 1);
        points.Count = kept;
        // The page's contents moved, so every run is redone.
        points.Summarised = 0;
        if (p > 0) {
            channel.Pages.erase(channel.Pages.begin(), channel.Pages.begin() + p);
            // Page caches beyond the m pages left are dropped.
            if (channel.Pages.size() > static_cast<std::size_t>(m)) channel.Pages.resize(m);
        }
        channel.PagesLoaded = static_cast<std::int32_t>(channel.Pages.size());
        channel.Samples = block->Samples;
        // Page 0 is the former page p, the only page whose frames moved.
        SummarisePage(block->Pages[0], channel.Pages[0], channel.Column);
        channel.Revision = NextCacheRevision();
    }
    cache->Samples = block->Samples;
}

// Returns false with nothing changed if PageCount, any page's Count, width or slots, or the sum of
// counts disagree with the block. When given, *moved tells whether frames were copied.
bool RepackBlockPages(BlockRec& block, bool* moved) {
    if (moved) *moved = false;
    if (block.PageCount < 0 || static_cast<std::size_t>(block.PageCount) != block.Pages.size()) return false;
    std::int64_t sum = 0;
    for (const PageRec& page : block.Pages) {
        if (page.Count < 0 || page.Count > PageSamples || page.Data.Columns() != block.Columns ||
            page.Data.LastSlot() < page.Count)
            return false;
        sum += page.Count;
    }
    if (sum != block.Samples) return false;
    // No pages or fewer than 3 samples: accepted as they are, with the index untouched.
    if (block.PageCount < 1 || block.Samples < 3) return true;

    // Pages as the writer leaves them (all full but a non-empty last one) need no move.
    bool packed = block.Pages.back().Count > 0;
    // Counts PageSamples, PageSamples, 7 are packed; PageSamples, 7, 7 are not.
    for (std::int32_t p = 0; packed && p + 1 < block.PageCount; ++p) packed = block.Pages[p].Count == PageSamples;
    if (packed) {
        RebuildPageIndex(block);
        return true;
    }

    // Every frame, in order, into fresh pages sized to the frames left to
    // place; each source page is freed once read, so a file of many
    // near-empty pages never costs more than its frames plus one page.
    if (moved) *moved = true;
    const std::size_t frameBytes = sizeof(std::int16_t) * block.Columns;
    std::vector<PageRec> pages;
    pages.reserve(static_cast<std::size_t>((block.Samples + PageSamples - 1) / PageSamples));
    std::int64_t left = block.Samples;
    std::int32_t fill = PageSamples;
    for (PageRec& from : block.Pages) {
        std::int32_t position = 1;
        std::int32_t count = from.Count;
        while (count > 0) {
            if (fill == PageSamples) {
                PageRec& to = pages.emplace_back();
                to.Tag = from.Tag;
                // Sized to what is left: with Samples = PageSamples + 10, the first new page gets
                // PageSamples slots and the second gets 10.
                to.Data.ResetUninitialised(block.Columns, static_cast<int>(std::min<std::int64_t>(left, PageSamples)));
                // Slot 0 (the channel numbers) comes from the source page in which the new page
                // starts.
                std::memcpy(to.Data.Frame(0), from.Data.Frame(0), frameBytes);
                fill = 0;
            }
            PageRec& to = pages.back();
            const std::int32_t n = std::min(PageSamples - fill, count);
            std::memcpy(to.Data.Frame(fill + 1), from.Data.Frame(position), frameBytes * n);
            fill += n;
            to.Count = fill;
            position += n;
            count -= n;
            left -= n;
        }
        from.Data = PageData();
    }
    block.Pages = std::move(pages);
    block.PageCount = static_cast<std::int32_t>(block.Pages.size());
    RebuildPageIndex(block);
    // True when the new pages' counts add up to Samples.
    return SumOfCounts(block) == block.Samples;
}

// Returns the new column's index, or -1. Its Scale and Offset stay 0 until a caller sets them, and
// no cache is changed here.
std::int16_t AddBlockColumn(std::int16_t b, std::int16_t ch) {
    BlockRec* block = BlockAt(b);
    if (!block || block->Columns >= std::numeric_limits<std::int16_t>::max()) return -1;
    const int n = block->Columns;
    block->ChannelOf.resize(n + 1, 0);
    block->Scale.resize(n + 1, 0.0f);
    block->Offset.resize(n + 1, 0.0f);
    for (PageRec& page : block->Pages) {
        PageData data(n + 1, page.Count);
        // Copied one slot at a time because the frame width changes: the old n codes of slot k
        // land at the start of the new slot k.
        const int lastSlot = std::min(page.Count, page.Data.LastSlot());
        for (int slot = 0; slot <= lastSlot; ++slot) {
            std::memcpy(data.Frame(slot), page.Data.Frame(slot), sizeof(std::int16_t) * n);
        }
        // Slot 0 of the new column carries the channel number, as the other columns do.
        data(n, 0) = ch;
        page.Data = std::move(data);
    }
    block->ChannelOf[n] = ch;
    block->Columns = static_cast<std::int16_t>(n + 1);
    return static_cast<std::int16_t>(n);
}

namespace {

// Before a column of block b is written: the caches of other channels that
// read its codes (copies of the channel the calculator made) take those codes
// as values of their own, so they keep showing, and later commit, what they
// showed.
void KeepPointsOfColumn(std::int16_t b, int column, std::int16_t writer) {
    // Pages that already hold own values are left alone. Each copy has Count + 1 slots, and slots
    // past what the page's storage holds stay 0.
    const BlockRec* block = BlockAt(b);
    BlockCache* blockCache = CacheAt(b);
    if (!block || !blockCache) return;
    for (std::int16_t ch = 0; ch < DocumentChannels; ++ch) {
        ChannelCache& cache = blockCache->Channels[ch];
        // The writer is skipped because CommitChannelInBlock rewrites its cache itself.
        if (ch == writer || cache.Column != column || cache.Samples == 0) continue;
        const std::size_t pages = std::min<std::size_t>(cache.Pages.size(), block->Pages.size());
        for (std::size_t p = 0; p < pages; ++p) {
            PageCache& points = cache.Pages[p];
            if (!points.Wide.empty() || !points.Short.empty()) continue;
            const PageData& data = block->Pages[p].Data;
            const std::int32_t count = std::min({points.Count, data.LastSlot(), PageSamples});
            points.Short.assign(static_cast<std::size_t>(std::max(points.Count, 0)) + 1, 0);
            for (std::int32_t k = 1; k <= count; ++k) points.Short[k] = data(column, k);
        }
    }
}

}  // namespace

// Writes channel ch's cache into its column of block b, adding the column when the block has none,
// and then makes the cache read that column. A cache with Samples 0 writes nothing.
void CommitChannelInBlock(std::int16_t b, std::int16_t ch) {
    BlockRec* block = BlockAt(b);
    BlockCache* blockCache = CacheAt(b);
    if (!block || !blockCache || !ValidChannel(ch)) return;
    ChannelCache& cache = blockCache->Channels[ch];
    if (cache.Samples == 0) return;
    const auto found = std::find(block->ChannelOf.begin(), block->ChannelOf.end(), ch);
    std::int16_t column = found != block->ChannelOf.end() ? static_cast<std::int16_t>(found - block->ChannelOf.begin())
                                                          : AddBlockColumn(b, ch);
    if (column < 0) return;
    // A result kept as another column's codes (a copy, or a scale or offset
    // change of another channel) has no values of its own: those codes are
    // what it holds.
    const int source = cache.Column >= 0 && cache.Column < block->Columns ? cache.Column : -1;
    const std::size_t pages = std::min<std::size_t>(cache.Pages.size(), block->Pages.size());
    // Writing is needed when the cache reads another column or holds own values; only then are
    // other readers of the target column given copies first. A cache already reading its own
    // column without own values writes no code and is only summarised again.
    bool writes = source != column;
    for (std::size_t p = 0; p < pages && !writes; ++p)
        writes = !cache.Pages[p].Wide.empty() || !cache.Pages[p].Short.empty();
    // Must come before the loop below overwrites the column.
    if (writes) KeepPointsOfColumn(b, column, ch);
    for (std::size_t p = 0; p < pages; ++p) {
        PageRec& page = block->Pages[p];
        PageCache& points = cache.Pages[p];
        const std::int32_t count = std::min({points.Count, page.Data.LastSlot(), PageSamples});
        const bool own = !points.Wide.empty() || !points.Short.empty();
        if (own) {
            // A calculated value beyond the 16-bit range takes the nearest code
            // instead of wrapping around to the opposite sign.
            for (std::int32_t k = 1; k <= count; ++k)
                page.Data(column, k) = Saturate16(ChannelPoints::PageY(page, points, source, k));
        } else if (source >= 0 && source != column) {
            for (std::int32_t k = 1; k <= count; ++k) page.Data(column, k) = page.Data(source, k);
        }
        // The points are the codes now: the page is read again, not held twice.
        DropOwnValues(points);
        // The runs now follow the codes written to column, not the cache's former source.
        SummarisePage(page, points, column);
    }
    cache.Column = column;
    // Scale and Offset go with the codes, so the block reads them as the cache did.
    block->Scale[column] = cache.Scale;
    block->Offset[column] = cache.Offset;
    cache.Calculated = false;
    cache.Revision = NextCacheRevision();
}

// Blocks without a matching cache entry are not visited.
void CommitCalculatedChannel(std::int16_t ch) {
    if (!ValidChannel(ch)) return;
    const auto blocks = static_cast<std::int16_t>(std::min(Document.Blocks.size(), Document.Caches.size()));
    for (std::int16_t b = 0; b < blocks; ++b) {
        if (Document.Caches[b].Channels[ch].Calculated) CommitChannelInBlock(b, ch);
    }
}

bool ChannelHasCalculatedData(std::int16_t ch) {
    if (!ValidChannel(ch)) return false;
    const std::size_t blocks = std::min(Document.Blocks.size(), Document.Caches.size());
    for (std::size_t b = 0; b < blocks; ++b) {
        if (Document.Caches[b].Channels[ch].Calculated) return true;
    }
    return false;
}

bool HasCalculatedData() {
    for (std::int16_t ch = 0; ch < DocumentChannels; ++ch) {
        if (ChannelHasCalculatedData(ch)) return true;
    }
    return false;
}

// Lines end with CR LF. Channels are sorted and shown from 1, so ChannelOf {3, 0, 5} gives 1,4,6.
// FormatDuration is passed Samples - 1, the number of intervals between samples.
QString BlockInfoText(std::int16_t i) {
    const BlockRec* block = BlockAt(i);
    if (!block) return QString();
    const QString end = QStringLiteral("\r\n");
    const QDateTime start = DateTimeFromDate(block->Start);
    // In ascending order: a committed calculated channel is a column added last.
    std::vector<std::int16_t> numbers(block->ChannelOf.begin(), block->ChannelOf.end());
    std::sort(numbers.begin(), numbers.end());
    QStringList channels;
    for (std::int16_t channel : numbers) channels << QString::number(channel + 1);
    QString text;
    text += QStringLiteral("Block ") + QString::number(i + 1) + end;
    text += QStringLiteral("Title: \"") + block->Title + u'"' + end;
    text += QStringLiteral("ADC: \"") + block->ADCName + u'"' + end;
    text += QStringLiteral("Date: ") + ShortDateText(start.date()) + end;
    text += QStringLiteral("Time: ") + LongTimeText(start.time()) + end;
    text += QStringLiteral("Channels: ") + CompactNumberList(channels.join(u',')) + end;
    text += QStringLiteral("Rate: ") + FormatRate(block->Rate) + end;
    text += QStringLiteral("Duration: ") + FormatDuration(block->Samples - 1, i) + end;
    text += QStringLiteral("Samples: ") + QString::number(block->Samples) + end;
    text += end + QStringLiteral("Note:") + end + block->Note;
    return text;
}

// Short is used when NarrowValues accepts all count values, otherwise a 32-bit Wide copy. Both
// leave slot 0 unused, so values[k - 1] becomes slot k, and a negative count is taken as 0.
PageCache MakeCalculatedPage(const PageRec& block, int column, const std::int32_t* values, std::int32_t count) {
    PageCache page;
    count = std::max(count, 0);
    // Slot 0 (unused) and the values: 16-bit where every one fits.
    page.Short.resize(static_cast<std::size_t>(count) + 1);
    if (!NarrowValues(values, count, page.Short.data() + 1)) {
        // The partly written Short copy is discarded.
        page.Short = {};
        page.Wide.reserve(static_cast<std::size_t>(count) + 1);
        page.Wide.push_back(0);
        page.Wide.insert(page.Wide.end(), values, values + count);
    }
    page.Count = count;
    // column is read only for a page cache without own values.
    SummarisePage(block, page, column);
    return page;
}

// Checks that there is one page per block page, with matching counts, and that each non-empty one
// holds own values. On failure it returns false and leaves the cache unchanged.
bool StoreCalculatedPages(std::int16_t b, std::int16_t channel, std::vector<PageCache> pages, bool scaled,
                          float scale, float offset) {
    const BlockRec* found = BlockAt(b);
    BlockCache* blockCache = CacheAt(b);
    if (!found || !blockCache || channel < 0 || channel >= DocumentChannels) return false;
    const BlockRec& block = *found;
    if (pages.size() != block.Pages.size()) return false;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (pages[p].Count != block.Pages[p].Count || (pages[p].Short.empty() && pages[p].Wide.empty() && pages[p].Count > 0))
            return false;
    }
    ChannelCache& cache = blockCache->Channels[channel];
    if (cache.Column < 0 || cache.Samples == 0) {
        // A channel the block does not hold takes the scale of a fresh one.
        cache.Scale = 1.0f;
        cache.Offset = 0.0f;
    }
    // An explicit scale and offset override both the cache's current ones and the defaults above.
    if (scaled) {
        cache.Scale = scale;
        cache.Offset = offset;
    }
    // Column is kept, and CommitChannelInBlock later uses it as the source column.
    cache.Pages = std::move(pages);
    cache.PagesLoaded = static_cast<std::int32_t>(cache.Pages.size());
    cache.Samples = block.Samples;
    // Calculated marks the cache for CommitCalculatedChannel.
    cache.Calculated = true;
    cache.Revision = NextCacheRevision();
    return true;
}

// values holds every sample of the block in order, and starts are prefix sums of the page counts:
// with counts 100 and 50, page 1 takes values[100..149]. A length other than Samples or the
// counts' sum returns false.
bool StoreCalculatedPoints(std::int16_t b, std::int16_t channel, std::span<const std::int32_t> values,
                           bool scaled, float scale, float offset) {
    const BlockRec* block = BlockAt(b);
    const BlockCache* blockCache = CacheAt(b);
    if (!block || !blockCache || channel < 0 || channel >= DocumentChannels) return false;
    if (block->Samples != static_cast<std::int64_t>(values.size())) return false;
    const int column = blockCache->Channels[channel].Column;
    std::vector<std::size_t> starts(block->Pages.size() + 1, 0);
    for (std::size_t p = 0; p < block->Pages.size(); ++p)
        starts[p + 1] = starts[p] + static_cast<std::size_t>(std::max(block->Pages[p].Count, 0));
    if (starts.back() != values.size()) return false;
    std::vector<PageCache> pages(block->Pages.size());
    // Pages are independent: each is made as a task of its own.
    RunParallelTasks(static_cast<std::int32_t>(pages.size()), [&](std::int32_t p) {
        const auto at = static_cast<std::size_t>(p);
        pages[at] = MakeCalculatedPage(block->Pages[at], column, values.data() + starts[at], block->Pages[at].Count);
    });
    return StoreCalculatedPages(b, channel, std::move(pages), scaled, scale, offset);
}

// Swaps in the given cache, stamps it with a fresh revision and returns the one it replaced. An
// invalid block or channel changes nothing and returns an empty cache.
ChannelCache ReplaceChannelCache(std::int16_t b, std::int16_t channel, ChannelCache cache) {
    BlockCache* blockCache = CacheAt(b);
    if (!blockCache || channel < 0 || channel >= DocumentChannels) return ChannelCache{};
    ChannelCache& target = blockCache->Channels[channel];
    ChannelCache old = std::move(target);
    target = std::move(cache);
    target.Revision = NextCacheRevision();
    return old;
}
