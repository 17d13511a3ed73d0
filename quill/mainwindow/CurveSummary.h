// The graphs' pixel columns: for each channel drawn, the extremes and end
// samples of its columns at the current time scale, made from the block
// store's min/max summaries, so a repaint costs in proportion to the columns
// drawn whatever the number of samples behind them. Columns made stay while
// the channel's revision does and its points only grow (a recording).
//
// Prepare makes the columns a repaint needs, shared out over the cores; then
// any number of threads may read them at once, each through a Reader of its
// own, while nobody prepares.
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
    struct Chunk;
    struct ChannelColumns;

public:
    // Forgets every column made.
    void Clear();

    // Makes the columns first..last of channels of a block of Document at
    // spp samples per column that are not made yet (those past a channel's
    // points are skipped): all channels column by column, so that channels
    // of one block share their passes over its codes.
    void Prepare(std::int16_t block, const std::vector<std::int16_t>& channels, std::int32_t spp, std::int64_t first,
                 std::int64_t last);

    // The columns of one channel of a block, as the last Prepare left them;
    // one per thread. A column Prepare did not make is made on the spot, not
    // kept.
    class Reader {
    public:
        // Points of the channel; 0 when it holds none.
        std::int32_t Samples() const { return samples_; }
        // Column c (0-based from the block's start): samples c x spp + 1 ..
        // min((c + 1) x spp, Samples). Requires c x spp < Samples.
        ColumnEnvelope Column(std::int64_t c);

    private:
        friend class CurveSummary;
        const ChannelColumns* channel_ = nullptr;
        std::int16_t block_ = -1;
        std::int16_t number_ = -1;
        std::int32_t samples_ = 0;
        std::int32_t spp_ = 1;
        std::int64_t key_ = -1;  // the chunk last read
        const Chunk* chunk_ = nullptr;
        std::optional<ChannelPoints> points_;
    };
    // Reads channel of block at spp samples per column.
    Reader Read(std::int16_t block, std::int16_t channel, std::int32_t spp) const;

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
    // Makes columns c0..c1 of the chunks given (nullptr: not drawn) of the
    // selected channels, reading through points.
    static void MakeColumns(const std::vector<ChannelColumns*>& selected, const std::vector<const ChannelPoints*>& points,
                            Chunk* const* chunks, std::int64_t key, std::int64_t c0, std::int64_t c1, std::int64_t last);
    // Column c of ch from its points, not kept.
    static ColumnEnvelope MakeColumn(const ChannelPoints& points, std::int32_t spp, std::int64_t c, std::int32_t covered);
    // Drops every column made (the bound on their memory).
    void DropAll();

    // Chunks of columns dropped by a change of scale or points, kept for the
    // columns made next: no fresh zeroed memory on every time-scale step.
    std::vector<std::unique_ptr<Chunk>> spare_;
    std::map<std::pair<std::int16_t, std::int16_t>, ChannelColumns> channels_;
    std::size_t chunkCount_ = 0;
};
