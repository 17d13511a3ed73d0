// The one block a drawing benchmark works on: `channels` channels of n
// samples at `rate`, pages full, codes from code(channel, sample), caches
// loaded; it replaces whatever blocks the document held.
#pragma once

#include "BlockStore.h"
#include "Document.h"

#include <algorithm>
#include <cstdint>

template <typename Code>
void MakeBenchBlock(int channels, std::int64_t n, float rate, Code code) {
    BlockRec block;
    block.Rate = rate;
    block.Columns = channels;
    for (int c = 0; c < channels; ++c) block.ChannelOf.push_back(static_cast<std::int16_t>(c));
    block.Scale.assign(channels, 100);
    block.Offset.assign(channels, 0);
    for (std::int64_t done = 0; done < n;) {
        PageRec page;
        page.Data.Reset(channels, PageSamples);
        page.Count = static_cast<std::int32_t>(std::min<std::int64_t>(PageSamples, n - done));
        for (int k = 1; k <= page.Count; ++k)
            for (int c = 0; c < channels; ++c) page.Data(c, k) = code(c, done + k);
        done += page.Count;
        block.Pages.push_back(std::move(page));
    }
    block.PageCount = static_cast<std::int32_t>(block.Pages.size());
    block.Samples = static_cast<std::int32_t>(n);
    Document.Blocks.clear();
    Document.Blocks.push_back(std::move(block));
    Document.Caches.clear();
    Document.Caches.emplace_back();
    Document.Header.BlockCount = 1;
    Document.Header.CurBlock = 0;
    Document.Header.TotalSamples = static_cast<std::int32_t>(n);
    ReloadBlockCaches(0);
}
