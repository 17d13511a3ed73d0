#include "CurveSummary.h"

#include <algorithm>

namespace {

// Bound on the memory the columns take (about 80 MB); beyond it they start afresh.
constexpr std::size_t kMaxChunks = 16384;

}  // namespace

void CurveSummary::Clear() {
    channels_.clear();
    channel_ = nullptr;
    points_.reset();
    chunkCount_ = 0;
}

bool CurveSummary::Open(std::int16_t block, std::int16_t channel, std::int32_t spp) {
    points_.emplace(block, channel);
    ChannelColumns& ch = channels_[{block, channel}];
    channel_ = &ch;
    const ChannelCache* cache = block >= 0 && block < static_cast<int>(Document.Caches.size()) && channel >= 0 &&
                                        channel < DocumentChannels
                                    ? &Document.Caches[block].Channels[channel]
                                    : nullptr;
    const std::int32_t samples = points_->Samples();
    // Columns made so far stay while the points only grew.
    const bool grew = ch.cache == cache && ch.revision == points_->Revision() && ch.spp == spp && samples >= ch.samples;
    if (!grew) {
        chunkCount_ -= std::min(chunkCount_, ch.chunks.size());
        ch.chunks.clear();
    }
    ch.cache = cache;
    ch.revision = points_->Revision();
    ch.samples = samples;
    ch.spp = std::max(spp, 1);
    return samples >= 1;
}

const ColumnEnvelope& CurveSummary::Column(std::int64_t c) {
    ChannelColumns& ch = *channel_;
    const std::int64_t key = c / ChunkColumns;
    std::unique_ptr<Chunk>& chunk = ch.chunks[key];
    if (!chunk) {
        if (chunkCount_ >= kMaxChunks) {
            // Start afresh, keeping only this channel's chunk being made.
            for (auto& [id, columns] : channels_) columns.chunks.clear();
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
        points_->Range(a, b, column.Low, column.High);
        column.First = points_->Y(a);
        column.Last = points_->Y(b);
        chunk->covered[index] = covered;
    }
    return column;
}
