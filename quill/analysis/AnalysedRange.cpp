/*
 * Picks the block and sample span an analysis window measures, taken from the global Document and
 * Selection.
 */
#include "AnalysedRange.h"

#include "Document.h"

#include <algorithm>

bool FindAnalysedRange(AnalysedRange& range) {
    // Only blocks that have both a record and a cache count, so a later index into either stays in
    // range.
    const auto blocks = static_cast<std::int16_t>(std::min(Document.Blocks.size(), Document.Caches.size()));
    if (blocks < 1) return false;
    if (Selection.Present && Selection.Block >= 0 && Selection.Block < blocks) {
        range = {Selection.Block, std::min(Selection.SampleA, Selection.SampleB),
                 std::max(Selection.SampleA, Selection.SampleB), false};
    } else {
        // With no usable selection, the current block is clamped into range and measured from
        // sample 1 to its last.
        const auto block = std::clamp<std::int16_t>(Document.Header.CurBlock, 0, static_cast<std::int16_t>(blocks - 1));
        range = {block, 1, Document.Blocks[block].Samples, true};
    }
    return true;
}
