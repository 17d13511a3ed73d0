#include "BlockStore.h"

#include "DocumentFormats.h"
#include "Formats.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

BlockRec* BlockAt(std::int16_t b) {
    if (b < 0 || b >= static_cast<int>(Document.Blocks.size())) return nullptr;
    return &Document.Blocks[b];
}

BlockCache* CacheAt(std::int16_t b) {
    if (b < 0 || b >= static_cast<int>(Document.Caches.size())) return nullptr;
    return &Document.Caches[b];
}

bool ValidChannel(std::int16_t ch) { return ch >= 0 && ch < DocumentChannels; }

// Points of an empty page cache: point i = (i - 1, 0), x already the sample position.
const std::vector<QPoint>& PagePointsTemplate() {
    static const std::vector<QPoint> points = [] {
        std::vector<QPoint> p(PageSamples + 1);
        for (int i = 0; i <= PageSamples; ++i) p[i] = QPoint(i - 1, 0);
        return p;
    }();
    return points;
}

bool PageIndexFits(const BlockRec& block) {
    const std::size_t n = block.Pages.size();
    if (block.PageStarts.size() != n || static_cast<std::size_t>(block.PageCount) != n) return false;
    if (n == 0) return true;
    return block.PageStarts[0] == 0 && block.PageStarts[n - 1] + block.Pages[n - 1].Count == block.Samples;
}

void RebuildPageIndex(BlockRec& block) {
    block.PageStarts.resize(block.Pages.size());
    std::int32_t sum = 0;
    for (std::size_t p = 0; p < block.Pages.size(); ++p) {
        block.PageStarts[p] = sum;
        sum += block.Pages[p].Count;
    }
}

const std::vector<std::int32_t>& PageStarts(BlockRec& block) {
    if (!PageIndexFits(block)) RebuildPageIndex(block);
    return block.PageStarts;
}

std::int32_t SumOfCounts(const BlockRec& block) {
    std::int64_t sum = 0;
    for (const PageRec& page : block.Pages) sum += page.Count;
    return static_cast<std::int32_t>(sum);
}

std::int16_t Saturate16(int value) {
    return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

// Point 0 joins a page cache to the one before (page 0: to its own first point).
void JoinPoint(ChannelCache& cache, int p) {
    PageCache& page = cache.Pages[p];
    if (p == 0) {
        page.Points[0] = QPoint(0, page.Points[1].y());
    } else {
        const PageCache& before = cache.Pages[p - 1];
        page.Points[0] = QPoint(-1, before.Points[before.Count].y());
    }
}

void ClearChannelCache(ChannelCache& cache) {
    cache.Column = -1;
    cache.PagesLoaded = 0;
    cache.Pages.clear();
    cache.Calculated = false;
    cache.Samples = 0;
}

}  // namespace

void AddBlockPage() {
    if (Document.Blocks.empty()) return;
    const auto b = static_cast<std::int16_t>(Document.Blocks.size() - 1);
    BlockRec& block = Document.Blocks[b];
    const bool indexFits = PageIndexFits(block);
    PageRec page;
    if (!block.Pages.empty()) {
        page = block.Pages.back();
    } else {
        page.Data.Reset(block.Columns, PageSamples);
        for (int c = 0; c < block.Columns; ++c) page.Data(c, 0) = block.ChannelOf[c];
    }
    // A page may have been cut to its filled slots; the new one must hold a full page.
    if (page.Data.LastSlot() < PageSamples) page.Data.ResizeSlots(PageSamples);
    page.Count = 0;
    if (indexFits) {
        block.PageStarts.push_back(block.Pages.empty() ? 0 : block.PageStarts.back() + block.Pages.back().Count);
    }
    block.Pages.push_back(std::move(page));
    block.PageCount = static_cast<std::int32_t>(block.Pages.size());

    BlockCache* cache = CacheAt(b);
    if (!cache) return;
    for (ChannelCache& channel : cache->Channels) {
        if (channel.PagesLoaded <= 0 || channel.Pages.empty()) continue;
        PageCache copy = channel.Pages.back();
        copy.Count = 0;
        channel.Pages.push_back(std::move(copy));
        channel.PagesLoaded = static_cast<std::int32_t>(channel.Pages.size());
        JoinPoint(channel, channel.PagesLoaded - 1);
    }
}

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

std::int32_t IndexInPage(std::int16_t b, std::int32_t p, std::int32_t s) {
    BlockRec* block = BlockAt(b);
    if (!block || p < 0 || p >= block->PageCount || p >= static_cast<std::int32_t>(block->Pages.size())) return 0;
    const std::int64_t r = static_cast<std::int64_t>(s) - PageStarts(*block)[p];
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(r, 1), block->Pages[p].Count));
}

