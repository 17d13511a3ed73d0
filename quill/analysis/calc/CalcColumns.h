// The codes of blocks' recorded channels laid out channel by channel, kept
// by the calculator while it runs a list of formulas. A block's frames
// interleave all of its channels, so reading one channel is a pass over all
// of them; one pass that copies every channel the list reads serves the
// later formulas at the cost of reading just their own codes.
#pragma once

#include "Document.h"
#include "PageData.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class CalcColumns {
public:
    // At most this many bytes of copies are kept; blocks beyond it are read
    // from their frames as without copies.
    static constexpr std::size_t Budget = std::size_t{128} << 20;

    // Which channels to copy; none (the default) keeps nothing.
    void Keep(std::bitset<DocumentChannels> channels);
    // Forgets every copy.
    void Clear();

    // Codes of points 1..Samples of the channel (element 0 unused), copying
    // the block's kept channels first if they are not yet; nullptr when the
    // channel is not kept, is not read from the block's frames, or has
    // changed since it was copied.
    const std::int16_t* Codes(std::int16_t block, std::int16_t channel);

private:
    struct Column {
        std::uint64_t Revision = 0;
        std::vector<std::int16_t, UninitialisedAllocator<std::int16_t>> Codes;
    };
    struct BlockColumns {
        const BlockRec* Block = nullptr;
        std::int32_t Samples = 0;
        std::vector<std::int16_t> Channels;
        std::vector<Column> Columns;
    };
    bool Copy(std::int16_t block, BlockColumns& copy);

    std::bitset<DocumentChannels> keep_;
    std::map<std::int16_t, BlockColumns> blocks_;
    std::size_t bytes_ = 0;
};
