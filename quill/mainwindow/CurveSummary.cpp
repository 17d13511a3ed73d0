/*
 * Caches an envelope of each pixel column of a channel's points (low, high, first and last code)
 * at a given scale. The columns are stored in chunks of ChunkColumns per block and channel.
 * Prepare selects the channels, finds or makes every chunk it needs up front, then fills columns
 * in tasks, either on the calling thread or in parallel. Read returns a Reader that takes columns
 * from the chunks while they match the channel's cache, revision and scale, and works out any
 * others from the points. Chunks freed by a changed channel are kept for reuse, and all are
 * dropped once their count would pass kMaxChunks.
 */
#include "CurveSummary.h"

#include "ParallelTasks.h"

#include <algorithm>
#include <limits>

namespace {

// Bound on the memory the columns take (about 80 MB); beyond it they start afresh.
constexpr std::size_t kMaxChunks = 16384;
// Columns ahead whose memory is asked for while one is made.
constexpr std::int64_t kAhead = 4;
// Columns one task makes: a few dozen tasks for a full window, so that the
// cores share them out evenly; a multiple that divides a chunk.
constexpr std::int64_t kTaskColumns = 64;
// A task's columns therefore never cross two chunks, which lets MakeColumns take one chunk pointer
// per channel.
static_assert(CurveSummary::ChunkColumns % kTaskColumns == 0);
// Fewer columns than this are made on the calling thread alone.
constexpr std::int64_t kParallelColumns = 256;

}  // namespace

void CurveSummary::Clear() {
    channels_.clear();
    spare_.clear();
    chunkCount_ = 0;
}

void CurveSummary::DropAll() {
    // Unlike Clear, keeps each channel's record (points, cache, revision, scale) and drops only
    // the columns. The spares go too, so their memory is freed.
    for (auto& [id, columns] : channels_) columns.chunks.clear();
    spare_.clear();
    chunkCount_ = 0;
}

CurveSummary::ChannelColumns& CurveSummary::Select(std::int16_t block, std::int16_t channel, std::int32_t spp) {
    ChannelColumns& ch = channels_[{block, channel}];
    // Re-made on each call, so Samples and Revision below are read fresh.
    ch.points.emplace(block, channel);
    const ChannelCache* cache = block >= 0 && block < static_cast<int>(Document.Caches.size()) && channel >= 0 &&
                                        channel < DocumentChannels
                                    ? &Document.Caches[block].Channels[channel]
                                    : nullptr;
    const std::int32_t samples = ch.points->Samples();
    spp = std::max(spp, 1);
    // Columns made so far stay while the points only grew.
    const bool grew = ch.cache == cache && ch.revision == ch.points->Revision() && ch.spp == spp && samples >= ch.samples;
    if (!grew) {
        // Chunks go to the spare list instead of being freed. The min keeps chunkCount_ from
        // wrapping below zero.
        chunkCount_ -= std::min(chunkCount_, ch.chunks.size());
        for (auto& [key, chunk] : ch.chunks) spare_.push_back(std::move(chunk));
        ch.chunks.clear();
    }
    ch.cache = cache;
    ch.revision = ch.points->Revision();
    ch.samples = samples;
    ch.spp = spp;
    return ch;
}

CurveSummary::Chunk& CurveSummary::ChunkOf(ChannelColumns& ch, std::int64_t key) {
    std::unique_ptr<Chunk>& chunk = ch.chunks[key];
    if (!chunk) {
        if (spare_.empty()) {
            chunk = std::make_unique<Chunk>();
        } else {
            chunk = std::move(spare_.back());
            spare_.pop_back();
            // A reused chunk's covered counts are zeroed, so its old columns read as not made.
            // Their envelopes are overwritten when filled.
            chunk->covered.fill(0);
        }
        ++chunkCount_;
    }
    return *chunk;
}

std::int32_t CurveSummary::Covered(const ChannelColumns& ch, std::int64_t c) {
    // Returns the samples column c spans, or 0 before column 0 or past the end. With spp 4 and 10
    // samples, columns 0..2 give 4, 4 and 2, and column 3 gives 0.
    const std::int64_t from = c * ch.spp + 1;
    if (c < 0 || from > ch.samples) return 0;
    return static_cast<std::int32_t>(std::min<std::int64_t>(ch.spp, ch.samples - from + 1));
}

