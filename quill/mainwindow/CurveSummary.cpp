#include "CurveSummary.h"

#include <algorithm>
#include <limits>

namespace {

// Bound on the memory the columns take (about 80 MB); beyond it they start afresh.
constexpr std::size_t kMaxChunks = 16384;
// Columns ahead whose memory is asked for while one is made.
constexpr std::int64_t kAhead = 4;

}  // namespace

void CurveSummary::Clear() {
    channels_.clear();
    spare_.clear();
    channel_ = nullptr;
    chunkCount_ = 0;
}

CurveSummary::ChannelColumns& CurveSummary::Select(std::int16_t block, std::int16_t channel, std::int32_t spp) {
    ChannelColumns& ch = channels_[{block, channel}];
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
            chunk->covered.fill(0);
        }
        ++chunkCount_;
    }
    return *chunk;
}

std::int32_t CurveSummary::Covered(const ChannelColumns& ch, std::int64_t c) {
    const std::int64_t from = c * ch.spp + 1;
    if (c < 0 || from > ch.samples) return 0;
    return static_cast<std::int32_t>(std::min<std::int64_t>(ch.spp, ch.samples - from + 1));
}

bool CurveSummary::Open(std::int16_t block, std::int16_t channel, std::int32_t spp) {
    channel_ = &Select(block, channel, spp);
    return channel_->samples >= 1;
}

void CurveSummary::Prepare(std::int16_t block, const std::vector<std::int16_t>& channels, std::int32_t spp,
                           std::int64_t first, std::int64_t last) {
    channel_ = nullptr;
    std::vector<ChannelColumns*> selected;
    for (const std::int16_t channel : channels) {
        ChannelColumns& ch = Select(block, channel, spp);
        if (ch.samples >= 1 && std::find(selected.begin(), selected.end(), &ch) == selected.end()) selected.push_back(&ch);
    }
    first = std::max<std::int64_t>(first, 0);
    if (selected.empty() || first > last) return;
    const std::int32_t step = selected.front()->spp;

    std::vector<Chunk*> chunks(selected.size());
    std::vector<const ChannelPoints*> points;
    std::vector<std::pair<std::size_t, std::int32_t>> making;  // channel index, samples covered
    std::vector<std::int32_t> lo(selected.size()), hi(selected.size());
    for (std::int64_t key = first / ChunkColumns; key <= last / ChunkColumns; ++key) {
        const std::int64_t c0 = std::max(first, key * ChunkColumns);
        const std::int64_t c1 = std::min(last, key * ChunkColumns + ChunkColumns - 1);
        if (Covered(*selected.front(), c0) == 0) {
            bool any = false;
            for (const ChannelColumns* ch : selected) any = any || Covered(*ch, c0) > 0;
            if (!any) break;
        }
        // Bound on the memory the columns take: beyond it they start afresh.
        if (chunkCount_ + selected.size() > kMaxChunks) {
            for (auto& [id, columns] : channels_) columns.chunks.clear();
            spare_.clear();
            chunkCount_ = 0;
        }
        for (std::size_t i = 0; i < selected.size(); ++i)
            chunks[i] = Covered(*selected[i], c0) > 0 ? &ChunkOf(*selected[i], key) : nullptr;
        for (std::int64_t c = c0; c <= c1; ++c) {
            const auto index = static_cast<std::size_t>(c - key * ChunkColumns);
            points.clear();
            making.clear();
            for (std::size_t i = 0; i < selected.size(); ++i) {
                const std::int32_t covered = Covered(*selected[i], c);
                if (covered == 0 || chunks[i]->covered[index] == covered) continue;
                points.push_back(&*selected[i]->points);
                making.emplace_back(i, covered);
            }
            if (making.empty()) continue;
            // The summaries and codes a few columns on are asked for now:
            // the columns wait on memory, not on the arithmetic.
            if (c + kAhead <= last) {
                const std::int64_t ahead = (c + kAhead) * step + 1;
                if (ahead <= std::numeric_limits<std::int32_t>::max() - step)
                    for (std::size_t m = 0; m < points.size(); ++m)
                        points[m]->Prefetch(static_cast<std::int32_t>(ahead), static_cast<std::int32_t>(ahead + step - 1), m == 0);
            }
            const auto from = static_cast<std::int32_t>(c * step + 1);
            ChannelPoints::Ranges(points.data(), points.size(), from, from + step - 1, lo.data(), hi.data());
            for (std::size_t m = 0; m < making.size(); ++m) {
                const auto [i, covered] = making[m];
                ColumnEnvelope& column = chunks[i]->columns[index];
                column.Low = lo[m];
                column.High = hi[m];
                column.First = points[m]->Y(from);
                column.Last = points[m]->Y(from + covered - 1);
                chunks[i]->covered[index] = covered;
            }
        }
    }
}

const ColumnEnvelope& CurveSummary::Column(std::int64_t c) {
    ChannelColumns& ch = *channel_;
    const std::int64_t key = c / ChunkColumns;
    if (!ch.chunks.count(key) && chunkCount_ >= kMaxChunks) {
        for (auto& [id, columns] : channels_) columns.chunks.clear();
        spare_.clear();
        chunkCount_ = 0;
    }
    Chunk& chunk = ChunkOf(ch, key);
    const auto index = static_cast<std::size_t>(c % ChunkColumns);
    const std::int32_t covered = Covered(ch, c);
    ColumnEnvelope& column = chunk.columns[index];
    if (chunk.covered[index] != covered) {
        const auto a = static_cast<std::int32_t>(c * ch.spp + 1);
        const std::int32_t b = a + covered - 1;
        ch.points->Range(a, b, column.Low, column.High);
        column.First = ch.points->Y(a);
        column.Last = ch.points->Y(b);
        chunk.covered[index] = covered;
    }
    return column;
}
