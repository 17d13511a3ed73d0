// Documents for the calculator's tests: blocks whose channels hold codes
// given by a function of the sample number, with their caches loaded.
#pragma once

#include "BlockStore.h"
#include "ChannelPoints.h"
#include "Document.h"
#include "GDIutils.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace calctest {

using CodeOf = std::function<std::int16_t(std::int16_t channel, std::int32_t sample)>;

inline void ClearDocument() {
    Document.Blocks.clear();
    Document.Caches.clear();
    Document.Header.BlockCount = 0;
    Document.Header.CurBlock = 0;
    Document.Header.TotalSamples = 0;
}

// A test that starts and ends on a document without blocks, numbers in the C locale.
class EmptyDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        InitScaleSteps();
        InitDocumentDefaults();
        ClearDocument();
    }
    void TearDown() override { ClearDocument(); }
};

// A block of `samples` frames of the given channels at `rate`, each channel
// with the same scale and offset.
inline std::int16_t AddBlock(const std::vector<std::int16_t>& channels, std::int32_t samples, const CodeOf& code,
                             float scale = 1000, float offset = 0, float rate = 1000) {
    BlockRec block;
    block.Rate = rate;
    block.Bits = 16;
    block.Columns = static_cast<std::int16_t>(channels.size());
    block.ChannelOf = channels;
    block.Scale.assign(channels.size(), scale);
    block.Offset.assign(channels.size(), offset);
    for (std::int32_t first = 1; first <= samples; first += PageSamples) {
        PageRec page;
        page.Count = std::min(PageSamples, samples - first + 1);
        page.Data.Reset(block.Columns, PageSamples);
        for (int c = 0; c < block.Columns; ++c) {
            page.Data(c, 0) = channels[c];
            for (std::int32_t k = 1; k <= page.Count; ++k) page.Data(c, k) = code(channels[c], first + k - 1);
        }
        block.Pages.push_back(std::move(page));
    }
    block.PageCount = static_cast<std::int32_t>(block.Pages.size());
    block.Samples = samples;
    Document.Header.TotalSamples += samples;
    Document.Blocks.push_back(std::move(block));
    Document.Caches.emplace_back();
    const auto b = static_cast<std::int16_t>(Document.Blocks.size() - 1);
    Document.Header.BlockCount = static_cast<std::int16_t>(b + 1);
    ReloadBlockCaches(b);
    return b;
}

// Every point's code of a channel in order, and its values in units, as
// the document's readers see them.
inline std::vector<std::int32_t> Codes(std::int16_t block, std::int16_t channel) {
    const ChannelPoints points(block, channel);
    std::vector<std::int32_t> codes(static_cast<std::size_t>(points.Samples()));
    points.Read(1, points.Samples(), codes.data());
    return codes;
}

inline std::vector<double> Values(std::int16_t block, std::int16_t channel) {
    const ChannelPoints points(block, channel);
    std::vector<double> values;
    for (std::int32_t code : Codes(block, channel)) values.push_back(code / static_cast<double>(points.Scale()) + points.Offset());
    return values;
}

}  // namespace calctest