void CurveSummary::Prepare(std::int16_t block, const std::vector<std::int16_t>& channels, std::int32_t spp,
                           std::int64_t first, std::int64_t last) {
    std::vector<ChannelColumns*> selected;
    for (const std::int16_t channel : channels) {
        ChannelColumns& ch = Select(block, channel, spp);
        // Channels without points are left out, and a channel named twice is made only once.
        if (ch.samples >= 1 && std::find(selected.begin(), selected.end(), &ch) == selected.end()) selected.push_back(&ch);
    }
    first = std::max<std::int64_t>(first, 0);
    if (selected.empty() || first > last) return;
    // Columns past every channel's points are not made.
    std::int32_t longest = 0;
    for (const ChannelColumns* ch : selected) longest = std::max(longest, ch->samples);
    // All selected channels share one spp. last is cut at the longest channel's final column: 10
    // samples at spp 4 give column (10 - 1) / 4 = 2.
    last = std::min(last, (static_cast<std::int64_t>(longest) - 1) / selected.front()->spp);
    if (first > last) return;

    // The chunks the columns go into are all found or made here, so that
    // the tasks below only fill them.
    const std::int64_t key0 = first / ChunkColumns;
    const auto keys = static_cast<std::size_t>(last / ChunkColumns - key0 + 1);
    // Everything is dropped before the chunks are made, so those made just below are counted
    // afresh.
    if (chunkCount_ + keys * selected.size() > kMaxChunks) DropAll();
    // Laid out key by key, with one slot per selected channel. A slot stays null where that
    // channel's points end before the chunk's first column, and MakeColumns never reads such a
    // slot.
    std::vector<Chunk*> chunks(keys * selected.size());
    for (std::size_t k = 0; k < keys; ++k) {
        // The first chunk may start before first, so its first column is taken from first.
        const std::int64_t c0 = std::max(first, (key0 + static_cast<std::int64_t>(k)) * ChunkColumns);
        for (std::size_t i = 0; i < selected.size(); ++i)
            if (Covered(*selected[i], c0) > 0)
                chunks[k * selected.size() + i] = &ChunkOf(*selected[i], key0 + static_cast<std::int64_t>(k));
    }

    // Stretches of columns within one chunk each.
    const std::int64_t task0 = first / kTaskColumns;
    const auto tasks = static_cast<std::int32_t>(last / kTaskColumns - task0 + 1);
    const auto make = [&](std::int32_t t, const std::vector<const ChannelPoints*>& points) {
        // Each task covers kTaskColumns-aligned columns clipped to first..last. first 100 and last
        // 300 give tasks 100..127, 128..191, 192..255 and 256..300.
        const std::int64_t c0 = std::max(first, (task0 + t) * kTaskColumns);
        const std::int64_t c1 = std::min(last, (task0 + t + 1) * kTaskColumns - 1);
        const std::int64_t key = c0 / ChunkColumns;
        MakeColumns(selected, points, chunks.data() + static_cast<std::size_t>(key - key0) * selected.size(), key, c0, c1,
                    last);
    };
    std::vector<const ChannelPoints*> points;
    for (const ChannelColumns* ch : selected) points.push_back(&*ch->points);
    // A few columns (a recording's strip) are made at once on this thread:
    // waking others would cost more.
    if (last - first + 1 < kParallelColumns) {
        for (std::int32_t t = 0; t < tasks; ++t) make(t, points);
        return;
    }
    // Tasks only fill separate columns of chunks made above, so no chunk map changes while they
    // run.
    RunParallelTasks(tasks, [&](std::int32_t t) { make(t, points); });
}

