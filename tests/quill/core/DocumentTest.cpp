// The default document, the invariant checker and the document's dates.
#include "BlockStore.h"
#include "CalculatedPoints.h"
#include "ChannelPoints.h"
#include "Document.h"
#include "GDIutils.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// SetUp rebuilds scale steps and the default document, so each test starts with no blocks.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitScaleSteps();
        InitDocumentDefaults();
    }

    // Two blocks of 16384 + 10 and 5 samples with every channel cache loaded.
    static void AddTwoBlocks() {
        // The 16394-sample block gets a full page and a 10-sample page, and the 5-sample block
        // gets one page. Only column 1 is filled, with value k at slot k. The header totals are
        // kept by hand, and the caches are rebuilt after each block is added.
        for (int samples : {16394, 5}) {
            BlockRec block;
            block.Rate = 100;
            block.Columns = 2;
            block.ChannelOf = {0, 2};
            block.Scale = {1, 1};
            block.Offset = {0, 0};
            for (int left = samples; left > 0; left -= PageSamples) {
                PageRec page;
                page.Count = std::min(left, PageSamples);
                page.Data.Reset(2, PageSamples);
                for (int k = 1; k <= page.Count; ++k) page.Data(1, k) = static_cast<std::int16_t>(k);
                block.Pages.push_back(page);
            }
            block.PageCount = static_cast<std::int32_t>(block.Pages.size());
            block.Samples = samples;
            Document.Blocks.push_back(block);
            Document.Caches.emplace_back();
            Document.Header.TotalSamples += samples;
            Document.Header.BlockCount += 1;
            ReloadBlockCaches(static_cast<std::int16_t>(Document.Blocks.size() - 1));
        }
    }
};

// The defaults give 16 channels and 16 graphs. Colours cycle modulo 12, and graph i shows channel
// i.
TEST_F(DocumentTest, Defaults) {
    const DocHeader& h = Document.Header;
    EXPECT_EQ(h.Magic, (Tag4{'Q', 'M', 'C', '\0'}));
    EXPECT_EQ(h.VerMajor, 2);
    EXPECT_EQ(h.VerMinor, 1);
    EXPECT_EQ(h.VerRevision, 4);
    EXPECT_EQ(h.ChannelCount, 16);
    EXPECT_EQ(h.GraphCount, 16);
    EXPECT_EQ(h.Rate, 10.0f);
    EXPECT_EQ(h.BlockCount, 0);
    EXPECT_EQ(h.TotalSamples, 0);
    ASSERT_EQ(Document.Channels.size(), 16u);
    ASSERT_EQ(Document.Graphs.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Document.Channels[i].Color, i % 12);
        EXPECT_EQ(Document.Channels[i].Pattern, 1);
        EXPECT_EQ(Document.Channels[i].DivIndex, 6);
        EXPECT_EQ(Document.Channels[i].Tag, (Tag4{'A', 'D', 'C', 'h'}));
        EXPECT_EQ(Document.Graphs[i].Channel, i);
        EXPECT_EQ(Document.Graphs[i].VoltsPerDiv, 10.0f);
        EXPECT_EQ(Document.Graphs[i].Tag, (Tag4{'Q', 'M', 'G', 'r'}));
    }
    EXPECT_TRUE(Document.Blocks.empty());
    EXPECT_TRUE(Document.Caches.empty());
    QString why;
    EXPECT_TRUE(CheckDocumentInvariants(Document, &why)) << why.toStdString();
}

// Calling the defaults again drops loaded blocks and resets the current graph.
TEST_F(DocumentTest, DefaultsReplaceTheWholeDocument) {
    AddTwoBlocks();
    Document.Header.CurGraph = 5;
    InitDocumentDefaults();
    EXPECT_TRUE(Document.Blocks.empty());
    EXPECT_EQ(Document.Header.CurGraph, 0);
}