void ReloadChannelCache(std::int16_t b, std::int16_t ch, bool& full) {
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
        if (cache.Column < 0) return;
        cache.Scale = block->Scale[cache.Column];
        cache.Offset = block->Offset[cache.Column];
        cache.Samples = 0;
        // A full load keeps exactly one page cache per page.
        if (static_cast<std::int32_t>(cache.Pages.size()) > pageCount) cache.Pages.resize(pageCount);
        cache.PagesLoaded = static_cast<std::int32_t>(cache.Pages.size());
    }
    if (cache.Column < 0 || cache.Column >= block->Columns) return;
    const auto loaded = static_cast<std::int32_t>(cache.Pages.size());
    if (loaded < pageCount) cache.Pages.resize(pageCount);
    cache.PagesLoaded = static_cast<std::int32_t>(cache.Pages.size());
    const std::vector<QPoint>& fresh = PagePointsTemplate();
    for (PageCache& page : cache.Pages) {
        if (page.Points.size() != fresh.size()) {
            page.Points = fresh;
            page.Count = 0;
        }
    }

    // An incremental load of points nobody changed starts at the first page
    // whose cache is behind its page (or is new): a tick costs the new
    // samples only, not the block size.
    std::int32_t first = 0;
    if (!full && !cache.Calculated) {
        const std::int32_t last = std::min(loaded, pageCount);
        while (first < last && cache.Pages[first].Count == block->Pages[first].Count) ++first;
    }
    const int column = cache.Column;
    for (std::int32_t p = first; p < pageCount; ++p) {
        const PageRec& page = block->Pages[p];
        PageCache& points = cache.Pages[p];
        if (full) points.Count = 0;
        const std::int32_t count = std::min({page.Count, page.Data.LastSlot(), PageSamples});
        for (std::int32_t k = points.Count + 1; k <= count; ++k) points.Points[k].setY(page.Data(column, k));
        points.Count = count;
        JoinPoint(cache, p);
    }
    cache.Samples = block->Samples;
    cache.Calculated = false;
}

void ReloadBlockCaches(std::int16_t b) {
    BlockRec* block = BlockAt(b);
    BlockCache* cache = CacheAt(b);
    if (!block || !cache) return;
    for (std::int16_t ch = 0; ch < DocumentChannels; ++ch) {
        const bool held = std::find(block->ChannelOf.begin(), block->ChannelOf.end(), ch) != block->ChannelOf.end();
        if (held) {
            bool full = true;
            ReloadChannelCache(b, ch, full);
        } else {
            ClearChannelCache(cache->Channels[ch]);
        }
    }
    cache->Samples = block->Samples;
    cache->Rate = block->Rate;
}

void InsertBlockSlot(std::int16_t i) {
    BlockRec* block = BlockAt(i);
    if (!block || Document.Blocks.size() >= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) return;
    BlockRec copy = *block;
    const std::int32_t samples = copy.Samples;
    Document.Blocks.insert(Document.Blocks.begin() + i + 1, std::move(copy));
    if (i < static_cast<int>(Document.Caches.size())) {
        BlockCache cacheCopy = Document.Caches[i];
        Document.Caches.insert(Document.Caches.begin() + i + 1, std::move(cacheCopy));
    }
    Document.Header.BlockCount = static_cast<std::int16_t>(Document.Blocks.size());
    Document.Header.TotalSamples += samples;
}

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
        if (channel.PagesLoaded <= 0 || p >= static_cast<std::int32_t>(channel.Pages.size())) continue;
        channel.Pages[p].Count = k;
        if (channel.Pages.size() > static_cast<std::size_t>(p) + 1) channel.Pages.resize(p + 1);
        channel.PagesLoaded = static_cast<std::int32_t>(channel.Pages.size());
        channel.Samples = block->Samples;
    }
    cache->Samples = block->Samples;
}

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
    RebuildPageIndex(*block);
    // The block now begins with sample s; its start time moves with it, exactly.
    if (block->Rate > 0) block->Start += (static_cast<double>(s) - 1) / block->Rate / 86400.0;

    BlockCache* cache = CacheAt(b);
    if (!cache) return;
    for (ChannelCache& channel : cache->Channels) {
        if (channel.PagesLoaded <= 0 || p >= static_cast<std::int32_t>(channel.Pages.size())) continue;
        PageCache& points = channel.Pages[p];
        const std::int32_t kept = std::max(points.Count - k + 1, 0);
        for (std::int32_t j = 1; j <= kept; ++j) points.Points[j].setY(points.Points[j + k - 1].y());
        points.Count = kept;
        if (p > 0) {
            channel.Pages.erase(channel.Pages.begin(), channel.Pages.begin() + p);
            if (channel.Pages.size() > static_cast<std::size_t>(m)) channel.Pages.resize(m);
        }
        channel.PagesLoaded = static_cast<std::int32_t>(channel.Pages.size());
        channel.Samples = block->Samples;
        JoinPoint(channel, 0);
    }
    cache->Samples = block->Samples;
}

