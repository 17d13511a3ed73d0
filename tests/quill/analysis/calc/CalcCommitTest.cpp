// Calculated channels written into the blocks: whatever kind of result the
// calculator keeps (a scale or offset change of another channel's codes, a
// copy, recomputed points), every way of committing it leaves the block
// holding exactly what the channel showed, and a saved chart read back holds
// the same.
#include "CalcDocument.h"
#include "CalcRun.h"
#include "DocFile.h"
#include "TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace calctest;

namespace {

// A signal that differs per channel and between neighbouring samples.
std::int16_t CommitWave(std::int16_t channel, std::int32_t k) {
    return static_cast<std::int16_t>(std::lround(9000 * std::sin(k * 0.013 + channel)) + 700 * channel + k % 7);
}

// What a channel of one block shows.
struct Shown {
    bool calculated = false;
    std::vector<std::int32_t> codes;
    float scale = 0, offset = 0;
};

// The codes of the channel's first column in the block, empty when it has none.
std::vector<std::int32_t> ColumnCodes(const BlockRec& block, std::int16_t channel, float* scale = nullptr,
                                      float* offset = nullptr) {
    std::vector<std::int32_t> codes;
    for (int c = 0; c < block.Columns; ++c) {
        if (block.ChannelOf[c] != channel) continue;
        std::size_t count = 0;
        for (const PageRec& page : block.Pages) count += static_cast<std::size_t>(std::max(page.Count, 0));
        codes.resize(count);
        // Read along the frames by pointer: this runs for every channel of
        // every commit, and the tests' files are not optimised.
        std::int32_t* out = codes.data();
        for (const PageRec& page : block.Pages) {
            if (page.Count < 1) continue;
            if (page.Count > page.Data.LastSlot() || c >= page.Data.Columns()) {
                ADD_FAILURE() << "a page holds fewer codes than it counts";
                return {};
            }
            const int columns = page.Data.Columns();
            const std::int16_t* code = page.Data.Frame(1) + c;
            for (std::int32_t k = 0; k < page.Count; ++k, code += columns) *out++ = *code;
        }
        if (scale) *scale = block.Scale[c];
        if (offset) *offset = block.Offset[c];
        break;
    }
    return codes;
}

class CalcCommitTest : public EmptyDocumentTest {
protected:
    // Block 0 ends in a page that is not full, block 1 in a full one, block 2
    // lacks the source channel; channel 3 exists in blocks 0 and 1.
    void MakeDocument() {
        ClearDocument();
        AddBlock({0, 1, 2}, PageSamples + 700, CommitWave, 3276.8f, 0.5f);
        AddBlock({2, 0, 1}, PageSamples, CommitWave, -1000.0f, -2.0f);
        AddBlock({1}, 500, CommitWave);
        fresh_ = Document.Blocks;
        freshHeader_ = Document.Header;
        freshCodes_.assign(fresh_.size(), {});
        for (std::size_t b = 0; b < fresh_.size(); ++b)
            for (std::int16_t ch = 0; ch < DocumentChannels; ++ch) freshCodes_[b][ch] = ColumnCodes(fresh_[b], ch);
    }
    // The document MakeDocument made, again: its blocks are copied instead of
    // computed sample by sample (assigned, so that pages of the same size keep
    // their storage), and its caches are loaded from them anew.
    void RestoreDocument() {
        Document.Header = freshHeader_;
        Document.Blocks = fresh_;
        Document.Caches.assign(fresh_.size(), BlockCache{});
        for (std::size_t b = 0; b < fresh_.size(); ++b) ReloadBlockCaches(static_cast<std::int16_t>(b));
    }

    std::vector<std::array<Shown, DocumentChannels>> ShownNow() const {
        std::vector<std::array<Shown, DocumentChannels>> shown(Document.Blocks.size());
        for (std::size_t b = 0; b < shown.size(); ++b) {
            for (std::int16_t ch = 0; ch < DocumentChannels; ++ch) {
                const ChannelPoints points(static_cast<std::int16_t>(b), ch);
                Shown& s = shown[b][ch];
                s.calculated = points.Calculated();
                s.codes = Codes(static_cast<std::int16_t>(b), ch);
                s.scale = points.Scale();
                s.offset = points.Offset();
            }
        }
        return shown;
    }

    // Every channel is in its block as it was shown; a channel not calculated
    // keeps its column as it was.
    void ExpectCommitted(const std::vector<std::array<Shown, DocumentChannels>>& shown,
                         const std::vector<BlockRec>& blocks, const std::string& where) {
        ASSERT_EQ(blocks.size(), shown.size());
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            for (std::int16_t ch = 0; ch < DocumentChannels; ++ch) {
                SCOPED_TRACE(where + " block " + std::to_string(b) + " channel " + std::to_string(ch + 1));
                const Shown& s = shown[b][ch];
                float scale = 0, offset = 0;
                const std::vector<std::int32_t> held = ColumnCodes(blocks[b], ch, &scale, &offset);
                ASSERT_EQ(held, s.codes);
                if (!s.calculated) {
                    ASSERT_EQ(held, freshCodes_[b][ch]);
                    continue;
                }
                EXPECT_EQ(scale, s.scale);
                EXPECT_EQ(offset, s.offset);
            }
        }
    }