void CurveSummary::MakeColumns(const std::vector<ChannelColumns*>& selected, const std::vector<const ChannelPoints*>& all,
                               Chunk* const* chunks, std::int64_t key, std::int64_t c0, std::int64_t c1, std::int64_t last) {
    const std::int32_t step = selected.front()->spp;
    std::vector<const ChannelPoints*> points;
    std::vector<std::pair<std::size_t, std::int32_t>> making;  // channel index, samples covered
    std::vector<std::int32_t> lo(selected.size()), hi(selected.size()), firsts(selected.size()), lasts(selected.size());
    for (std::int64_t c = c0; c <= c1; ++c) {
        const auto index = static_cast<std::size_t>(c - key * ChunkColumns);
        points.clear();
        making.clear();
        for (std::size_t i = 0; i < selected.size(); ++i) {
            const std::int32_t covered = Covered(*selected[i], c);
            // A column already made for the same sample count is skipped. A different count, as
            // when the points grew, makes it again.
            if (covered == 0 || chunks[i]->covered[index] == covered) continue;
            points.push_back(all[i]);
            making.emplace_back(i, covered);
        }
        if (making.empty()) continue;
        // The summaries and codes a few columns on are asked for now:
        // the columns wait on memory, not on the arithmetic.
        if (c + kAhead <= last) {
            // Asks for the samples of column c + kAhead. The bound keeps ahead + step - 1 within
            // 32 bits.
            const std::int64_t ahead = (c + kAhead) * step + 1;
            if (ahead <= std::numeric_limits<std::int32_t>::max() - step)
                for (std::size_t m = 0; m < points.size(); ++m)
                    points[m]->Prefetch(static_cast<std::int32_t>(ahead), static_cast<std::int32_t>(ahead + step - 1), m == 0);
        }
        const auto from = static_cast<std::int32_t>(c * step + 1);
        // A channel's last point of the column is where its points end, if sooner.
        ChannelPoints::Ranges(points.data(), points.size(), from, from + step - 1, lo.data(), hi.data(), firsts.data(),
                              lasts.data());
        for (std::size_t m = 0; m < making.size(); ++m) {
            const auto [i, covered] = making[m];
            ColumnEnvelope& column = chunks[i]->columns[index];
            column.Low = lo[m];
            column.High = hi[m];
            column.First = firsts[m];
            column.Last = lasts[m];
            // covered is written after the envelope and marks the column as made for that many
            // samples.
            chunks[i]->covered[index] = covered;
        }
    }
}

// Single-column path used by Reader. spp 4, column 2 and covered 2 give the envelope of samples
// 9..10.
ColumnEnvelope CurveSummary::MakeColumn(const ChannelPoints& points, std::int32_t spp, std::int64_t c, std::int32_t covered) {
    ColumnEnvelope column;
    if (covered <= 0) return column;
    const auto a = static_cast<std::int32_t>(c * spp + 1);
    const std::int32_t b = a + covered - 1;
    points.Range(a, b, column.Low, column.High);
    column.First = points.Y(a);
    column.Last = points.Y(b);
    return column;
}

CurveSummary::Reader CurveSummary::Read(std::int16_t block, std::int16_t channel, std::int32_t spp) const {
    Reader reader;
    reader.block_ = block;
    reader.number_ = channel;
    reader.spp_ = std::max(spp, 1);
    const ChannelCache* cache = block >= 0 && block < static_cast<int>(Document.Caches.size()) && channel >= 0 &&
                                        channel < DocumentChannels
                                    ? &Document.Caches[block].Channels[channel]
                                    : nullptr;
    const auto found = channels_.find({block, channel});
    // The cached columns are used only if the record belongs to the same ChannelCache object at
    // the same revision and scale. Otherwise the reader works from its own points.
    if (found != channels_.end() && cache && found->second.cache == cache && found->second.revision == cache->Revision &&
        found->second.spp == reader.spp_) {
        reader.channel_ = &found->second;
        // samples_ is the count the columns were made for, which may be less than the channel now
        // holds.
        reader.samples_ = found->second.samples;
    } else {
        reader.points_.emplace(block, channel);
        reader.samples_ = reader.points_->Samples();
    }
    return reader;
}

ColumnEnvelope CurveSummary::Reader::Column(std::int64_t c) {
    const std::int64_t from = c * spp_ + 1;
    if (c < 0 || from > samples_) return {};
    const auto covered = static_cast<std::int32_t>(std::min<std::int64_t>(spp_, samples_ - from + 1));
    if (channel_) {
        const std::int64_t key = c / ChunkColumns;
        // The chunk is looked up once per key, so reading columns left to right finds each chunk
        // once.
        if (key != key_) {
            const auto found = channel_->chunks.find(key);
            chunk_ = found != channel_->chunks.end() ? found->second.get() : nullptr;
            key_ = key;
        }
        const auto index = static_cast<std::size_t>(c % ChunkColumns);
        // A stored column serves only when it was made for the same sample count. Otherwise, or
        // when no chunk exists, the column is computed now.
        if (chunk_ && chunk_->covered[index] == covered) return chunk_->columns[index];
    }
    // The points are made on the first miss only.
    if (!points_) points_.emplace(block_, number_);
    return MakeColumn(*points_, spp_, c, covered);
}