bool RepackBlockPages(BlockRec& block) {
    if (block.PageCount < 0 || static_cast<std::size_t>(block.PageCount) != block.Pages.size()) return false;
    std::int64_t sum = 0;
    for (const PageRec& page : block.Pages) {
        if (page.Count < 0 || page.Count > PageSamples || page.Data.Columns() != block.Columns ||
            page.Data.LastSlot() < page.Count)
            return false;
        sum += page.Count;
    }
    if (sum != block.Samples) return false;
    if (block.PageCount < 1 || block.Samples < 3) return true;

    // Stream every frame, in order, to the write position (page d, fill).
    // The write position never passes the read position, so frames move
    // down within the page list and a page is read before it is overwritten.
    const std::size_t frameBytes = sizeof(std::int16_t) * block.Columns;
    if (block.Pages[0].Data.LastSlot() < PageSamples) block.Pages[0].Data.ResizeSlots(PageSamples);
    std::int32_t d = 0;
    std::int32_t fill = block.Pages[0].Count;
    for (std::int32_t src = 1; src < block.PageCount; ++src) {
        PageRec& from = block.Pages[src];
        if (from.Data.LastSlot() < PageSamples) from.Data.ResizeSlots(PageSamples);
        std::int32_t position = 1;
        std::int32_t left = from.Count;
        while (left > 0) {
            if (fill == PageSamples) {
                ++d;
                fill = 0;
            }
            const std::int32_t n = std::min(PageSamples - fill, left);
            std::memmove(block.Pages[d].Data.Frame(fill + 1), from.Data.Frame(position), frameBytes * n);
            fill += n;
            position += n;
            left -= n;
        }
    }
    for (std::int32_t q = 0; q < d; ++q) block.Pages[q].Count = PageSamples;
    block.Pages[d].Count = fill;
    block.Pages.resize(d + 1);
    block.PageCount = d + 1;
    RebuildPageIndex(block);
    return SumOfCounts(block) == block.Samples;
}

std::int16_t AddBlockColumn(std::int16_t b, std::int16_t ch) {
    BlockRec* block = BlockAt(b);
    if (!block || block->Columns >= std::numeric_limits<std::int16_t>::max()) return -1;
    const int n = block->Columns;
    block->ChannelOf.resize(n + 1, 0);
    block->Scale.resize(n + 1, 0.0f);
    block->Offset.resize(n + 1, 0.0f);
    for (PageRec& page : block->Pages) {
        PageData data(n + 1, page.Count);
        const int lastSlot = std::min(page.Count, page.Data.LastSlot());
        for (int slot = 0; slot <= lastSlot; ++slot) {
            std::memcpy(data.Frame(slot), page.Data.Frame(slot), sizeof(std::int16_t) * n);
        }
        data(n, 0) = ch;
        page.Data = std::move(data);
    }
    block->ChannelOf[n] = ch;
    block->Columns = static_cast<std::int16_t>(n + 1);
    return static_cast<std::int16_t>(n);
}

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
    cache.Column = column;
    const std::size_t pages = std::min<std::size_t>(cache.Pages.size(), block->Pages.size());
    for (std::size_t p = 0; p < pages; ++p) {
        PageRec& page = block->Pages[p];
        const PageCache& points = cache.Pages[p];
        const std::int32_t count = std::min({points.Count, page.Data.LastSlot(), PageSamples});
        // A calculated value beyond the 16-bit range takes the nearest code
        // instead of wrapping around to the opposite sign.
        for (std::int32_t k = 1; k <= count; ++k) page.Data(column, k) = Saturate16(points.Points[k].y());
    }
    block->Scale[column] = cache.Scale;
    block->Offset[column] = cache.Offset;
    cache.Calculated = false;
}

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

QString BlockInfoText(std::int16_t i) {
    const BlockRec* block = BlockAt(i);
    if (!block) return QString();
    const QString end = QStringLiteral("\r\n");
    const QDateTime start = DateTimeFromDate(block->Start);
    QStringList channels;
    for (std::int16_t channel : block->ChannelOf) channels << QString::number(channel + 1);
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