    // The caches show the calculated channels as the blocks now hold them.
    void ExpectCachesShowTheBlocks(const std::vector<std::array<Shown, DocumentChannels>>& shown) {
        EXPECT_FALSE(HasCalculatedData());
        for (std::size_t b = 0; b < shown.size(); ++b) {
            for (std::int16_t ch = 0; ch < DocumentChannels; ++ch) {
                if (!shown[b][ch].calculated) continue;
                SCOPED_TRACE("block " + std::to_string(b) + " channel " + std::to_string(ch + 1));
                const ChannelPoints points(static_cast<std::int16_t>(b), ch);
                ASSERT_EQ(Codes(static_cast<std::int16_t>(b), ch), shown[b][ch].codes);
                EXPECT_EQ(points.Scale(), shown[b][ch].scale);
                EXPECT_EQ(points.Offset(), shown[b][ch].offset);
            }
        }
    }

    QString ChartPath() const { return QDir(quilltest::CaseFolder()).filePath(QStringLiteral("committed.qmc")); }

    CalcCatalogue catalogue;

private:
    std::vector<BlockRec> fresh_;
    DocHeader freshHeader_;
    std::vector<std::array<std::vector<std::int32_t>, DocumentChannels>> freshCodes_;
};

struct CommitStep {
    QString text;
    std::int16_t dst;
};

// The formula of every catalogue function from channel 1 into dst (an
// operator combines dst with channel 1).
CommitStep StepOf(const CalcFunction& function, std::int16_t dst) {
    const QString d = QStringLiteral("Ch%1").arg(dst + 1);
    if (function.Type == 1) return {d + u' ' + function.Name + QStringLiteral(" Ch1"), dst};
    QString value;
    if (function.Type == 2) value = QStringLiteral(";3");
    if (function.Type == 3) value = QStringLiteral(";2.5");
    return {function.Name + QStringLiteral("(Ch1") + value + u')', dst};
}

}  // namespace

TEST_F(CalcCommitTest, EveryKindOfResultIsWrittenAsShownByEveryCommit) {
    std::vector<std::vector<CommitStep>> rows;
    for (const CalcCategory& category : catalogue.Categories) {
        for (const CalcFunction& function : category.Functions) {
            rows.push_back({StepOf(function, 8)});  // a channel no block holds
            rows.push_back({StepOf(function, 2)});  // one blocks 0 and 1 hold
        }
    }
    // Copies of channel 1 (and a copy of a copy) whose codes channel 1's own
    // result then replaces, and a channel calculated twice.
    rows.push_back({{QStringLiteral("Copy(Ch1)"), 8},
                    {QStringLiteral("Invert(Ch1)"), 9},
                    {QStringLiteral("Offset(Ch9;1)"), 2},
                    {QStringLiteral("Sin(Ch1)"), 0},
                    {QStringLiteral("ScaleUp(Ch1;2)"), 10}});
    rows.push_back(
        {{QStringLiteral("Offset(Ch2;1)"), 8}, {QStringLiteral("Ch2 * Ch1"), 1}, {QStringLiteral("Ch9 + Ch1"), 8}});
    // A function that refuses every block leaves a copy in a new channel.
    rows.push_back({{QStringLiteral("Smooth(Ch1;1)"), 8}});

    // A save with Yes commits channel 1 to 16 in turn; Save commits one
    // channel at a time, in any order (here the last first, so copies go in
    // before the column they read is written).
    enum Route { SaveWithYes, EachChannelLastFirst };
    MakeDocument();
    for (const std::vector<CommitStep>& row : rows) {
        for (const Route route : {SaveWithYes, EachChannelLastFirst}) {
            std::string where = route == SaveWithYes ? "save with Yes:" : "each channel:";
            for (const CommitStep& step : row)
                where += " Ch" + std::to_string(step.dst + 1) + " = " + step.text.toStdString();
            SCOPED_TRACE(where);
            RestoreDocument();
            CalcRun run(catalogue);
            for (const CommitStep& step : row) {
                ChannelFormula f;
                f.DstCh = step.dst;
                ParseFormula(catalogue, step.text, f);
                ASSERT_TRUE(CheckFormula(catalogue, f)) << step.text.toStdString();
                run.RunFormula(f, std::vector<bool>(Document.Blocks.size(), true));
            }
            const auto shown = ShownNow();

            if (route == SaveWithYes) {
                ASSERT_TRUE(SaveDocumentFile(ChartPath(), true));
            } else {
                for (std::int16_t ch = DocumentChannels - 1; ch >= 0; --ch) CommitCalculatedChannel(ch);
                ASSERT_TRUE(SaveDocumentFile(ChartPath(), false));
            }
            ExpectCommitted(shown, Document.Blocks, "in memory");
            ExpectCachesShowTheBlocks(shown);
            ASSERT_TRUE(LoadDocumentFile(ChartPath()));
            ExpectCommitted(shown, LoadDocument.Blocks, "read back");
            LoadDocument = DocumentRec{};
            if (HasFatalFailure()) return;
        }
    }
}