// Each fault starts from a fresh two-block document that passes every check, then breaks one rule.
// The check must fail with a reason when only the listed flags are set; 0 means the base rules
// only.
TEST_F(DocumentTest, InvariantCheckerNamesEachBrokenRule) {
    struct Fault {
        const char* name;
        unsigned checks;
        std::function<void()> apply;
    };
    const Fault faults[] = {
        {"total", InvariantCaches, [] { Document.Header.TotalSamples += 1; }},
        {"block count", InvariantCaches, [] { Document.Header.BlockCount = 3; }},
        {"caches", InvariantCaches, [] { Document.Caches.pop_back(); }},
        {"samples", 0, [] { Document.Blocks[0].Samples -= 1; Document.Header.TotalSamples -= 1; }},
        {"page count", 0, [] { Document.Blocks[0].PageCount = 1; }},
        {"page over", 0, [] { Document.Blocks[1].Pages[0].Count = 16385; }},
        {"columns", 0, [] { Document.Blocks[1].Scale.push_back(1); }},
        {"zero scale", 0, [] { Document.Blocks[1].Scale[0] = 0; }},
        {"rate", 0, [] { Document.Blocks[1].Rate = 0; }},
        {"graphs", 0, [] { Document.Graphs.pop_back(); }},
        {"packed", InvariantPackedPages, [] {
             // Moving one sample from page 0 to page 1 keeps every total right, so only the
             // packed-pages rule can see it.
             BlockRec& b = Document.Blocks[0];
             b.Pages[0].Count -= 1;
             b.Pages[1].Count += 1;
         }},
        {"cache count", InvariantCaches, [] { Document.Caches[0].Channels[2].Pages[1].Count = 3; }},
        {"cache pages", InvariantCaches, [] { Document.Caches[0].Channels[0].Pages.pop_back(); }},
        {"cache column", InvariantCaches, [] { Document.Caches[1].Channels[2].Column = 0; }},
        {"empty cache", InvariantCaches, [] { Document.Caches[1].Channels[5].Samples = 5; }},
        {"cache points", InvariantCaches | InvariantCachePoints,
         [] {
             // Own values on a page that is not calculated must be its codes.
             PageCache& page = Document.Caches[0].Channels[2].Pages[0];
             // The page's own values are first set equal to its channel codes, so changing slot 7
             // is the only difference.
             page.Short.assign(page.Count + 1, 0);
             for (int k = 1; k <= page.Count; ++k) page.Short[k] = ChannelPoints(0, 2).Y(k);
             page.Short[7] = static_cast<std::int16_t>(page.Short[7] + 1);
         }},
        {"stale summary", InvariantCaches | InvariantCachePoints,
         [] { Document.Caches[0].Channels[2].Pages[1].Runs[0] -= 1; }},
        {"own values short", InvariantCaches,
         [] { Document.Caches[0].Channels[2].Pages[1].Wide.assign(2, 0); }},
    };
    for (const Fault& fault : faults) {
        InitDocumentDefaults();
        AddTwoBlocks();
        QString why;
        ASSERT_TRUE(CheckDocumentInvariants(Document, &why, InvariantCaches | InvariantCachePoints | InvariantPackedPages))
            << why.toStdString();
        fault.apply();
        EXPECT_FALSE(CheckDocumentInvariants(Document, &why, fault.checks)) << fault.name;
        EXPECT_FALSE(why.isEmpty()) << fault.name;
    }
}

// A committed calculated value differs from the block's code, yet the cache-point check still
// passes. That rule applies only to pages that are not calculated.
TEST_F(DocumentTest, CalculatedPointsAreNotTheBlocksCodes) {
    AddTwoBlocks();
    CalculatedPoints calc(0, 2);
    calc.Set(7, calc.Y(7) + 1);
    ASSERT_TRUE(calc.Commit());
    QString why;
    EXPECT_TRUE(CheckDocumentInvariants(Document, &why, InvariantCaches | InvariantCachePoints)) << why.toStdString();
}

// Without caches, the default check set fails, while 0 limits the checker to the base rules, which
// pass.
TEST_F(DocumentTest, LoadDocumentHasNoCaches) {
    AddTwoBlocks();
    LoadDocument = Document;
    LoadDocument.Caches.clear();
    EXPECT_FALSE(CheckDocumentInvariants(LoadDocument));
    EXPECT_TRUE(CheckDocumentInvariants(LoadDocument, nullptr, 0));
}

TEST_F(DocumentTest, Dates) {
    // Dates count days from 1899-12-30, and the fraction is the time of day. For example, 45356.5
    // is 2024-03-05 at noon.
    EXPECT_EQ(DateTimeFromDate(0), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(DateTimeFromDate(45356.5), QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
    const QDateTime time(QDate(2024, 3, 5), QTime(13, 5, 7, 250));
    EXPECT_DOUBLE_EQ(DateFromDateTime(time), 45356 + (13 * 3600 + 5 * 60 + 7.25) / 86400);
    EXPECT_EQ(DateTimeFromDate(DateFromDateTime(time)), time);
    // A value this close below the next whole day gives that midnight. NaN and out-of-range values
    // give an invalid date-time.
    EXPECT_EQ(DateTimeFromDate(45356.9999999999), QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
    EXPECT_FALSE(DateTimeFromDate(std::nan("")).isValid());
    EXPECT_FALSE(DateTimeFromDate(1e300).isValid());
}

// Keys other than 16, 17 and 18 always read as up. Those three also read up here, because no key
// is held.
TEST_F(DocumentTest, IsKeyDownAnswersOnlyShiftCtrlAlt) {
    for (int key : {0, 15, 19, 65, 91, -1}) EXPECT_FALSE(IsKeyDown(key)) << key;
    for (int key : {16, 17, 18}) EXPECT_FALSE(IsKeyDown(key)) << "nothing is held in a headless test";
}

}  // namespace
