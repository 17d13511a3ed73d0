// What an analysis window measures: the selection (its block, from the
// smaller to the larger end) when one is present, else the whole current block.
#pragma once

#include <cstdint>

struct AnalysedRange {
    std::int16_t Block = 0;
    std::int32_t First = 1;
    std::int32_t Last = 0;
    bool WholeBlock = true;
};

// From the global Document and Selection; false when the document holds no block.
bool FindAnalysedRange(AnalysedRange& range);
