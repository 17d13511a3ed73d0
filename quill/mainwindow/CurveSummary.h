// The graphs' pixel columns: for each channel drawn, the extremes and end
// samples of its columns at the current time scale, made from the block
// store's min/max summaries, so a repaint costs in proportion to the columns
// drawn whatever the number of samples behind them. Columns made stay while
// the channel's revision does and its points only grow (a recording).
#pragma once

#include "ChannelPoints.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

// One pixel column of a channel: its samples' extremes, first and last codes.
struct ColumnEnvelope {
    std::int32_t Low = 0;
    std::int32_t High = 0;
    std::int32_t First = 0;
    std::int32_t Last = 0;
};

class CurveSummary {
public:
    // Forgets every column made.
    void Clear();

    // Makes the columns first..last of channels of a block of Document at
    // spp samples per column that are not made yet (those past a channel's
    // points are skipped): all channels column by column, so that channels
    // of one block share their passes over its codes.
    void Prepare(std::int16_t block, const std::vector<std::int16_t>& channels, std::int32_t spp, std::int64_t first,
                 std::int64_t last);

    // Prepares the columns of a channel of a block of Document at spp
    // samples per column; false when it holds no point. Valid until the next
    // call of Open or Prepare.
    bool Open(std::int16_t block, std::int16_t channel, std::int32_t spp);
    // Points of the opened channel.
    std::int32_t Samples() const { return channel_ ? channel_->samples : 0; }
    // Column c (0-based from the block's start): samples c x spp + 1 ..
    // min((c + 1) x spp, Samples). Requires c x spp < Samples.
    const ColumnEnvelope& Column(std::int64_t c);

    static constexpr std::int32_t ChunkColumns = 256;

private:
    struct Chunk {
        std::array<ColumnEnvelope, ChunkColumns> columns;
        std::array<std::int32_t, ChunkColumns> covered{};  // samples each column was made of; 0 none
    };
    struct ChannelColumns {
        const ChannelCache* cache = nullptr;
        std::uint64_t revision = 0;
        std::int32_t samples = 0;
        std::int32_t spp = 0;
        std::unordered_map<std::int64_t, std::unique_ptr<Chunk>> chunks;
        std::optional<ChannelPoints> points;
    };

    // The columns of a channel at spp, its points read anew; those made
    // before stay while the points only grew.
    ChannelColumns& Select(std::int16_t block, std::int16_t channel, std::int32_t spp);
    // The chunk holding columns key x ChunkColumns.., made when missing.
    Chunk& ChunkOf(ChannelColumns& ch, std::int64_t key);
    // Samples column c of ch holds; 0 when it lies outside the points.
    static std::int32_t Covered(const ChannelColumns& ch, std::int64_t c);

    // Chunks of columns dropped by a change of scale or points, kept for the
    // columns made next: no fresh zeroed memory on every time-scale step.
    std::vector<std::unique_ptr<Chunk>> spare_;
    std::map<std::pair<std::int16_t, std::int16_t>, ChannelColumns> channels_;
    ChannelColumns* channel_ = nullptr;
    std::size_t chunkCount_ = 0;
};
