#include "CalcColumns.h"

#include "ChannelPoints.h"
#include "ParallelTasks.h"

#include <algorithm>

void CalcColumns::Keep(std::bitset<DocumentChannels> channels) {
    Clear();
    keep_ = channels;
}

void CalcColumns::Clear() {
    blocks_.clear();
    bytes_ = 0;
    keep_.reset();
}

bool CalcColumns::Copy(std::int16_t b, BlockColumns& copy) {
    // Only channels read from the frames are worth a copy: calculated ones
    // already lie in order.
    std::vector<ChannelPoints> points;
    for (std::int16_t ch = 0; ch < DocumentChannels; ++ch) {
        if (!keep_.test(static_cast<std::size_t>(ch))) continue;
        ChannelPoints channel(b, ch);
        if (!channel.Loaded() || channel.Calculated() || channel.Samples() != copy.Samples) continue;
        points.push_back(std::move(channel));
        copy.Channels.push_back(ch);
    }
    const std::size_t bytes = points.size() * (static_cast<std::size_t>(copy.Samples) + 1) * sizeof(std::int16_t);
    if (points.size() < 2 || bytes_ + bytes > Budget) return false;
    copy.Columns.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        copy.Columns[i].Revision = points[i].Revision();
        copy.Columns[i].Codes.resize(static_cast<std::size_t>(copy.Samples) + 1);
    }
    // A page-sized stretch of frames at a time, every kept channel in turn
    // while the stretch is in the cache.
    const std::int32_t chunks = (copy.Samples + PageSamples - 1) / PageSamples;
    RunParallelTasks(chunks, [&](std::int32_t t) {
        const std::int32_t first = t * PageSamples + 1;
        for (std::size_t i = 0; i < points.size(); ++i) {
            std::int16_t* out = copy.Columns[i].Codes.data() + first;
            points[i].ReadStretches(first, PageSamples,
                                    [out](const auto* codes, std::ptrdiff_t stride, std::int32_t n, std::int32_t done) {
                                        for (std::int32_t k = 0; k < n; ++k, codes += stride)
                                            out[done + k] = static_cast<std::int16_t>(*codes);
                                    });
        }
    });
    bytes_ += bytes;
    return true;
}

const std::int16_t* CalcColumns::Codes(std::int16_t b, std::int16_t channel) {
    if (!keep_.test(static_cast<std::size_t>(std::clamp<int>(channel, 0, DocumentChannels - 1))) || channel < 0 ||
        channel >= DocumentChannels || b < 0 || b >= static_cast<int>(Document.Blocks.size()))
        return nullptr;
    const BlockRec* block = &Document.Blocks[b];
    auto found = blocks_.find(b);
    if (found != blocks_.end() && (found->second.Block != block || found->second.Samples != block->Samples)) {
        for (const Column& column : found->second.Columns) bytes_ -= column.Codes.size() * sizeof(std::int16_t);
        blocks_.erase(found);
        found = blocks_.end();
    }
    if (found == blocks_.end()) {
        BlockColumns copy;
        copy.Block = block;
        copy.Samples = block->Samples;
        // A block that could not be copied is remembered too, so that it is not tried again.
        if (!Copy(b, copy)) copy.Columns.clear();
        found = blocks_.emplace(b, std::move(copy)).first;
    }
    const BlockColumns& copy = found->second;
    const auto at = std::find(copy.Channels.begin(), copy.Channels.end(), channel);
    if (at == copy.Channels.end() || copy.Columns.empty()) return nullptr;
    const Column& column = copy.Columns[static_cast<std::size_t>(at - copy.Channels.begin())];
    // Copied codes are of the channel as it was: a calculation or reload since renews its revision.
    const ChannelPoints now(b, channel);
    if (now.Revision() != column.Revision || now.Calculated() || now.Samples() != copy.Samples) return nullptr;
    return column.Codes.data();
}
