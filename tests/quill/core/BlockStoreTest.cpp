// Block store: sample lookup, cache reloads, cuts, packing and commits on
// blocks whose every frame carries a code derived from its sample number.
#include "BlockStore.h"
#include "CacheBuilder.h"
#include "CalculatedPoints.h"
#include "ChannelPoints.h"
#include "Document.h"
#include "GDIutils.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <thread>

namespace {

// A code per (sample, column) that differs between neighbouring samples and
// between samples a page apart, so lost, repeated or shifted frames show.
std::int16_t Code(std::int32_t sample, int column) {
    // The sample number is multiplied with 32-bit wraparound and the upper 16 bits are kept. These
    // are XORed with the column times 0x1111 so the columns of one sample differ too.
    const std::uint32_t h = static_cast<std::uint32_t>(sample) * 2654435761u;
    return static_cast<std::int16_t>((h >> 16) ^ (column * 0x1111));
}

// A block with pages of the given counts holding samples 1..sum. fileShape
// gives each page the slot range 0..Count a chart file holds.
BlockRec MakeBlock(const std::vector<std::int16_t>& channels, const std::vector<int>& counts, bool fileShape = false) {
    // Sample ids run from 1 across pages. Counts {16384, 0, 100} put samples 1..16384 on page 0,
    // none on page 1 and 16385..16484 on page 2. Without fileShape, each page has PageSamples
    // slots whatever its Count.
    BlockRec block;
    block.Rate = 1000;
    block.Bits = 16;
    block.ADCName = QStringLiteral("Oscill");
    block.Start = 45356.5;  // 5 March 2024, 12:00
    block.Columns = static_cast<std::int16_t>(channels.size());
    block.ChannelOf = channels;
    // Every column has the same scale and a zero offset; only the codes tell columns apart.
    block.Scale.assign(channels.size(), 3276.8f);
    block.Offset.assign(channels.size(), 0.0f);
    std::int32_t id = 1;
    for (int count : counts) {
        PageRec page;
        page.Count = count;
        page.Data.Reset(block.Columns, fileShape ? count : PageSamples);
        // Slot 0 of every page carries the channel number of each column, as the cut and repack
        // tests expect it to stay.
        for (int c = 0; c < block.Columns; ++c) page.Data(c, 0) = channels[c];
        for (int k = 1; k <= count; ++k, ++id) {
            for (int c = 0; c < block.Columns; ++c) page.Data(c, k) = Code(id, c);
        }
        block.Pages.push_back(std::move(page));
    }
    block.PageCount = static_cast<std::int32_t>(block.Pages.size());
    block.Samples = id - 1;
    return block;
}

std::vector<int> Counts(const BlockRec& block) {
    std::vector<int> counts;
    for (const PageRec& page : block.Pages) counts.push_back(page.Count);
    return counts;
}

// The block holds samples first..last of the original numbering, in order
// (in its first `columns` columns; all by default).
::testing::AssertionResult HoldsSamples(const BlockRec& block, std::int32_t first, std::int32_t last,
                                        int columns = -1) {
    if (columns < 0) columns = block.Columns;
    // id follows the pages in order and must end one past last. A block with too few or too many
    // samples fails, as well as one holding wrong ones.
    std::int32_t id = first;
    for (std::size_t p = 0; p < block.Pages.size(); ++p) {
        const PageRec& page = block.Pages[p];
        for (int k = 1; k <= page.Count; ++k, ++id) {
            for (int c = 0; c < columns; ++c) {
                if (page.Data(c, k) != Code(id, c))
                    return ::testing::AssertionFailure() << "page " << p << " slot " << k << " column " << c
                                                         << " is not sample " << id;
            }
        }
    }
    if (id != last + 1) return ::testing::AssertionFailure() << "holds samples up to " << id - 1 << ", not " << last;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult DocumentValid(unsigned checks = InvariantCaches | InvariantCachePoints) {
    QString why;
    if (CheckDocumentInvariants(Document, &why, checks)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why.toStdString();
}

std::int16_t AppendBlock(BlockRec block) {
    // Adds the block's samples to the total and appends the block with an empty cache. It then
    // sets BlockCount and loads the caches, returning the new block's index.
    Document.Header.TotalSamples += block.Samples;
    Document.Blocks.push_back(std::move(block));
    Document.Caches.emplace_back();
    const auto b = static_cast<std::int16_t>(Document.Blocks.size() - 1);
    Document.Header.BlockCount = static_cast<std::int16_t>(b + 1);
    ReloadBlockCaches(b);
    return b;
}

void SyncTotal() {
    // Cuts and copies leave TotalSamples to their callers. This sets it to the sum of the blocks'
    // Samples so the invariant checks pass.
    std::int32_t total = 0;
    for (const BlockRec& block : Document.Blocks) total += block.Samples;
    Document.Header.TotalSamples = total;
}

// Caches of one block equal in what a polyline draws (points 0..Count of
// every page) and in their summaries.
::testing::AssertionResult SameCaches(const BlockRec& block, const BlockCache& a, const BlockCache& b) {
    // Points are compared through PageY for slots 1..Count of each loaded page, so caches that
    // store points differently but draw the same compare equal. The summaries must match exactly.
    if (a.Samples != b.Samples) return ::testing::AssertionFailure() << "block cache Samples differ";
    for (int ch = 0; ch < DocumentChannels; ++ch) {
        const ChannelCache& x = a.Channels[ch];
        const ChannelCache& y = b.Channels[ch];
        if (x.Column != y.Column || x.Scale != y.Scale || x.Offset != y.Offset || x.Samples != y.Samples ||
            x.PagesLoaded != y.PagesLoaded || x.Calculated != y.Calculated)
            return ::testing::AssertionFailure() << "channel " << ch << " fields differ";
        for (int p = 0; p < x.PagesLoaded; ++p) {
            if (x.Pages[p].Count != y.Pages[p].Count)
                return ::testing::AssertionFailure() << "channel " << ch << " page " << p << " counts differ";
            for (int k = 1; k <= x.Pages[p].Count; ++k) {
                if (ChannelPoints::PageY(block.Pages[p], x.Pages[p], x.Column, k) !=
                    ChannelPoints::PageY(block.Pages[p], y.Pages[p], y.Column, k))
                    return ::testing::AssertionFailure() << "channel " << ch << " page " << p << " point " << k;
            }
            if (x.Pages[p].Summarised != y.Pages[p].Summarised || x.Pages[p].Runs != y.Pages[p].Runs ||
                x.Pages[p].Runs2 != y.Pages[p].Runs2)
                return ::testing::AssertionFailure() << "channel " << ch << " page " << p << " summaries differ";
        }
    }
    return ::testing::AssertionSuccess();
}

// The caches of block b equal what a load from nothing gives.
::testing::AssertionResult CachesEqualFreshLoad(std::int16_t b) {
    // The current cache is saved, replaced by an empty one and reloaded from the block. It is then
    // put back so the test goes on with the cache it had.
    const BlockCache kept = Document.Caches[b];
    Document.Caches[b] = BlockCache{};
    ReloadBlockCaches(b);
    auto result = SameCaches(Document.Blocks[b], kept, Document.Caches[b]);
    Document.Caches[b] = kept;
    return result;
}

// The reference lookup is the first page whose running total reaches s. An empty page never
// matches, since the page before it matched first. s at or below 0 gives page 0 and s past the end
// gives the last page. With counts {16384, 0, 100}, s = 16385 gives page 2.
std::int32_t LinearPageOfSample(const BlockRec& block, std::int32_t s) {
    std::int32_t before = 0;
    for (std::int32_t p = 0; p < block.PageCount; ++p) {
        if (before + block.Pages[p].Count >= s) return p;
        before += block.Pages[p].Count;
    }
    return block.PageCount > 0 ? block.PageCount - 1 : 0;
}

class BlockStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        InitScaleSteps();
        InitDocumentDefaults();
    }
};

TEST_F(BlockStoreTest, PageOfSampleAndIndexInPage) {
    const auto b = AppendBlock(MakeBlock({0}, {16384, 0, 100}));
    struct Case {
        std::int32_t sample, page, slot;
    };
    // Samples below 1 map to slot 1 of page 0. Samples past the end map to the last slot of the
    // last page, and the empty page 1 is never the answer.
    const Case cases[] = {
        {-5, 0, 1}, {0, 0, 1}, {1, 0, 1}, {16384, 0, 16384}, {16385, 2, 1}, {16484, 2, 100}, {99999, 2, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PageOfSample(b, c.sample), c.page) << c.sample;
        EXPECT_EQ(IndexInPage(b, c.page, c.sample), c.slot) << c.sample;
    }
    // IndexInPage clamps to the page asked for and gives 0 for an empty or missing page.
    EXPECT_EQ(IndexInPage(b, 2, 5), 1) << "a sample before the page";
    EXPECT_EQ(IndexInPage(b, 1, 16385), 0) << "an empty page";
    EXPECT_EQ(IndexInPage(b, 7, 1), 0) << "no such page";
    const auto empty = AppendBlock(MakeBlock({0}, {}));
    // An empty block and a missing block both give page 0.
    EXPECT_EQ(PageOfSample(empty, 1), 0);
    EXPECT_EQ(PageOfSample(99, 1), 0);
}

TEST_F(BlockStoreTest, PageOfSampleMatchesAWalkOnRandomLayouts) {
    // A fixed seed keeps the random layouts the same on every run.
    std::mt19937 random(20240305);
    for (int round = 0; round < 40; ++round) {
        std::vector<int> counts(1 + random() % 12);
        // About a quarter of the pages are empty; the rest hold 1..PageSamples samples.
        for (int& count : counts) count = random() % 4 == 0 ? 0 : 1 + random() % PageSamples;
        Document.Blocks.clear();
        Document.Caches.clear();
        Document.Header = DocHeader{};
        const auto b = AppendBlock(MakeBlock({1}, counts));
        const BlockRec& block = Document.Blocks[b];
        for (int i = 0; i < 200; ++i) {
            // Samples run from -5 to Samples + 14, so lookups below and past the block are tried
            // too.
            const std::int32_t s = static_cast<std::int32_t>(random() % (block.Samples + 20)) - 5;
            const std::int32_t p = PageOfSample(b, s);
            ASSERT_EQ(p, LinearPageOfSample(block, s)) << "round " << round << " sample " << s;
        }
    }
}

// Appends frames to the last block the way the recording step does: a page
// that becomes full is followed at once by a new empty page; then the caches
// are brought up to date incrementally.
void RecordFrames(std::int32_t frames) {
    // Always writes to the last block, as the recording step does.
    const auto b = static_cast<std::int16_t>(Document.Blocks.size() - 1);
    BlockRec& block = Document.Blocks[b];
    // A block without pages gets its first page here, with PageSamples slots and the channel
    // numbers in slot 0.
    if (block.PageCount < 1) {
        PageRec page;
        page.Data.Reset(block.Columns, PageSamples);
        for (int c = 0; c < block.Columns; ++c) page.Data(c, 0) = block.ChannelOf[c];
        block.Pages.push_back(std::move(page));
        block.PageCount = 1;
    }
    Document.Header.TotalSamples += frames;
    // The loop also runs with no frames left when the last page is full, so a page filled exactly
    // gets its empty successor from AddBlockPage.
    while (frames > 0 || block.Pages.back().Count == PageSamples) {
        PageRec& page = block.Pages.back();
        // Only what fits in the last page is taken. For example, 20000 frames on a page holding
        // 300 take 16084, the page fills and gets a new page, and the next pass takes 3916.
        const std::int32_t take = std::min(frames, PageSamples - page.Count);
        for (int k = 1; k <= take; ++k) {
            const std::int32_t id = block.Samples + k;
            for (int c = 0; c < block.Columns; ++c) page.Data(c, page.Count + k) = Code(id, c);
        }
        page.Count += take;
        block.Samples += take;
        frames -= take;
        if (page.Count == PageSamples) AddBlockPage();
    }
    // full is false, so each channel's cache is brought up to date from what it already holds. The
    // test then compares it to a load from nothing.
    for (std::int16_t channel : block.ChannelOf) {
        bool full = false;
        ReloadChannelCache(b, channel, full);
    }
    // CachesEqualFreshLoad compares the block cache's Samples too, so it must follow the block.
    Document.Caches[b].Samples = block.Samples;
}

TEST_F(BlockStoreTest, IncrementalReloadsWhileRecordingEqualAFullLoad) {
    std::mt19937 random(1106);
    AppendBlock(MakeBlock({0, 5}, {16384, 20}));  // an earlier block the recording must not touch
    for (int recording = 0; recording < 3; ++recording) {
        BlockRec block;
        block.Rate = 500;
        // Recordings of 1, 2 and 3 columns use channels 15, 12 and 9 in that order. Each goes in a
        // new block after the earlier ones.
        block.Columns = static_cast<std::int16_t>(1 + recording);
        for (int c = 0; c < block.Columns; ++c) block.ChannelOf.push_back(static_cast<std::int16_t>(15 - 3 * c));
        block.Scale.assign(block.Columns, 1.0f);
        block.Offset.assign(block.Columns, 0.0f);
        const auto b = AppendBlock(block);
        Document.Caches[b].Rate = block.Rate;
        for (int tick = 0; tick < 45; ++tick) {
            const BlockRec& current = Document.Blocks[b];
            std::int32_t frames;
            // Each tick adds one of: a few frames, up to 3000, exactly what fills the last page,
            // more than a page, or none.
            switch (random() % 5) {
            case 0: frames = random() % 40; break;
            case 1: frames = 1 + random() % 3000; break;
            // A block with no pages yet takes a whole page.
            case 2: frames = current.Pages.empty() ? PageSamples : PageSamples - current.Pages.back().Count; break;
            case 3: frames = PageSamples + random() % 25000; break;
            default: frames = 0; break;
            }
            RecordFrames(frames);
            ASSERT_TRUE(DocumentValid(InvariantCaches | InvariantCachePoints | InvariantPackedPages)) << "tick " << tick;
            ASSERT_TRUE(HoldsSamples(Document.Blocks[b], 1, Document.Blocks[b].Samples));
            // After each tick, the caches reloaded step by step must equal a load from nothing.
            ASSERT_TRUE(CachesEqualFreshLoad(b)) << "tick " << tick;
            const std::int32_t s = static_cast<std::int32_t>(random() % (Document.Blocks[b].Samples + 2));
            ASSERT_EQ(PageOfSample(b, s), LinearPageOfSample(Document.Blocks[b], s)) << "tick " << tick;
        }
    }
    // The earlier block keeps its 16384 + 20 samples.
    EXPECT_TRUE(HoldsSamples(Document.Blocks[0], 1, 16404));
}

// What the accessor yields against the points' definition: point of sample s
// is expected[s - 1]; bulk reads, ranges and point 0 of each page agree.
::testing::AssertionResult AccessorGives(std::int16_t b, std::int16_t ch, const std::vector<std::int32_t>& expected) {
    const ChannelPoints points(b, ch);
    if (points.Samples() != static_cast<std::int32_t>(expected.size()))
        return ::testing::AssertionFailure() << points.Samples() << " points for " << expected.size();
    // The buffer is five longer than the points and filled with 12345. Read must report only the
    // points there are.
    std::vector<std::int32_t> read(expected.size() + 5, 12345);
    if (points.Read(1, static_cast<std::int32_t>(read.size()), read.data()) != points.Samples())
        return ::testing::AssertionFailure() << "bulk read count";
    for (std::int32_t s = 1; s <= points.Samples(); ++s) {
        if (points.Y(s) != expected[s - 1] || read[s - 1] != expected[s - 1])
            return ::testing::AssertionFailure() << "sample " << s << ": " << points.Y(s) << " / " << read[s - 1]
                                                 << " for " << expected[s - 1];
    }
    // Point 0 of page 0 is the first point at x 0. Point 0 of a later page sits at x -1 and holds
    // the previous page's last point, so the pages join. Point 1 is the page's first point at x 0.
    for (std::int32_t p = 0, start = 0; p < points.PageCount(); start += points.PagePoints(p), ++p) {
        const std::int32_t joined = p == 0 ? expected[0] : expected[start - 1];
        if (points.PagePoint(p, 0) != QPoint(p == 0 ? 0 : -1, joined) || points.PagePoint(p, 1) != QPoint(0, expected[start]))
            return ::testing::AssertionFailure() << "page " << p << " point 0 or 1";
    }
    std::mt19937 random(3);
    for (int i = 0; i < 300; ++i) {
        std::int32_t a = 1 + static_cast<std::int32_t>(random() % expected.size());
        std::int32_t z = 1 + static_cast<std::int32_t>(random() % expected.size());
        // Every third range is at most 200 long, so short spans inside one page are tried as well
        // as long ones.
        if (i % 3 == 0) z = std::min<std::int32_t>(a + static_cast<std::int32_t>(random() % 200), expected.size());
        if (a > z) std::swap(a, z);
        const auto [lo, hi] = std::minmax_element(expected.begin() + (a - 1), expected.begin() + z);
        std::int32_t l = 0, h = 0;
        points.Range(a, z, l, h);
        if (l != *lo || h != *hi) return ::testing::AssertionFailure() << "range " << a << ".." << z;
    }
    // Read together with every channel of the document (those of other
    // blocks and the calculated ones too), each channel gets its own range.
    std::vector<ChannelPoints> all;
    // Every loaded channel of every block joins the group, calculated ones included.
    for (std::int16_t block = 0; block < static_cast<std::int16_t>(Document.Caches.size()); ++block)
        for (std::int16_t c = 0; c < DocumentChannels; ++c)
            if (ChannelPoints(block, c).Loaded()) all.emplace_back(block, c);
    std::vector<const ChannelPoints*> group;
    for (const ChannelPoints& p : all) group.push_back(&p);
    // Rotating by a random amount changes the order of the members. The accessor under test goes
    // last.
    std::rotate(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(random() % group.size()), group.end());
    group.push_back(&points);
    std::vector<std::int32_t> lows(group.size()), highs(group.size()), firsts(group.size()), lasts(group.size());
    for (int i = 0; i < 200; ++i) {
        std::int32_t a = 1 + static_cast<std::int32_t>(random() % expected.size());
        // Ranges up to 150 and up to 3000 points long alternate.
        std::int32_t z = std::min<std::int32_t>(a + static_cast<std::int32_t>(random() % (i % 2 ? 3000 : 150)), expected.size());
        ChannelPoints::Ranges(group.data(), group.size(), a, z, lows.data(), highs.data(), firsts.data(), lasts.data());
        const auto [lo, hi] = std::minmax_element(expected.begin() + (a - 1), expected.begin() + z);
        if (lows.back() != *lo || highs.back() != *hi) return ::testing::AssertionFailure() << "ranges " << a << ".." << z;
        if (firsts.back() != expected[a - 1] || lasts.back() != expected[z - 1])
            return ::testing::AssertionFailure() << "ends " << a << ".." << z;
        for (std::size_t g = 0; g + 1 < group.size(); ++g) {
            std::int32_t l = 0, h = 0;
            group[g]->Range(a, z, l, h);
            if (lows[g] != l || highs[g] != h) return ::testing::AssertionFailure() << "ranges of member " << g << " " << a << ".." << z;
            // A member's points may end before z, or before a.
            const std::int32_t end = std::min(z, group[g]->Samples());
            // A member that ends before a is expected to give 0 as its last point.
            if (firsts[g] != group[g]->Y(a) || lasts[g] != (end >= a ? group[g]->Y(end) : 0))
                return ::testing::AssertionFailure() << "ends of member " << g << " " << a << ".." << z;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(BlockStoreTest, AccessorYieldsThePointsOfRecordedCutAndCalculatedBlocks) {
    const auto codes = [](std::int32_t first, std::int32_t last, int column) {
        std::vector<std::int32_t> y;
        for (std::int32_t id = first; id <= last; ++id) y.push_back(Code(id, column));
        return y;
    };
    // Two full pages and one of 5000.
    const std::int32_t n = 2 * PageSamples + 5000;
    const auto b = AppendBlock(MakeBlock({4, 9, 2}, {PageSamples, PageSamples, 5000}));
    EXPECT_TRUE(AccessorGives(b, 9, codes(1, n, 1)));
    // Channel 5 is not in the block, so no points are loaded for it.
    EXPECT_FALSE(ChannelPoints(b, 5).Loaded());

    // Calculated values beyond 16 bits on one page, 16-bit ones on the others.
    CalculatedPoints calc(b, 2);
    std::vector<std::int32_t> wide = codes(1, n, 2);
    // Only the second page's values are tripled. That cache page then needs a wide store and the
    // others do not.
    for (std::int32_t s = PageSamples + 1; s <= 2 * PageSamples; ++s) wide[s - 1] *= 3;
    calc.Write(1, n, wide.data());
    ASSERT_TRUE(calc.Commit());
    EXPECT_TRUE(AccessorGives(b, 2, wide));
    EXPECT_TRUE(Document.Caches[b].Channels[2].Pages[0].Wide.empty());
    EXPECT_FALSE(Document.Caches[b].Channels[2].Pages[1].Wide.empty());
    EXPECT_TRUE(DocumentValid());

    // Cutting changes the revision, so a reader holding the old one sees the change.
    const std::uint64_t before = ChannelPoints(b, 9).Revision();
    // Cutting before 20000 makes sample 20000 the first, which is index 19999 in wide.
    CutBlockBefore(b, 20000);
    EXPECT_NE(ChannelPoints(b, 9).Revision(), before);
    EXPECT_TRUE(AccessorGives(b, 9, codes(20000, n, 1)));
    EXPECT_TRUE(AccessorGives(b, 2, std::vector<std::int32_t>(wide.begin() + 19999, wide.end())));
    // Then 10000 of those are kept: samples 20000..29999.
    CutBlockAfter(b, 10000);
    SyncTotal();
    EXPECT_TRUE(AccessorGives(b, 4, codes(20000, 29999, 0)));
    EXPECT_TRUE(AccessorGives(b, 2, std::vector<std::int32_t>(wide.begin() + 19999, wide.begin() + 29999)));
    EXPECT_TRUE(DocumentValid());

    // A duplicate reads its own copy.
    InsertBlockSlot(b);
    SyncTotal();
    EXPECT_TRUE(AccessorGives(static_cast<std::int16_t>(b + 1), 4, codes(20000, 29999, 0)));
    // Committing writes the saturated codes; the points then are those codes.
    CommitChannelInBlock(b, 2);
    std::vector<std::int32_t> saturated(wide.begin() + 19999, wide.begin() + 29999);
    for (std::int32_t& y : saturated) y = std::clamp(y, -32768, 32767);
    EXPECT_TRUE(AccessorGives(b, 2, saturated));
    EXPECT_TRUE(DocumentValid());
}

// One ChannelPoints shared by threads reading all over it at once, as a
// render's tasks share it: every read gives the block's points, on pages
// full or short.
TEST_F(BlockStoreTest, OneChannelPointsServesThreadsReadingAllOverIt) {
    for (const std::vector<int>& counts : std::vector<std::vector<int>>{
             {PageSamples, PageSamples, 5000}, {300, PageSamples, 7, PageSamples}, {PageSamples, 5000, PageSamples, 1}}) {
        // These layouts put short pages at the start, in the middle and at the end.
        const auto b = AppendBlock(MakeBlock({4, 9}, counts));
        const ChannelPoints points(b, 9);
        const std::int32_t n = points.Samples();
        ASSERT_EQ(n, Document.Blocks[b].Samples);
        constexpr int kThreads = 4;
        std::atomic<int> wrong{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < kThreads; ++t) {
            readers.emplace_back([&, t] {
                // Each from its own place, in strides that hop pages.
                std::vector<std::int32_t> y(600);
                for (std::int32_t i = 0; i < n; i += 397) {
                    // Each thread starts a quarter of the block further on and steps 397 samples,
                    // wrapping round with % n.
                    const std::int32_t s = 1 + (i + t * (n / kThreads)) % n;
                    if (points.Y(s) != Code(s, 1)) ++wrong;
                    const std::int32_t got = points.Read(s, 600, y.data());
                    // Read stops at the block's end, so near the end fewer than 600 come back.
                    if (got != std::min(600, n - s + 1)) ++wrong;
                    std::int32_t lo = Code(s, 1), hi = lo;
                    for (std::int32_t k = 0; k < got; ++k) {
                        if (y[static_cast<std::size_t>(k)] != Code(s + k, 1)) ++wrong;
                        lo = std::min<std::int32_t>(lo, Code(s + k, 1));
                        hi = std::max<std::int32_t>(hi, Code(s + k, 1));
                    }
                    std::int32_t rangeLo = 0, rangeHi = 0;
                    // The range over what was read must match the extremes computed from Code.
                    points.Range(s, s + got - 1, rangeLo, rangeHi);
                    if (rangeLo != lo || rangeHi != hi) ++wrong;
                }
            });
        }
        for (std::thread& reader : readers) reader.join();
        // Wrong reads are counted across threads with an atomic; any one fails the layout.
        EXPECT_EQ(wrong, 0) << counts.size() << " pages";
    }
}

TEST_F(BlockStoreTest, CachesMadeByTheWorkersEqualAReloadAndCancelLeavesNone) {
    AppendBlock(MakeBlock({4, 9, 2}, {PageSamples, PageSamples, 5000}));
    AppendBlock(MakeBlock({0}, {100}));
    // Twenty full pages give the workers a long block.
    AppendBlock(MakeBlock({15, 3}, std::vector<int>(20, PageSamples)));
    DocumentRec built = Document;
    // The workers fill the copy's caches. These must equal what ReloadBlockCaches made for each
    // block.
    ASSERT_TRUE(BuildDocumentCaches(built));
    ASSERT_EQ(built.Caches.size(), Document.Caches.size());
    for (std::size_t b = 0; b < built.Caches.size(); ++b) {
        EXPECT_TRUE(SameCaches(Document.Blocks[b], Document.Caches[b], built.Caches[b])) << "block " << b;
    }
    QString why;
    EXPECT_TRUE(CheckDocumentInvariants(built, &why, InvariantCaches | InvariantCachePoints)) << why.toStdString();

    // With cancel already set, the build fails and leaves the copy with no caches at all.
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(BuildDocumentCaches(built, &cancel));
    EXPECT_TRUE(built.Caches.empty());
}

// Summaries hold the extremes of every run of 64 and 1024 points, whatever
// the page's width (the widths take different paths) and whichever channel
// sits in which column; the page ends exactly at its last frame.
TEST_F(BlockStoreTest, SummariesHoldTheExtremesOfEveryRunAtEveryWidth) {
    for (int width = 1; width <= DocumentChannels; ++width) {
        SCOPED_TRACE(width);
        std::vector<std::int16_t> channels;
        // Channels are placed by (c * 7 + 3) % DocumentChannels, so the cache must follow
        // ChannelOf and not the column index.
        for (int c = 0; c < width; ++c) channels.push_back(static_cast<std::int16_t>((c * 7 + 3) % DocumentChannels));
        // fileShape gives each page exactly Count slots. The short pages of 65, 3 and 1 points end
        // runs part-way.
        BlockRec block = MakeBlock(channels, {PageSamples, 1000, 65, 3, 1}, true);
        // The extreme codes, one column and slot apart each time.
        for (int k = 5; k <= PageSamples; k += 97) {
            block.Pages[0].Data(k % width, k) = -32768;
            // The 32767 goes one column and one slot later; at the page's last slot it stays in
            // that slot.
            block.Pages[0].Data((k + 1) % width, k + 1 <= PageSamples ? k + 1 : k) = 32767;
        }
        // Each width starts from a fresh document, so block 0 is the block just made.
        InitDocumentDefaults();
        AppendBlock(std::move(block));
        DocumentRec built = Document;
        ASSERT_TRUE(BuildDocumentCaches(built));
        // Both the caches AppendBlock loaded and those the workers built are checked.
        for (const DocumentRec* doc : {&Document, &built}) {
            const BlockRec& b = doc->Blocks[0];
            for (int c = 0; c < width; ++c) {
                const ChannelCache& cache = doc->Caches[0].Channels[channels[c]];
                ASSERT_EQ(cache.Column, c);
                for (std::size_t p = 0; p < b.Pages.size(); ++p) {
                    const PageRec& page = b.Pages[p];
                    const PageCache& points = cache.Pages[p];
                    ASSERT_EQ(points.Summarised, page.Count);
                    for (const auto& [run, level] : {std::pair{SummaryRun, &points.Runs}, std::pair{SummaryRun2, &points.Runs2}}) {
                        // Rounded up so a last partial run counts. Each run stores its low, then
                        // its high.
                        const std::size_t runs = (page.Count + run - 1) / run;
                        ASSERT_EQ(level->size(), 2 * runs) << "page " << p;
                        for (std::size_t r = 0; r < runs; ++r) {
                            std::int32_t lo = 32767, hi = -32768;
                            for (int k = static_cast<int>(r) * run + 1; k <= std::min<int>((r + 1) * run, page.Count); ++k) {
                                lo = std::min<std::int32_t>(lo, page.Data(c, k));
                                hi = std::max<std::int32_t>(hi, page.Data(c, k));
                            }
                            ASSERT_EQ((*level)[2 * r], lo) << "page " << p << " run " << r << " of " << run;
                            ASSERT_EQ((*level)[2 * r + 1], hi) << "page " << p << " run " << r << " of " << run;
                        }
                    }
                }
            }
        }
    }
}

TEST_F(BlockStoreTest, ReloadBlockCachesClearsChannelsTheBlockLacks) {
    const auto b = AppendBlock(MakeBlock({2, 7}, {10}));
    // A stale cache on channel 4, which the block lacks, with a column, a page and the calculated
    // flag.
    ChannelCache& stale = Document.Caches[b].Channels[4];
    stale.Column = 0;
    stale.PagesLoaded = 1;
    stale.Pages.resize(1);
    stale.Calculated = true;
    stale.Samples = 10;
    ReloadBlockCaches(b);
    // Column -1 with no pages is how a channel the block lacks is left.
    EXPECT_EQ(Document.Caches[b].Channels[4].Column, -1);
    EXPECT_TRUE(Document.Caches[b].Channels[4].Pages.empty());
    EXPECT_EQ(Document.Caches[b].Channels[7].Column, 1);
    // Point 3 of page 0 sits at x 2 and holds sample 3's code in column 1.
    EXPECT_EQ(ChannelPoints(b, 7).PagePoint(0, 3), QPoint(2, Code(3, 1)));
    // The cache takes the block's rate.
    EXPECT_EQ(Document.Caches[b].Rate, 1000.0f);
    EXPECT_TRUE(DocumentValid());
}

TEST_F(BlockStoreTest, AFullReloadClearsCalculatedPointsOfAChannelTheBlockLacks) {
    const auto b = AppendBlock(MakeBlock({2, 7}, {10}));
    // Calculated points are committed to the cache of channel 4, which the block does not hold.
    CalculatedPoints calc(b, 4);
    calc.Set(3, 99);
    ASSERT_TRUE(calc.Commit());
    ASSERT_TRUE(ChannelPoints(b, 4).Loaded());
    const std::uint64_t revision = ChannelPoints(b, 4).Revision();
    // full = true asks for a full reload, which drops the calculated points of a channel the block
    // lacks.
    bool full = true;
    ReloadChannelCache(b, 4, full);
    const ChannelCache& cache = Document.Caches[b].Channels[4];
    EXPECT_FALSE(ChannelPoints(b, 4).Loaded());
    EXPECT_TRUE(cache.Pages.empty());
    EXPECT_FALSE(cache.Calculated);
    EXPECT_NE(cache.Revision, revision) << "a renderer must see the points gone";
    EXPECT_TRUE(DocumentValid());
}

struct CutCase {
    bool before;  // CutBlockBefore, else CutBlockAfter
    std::int32_t sample;
    std::vector<int> counts;
    std::int32_t first, last;  // samples kept, in the original numbering
};

TEST_F(BlockStoreTest, CutTable) {
    const std::vector<int> shape = {16384, 16384, 100};  // samples 1..32868
    // CutBlockAfter(s) keeps 1..s and CutBlockBefore(s) keeps s..end; cuts outside the block keep
    // everything. Cutting before 20000 drops the first page and leaves 20000..32768, 12769
    // samples, of the second.
    const CutCase cases[] = {
        {false, 32868, {16384, 16384, 100}, 1, 32868},
        {false, 32869, {16384, 16384, 100}, 1, 32868},
        {false, 16384, {16384}, 1, 16384},
        {false, 16385, {16384, 1}, 1, 16385},
        {false, 20000, {16384, 3616}, 1, 20000},
        {false, 1, {1}, 1, 1},
        {true, 1, {16384, 16384, 100}, 1, 32868},
        {true, 32869, {16384, 16384, 100}, 1, 32868},
        {true, 2, {16383, 16384, 100}, 2, 32868},
        {true, 16384, {1, 16384, 100}, 16384, 32868},
        {true, 16385, {16384, 100}, 16385, 32868},
        {true, 20000, {12769, 100}, 20000, 32868},
        {true, 32868, {1}, 32868, 32868},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE((c.before ? "CutBlockBefore " : "CutBlockAfter ") + std::to_string(c.sample));
        InitDocumentDefaults();
        // A block ahead of the one cut must come through untouched.
        AppendBlock(MakeBlock({1, 4, 9}, {100}));
        const auto b = AppendBlock(MakeBlock({0, 3}, shape));
        const Date start = Document.Blocks[b].Start;
        if (c.before) {
            CutBlockBefore(b, c.sample);
        } else {
            CutBlockAfter(b, c.sample);
        }
        const BlockRec& block = Document.Blocks[b];
        EXPECT_EQ(Counts(block), c.counts);
        EXPECT_TRUE(HoldsSamples(block, c.first, c.last));
        EXPECT_EQ(block.Pages[0].Data(1, 0), 3) << "slot 0 keeps the channel numbers";
        EXPECT_EQ(Document.Header.TotalSamples, 100 + 32868) << "the callers adjust the total";
        SyncTotal();
        EXPECT_TRUE(DocumentValid());
        EXPECT_TRUE(CachesEqualFreshLoad(b));
        // The start moves to the first kept sample, exactly: (first - 1) / Rate.
        EXPECT_EQ(block.Start, start + (c.first - 1) / 1000.0 / 86400.0);
        EXPECT_TRUE(HoldsSamples(Document.Blocks[0], 1, 100));
    }
}

TEST_F(BlockStoreTest, CutAfterTheLastSampleDropsATrailingEmptyPage) {
    // A full page followed by an empty one, as recording leaves it.
    const auto b = AppendBlock(MakeBlock({0}, {16384, 0}));
    CutBlockAfter(b, 16384);
    EXPECT_EQ(Counts(Document.Blocks[b]), std::vector<int>{16384});
    // The cache drops its second page too.
    EXPECT_EQ(Document.Caches[b].Channels[0].PagesLoaded, 1);
    EXPECT_TRUE(DocumentValid());
}

TEST_F(BlockStoreTest, SplittingABlockKeepsEverySampleOnce) {
    // Duplicate, then cut the two copies apart: what a split does.
    const auto b = AppendBlock(MakeBlock({0, 1}, {16384, 16384, 500}));
    // The copy doubles TotalSamples until the cuts and SyncTotal.
    InsertBlockSlot(b);
    ASSERT_EQ(Document.Header.BlockCount, 2);
    EXPECT_EQ(Document.Header.TotalSamples, 2 * 33268);
    // The first copy keeps 1..20000 and the second 20001..33268.
    CutBlockAfter(b, 20000);
    CutBlockBefore(b + 1, 20001);
    SyncTotal();
    EXPECT_TRUE(HoldsSamples(Document.Blocks[b], 1, 20000));
    EXPECT_TRUE(HoldsSamples(Document.Blocks[b + 1], 20001, 33268));
    EXPECT_EQ(Document.Header.TotalSamples, 33268);
    EXPECT_TRUE(DocumentValid());
}

TEST_F(BlockStoreTest, InsertBlockSlotDuplicatesBlockAndCache) {
    AppendBlock(MakeBlock({0}, {10}));
    const auto b = AppendBlock(MakeBlock({2, 3}, {300}));
    AppendBlock(MakeBlock({5}, {20}));
    Document.Blocks[b].Title = QStringLiteral("Run");
    // InsertBlockSlot puts the copy right after b, so the old block 2 becomes block 3.
    EXPECT_TRUE(InsertBlockSlot(b));
    ASSERT_EQ(Document.Blocks.size(), 4u);
    EXPECT_EQ(Document.Blocks[2].Title, QStringLiteral("Run"));
    EXPECT_EQ(Document.Blocks[2].Pages[0].Data, Document.Blocks[1].Pages[0].Data);
    EXPECT_EQ(Document.Blocks[3].ChannelOf, std::vector<std::int16_t>{5});
    EXPECT_EQ(Document.Header.TotalSamples, 10 + 300 + 300 + 20);
    EXPECT_TRUE(DocumentValid());
    // An index past the last block or below 0 is refused and BlockCount stays 4.
    EXPECT_FALSE(InsertBlockSlot(4));
    EXPECT_FALSE(InsertBlockSlot(-1));
    EXPECT_EQ(Document.Header.BlockCount, 4);

    // A full document takes no copy and says so: its callers must not go on.
    const BlockRec small = MakeBlock({0}, {3}, true);
    // Filled to one below MaxBlocks with small blocks: one more copy fits. The next is refused
    // with blocks, caches and total unchanged.
    Document.Blocks.resize(MaxBlocks - 1, small);
    Document.Caches.resize(MaxBlocks - 1);
    Document.Header.BlockCount = MaxBlocks - 1;
    SyncTotal();
    EXPECT_TRUE(InsertBlockSlot(0));
    EXPECT_EQ(Document.Header.BlockCount, MaxBlocks);
    const std::int32_t total = Document.Header.TotalSamples;
    EXPECT_FALSE(InsertBlockSlot(0));
    EXPECT_EQ(Document.Header.BlockCount, MaxBlocks);
    EXPECT_EQ(Document.Blocks.size(), static_cast<std::size_t>(MaxBlocks));
    EXPECT_EQ(Document.Caches.size(), static_cast<std::size_t>(MaxBlocks));
    EXPECT_EQ(Document.Header.TotalSamples, total);
}

// Blocks told apart by their first channel and length.
std::vector<std::int16_t> Shape() {
    // Channel times 100 plus samples: channels {2, 3} with 30 samples give 230.
    std::vector<std::int16_t> shape;
    for (const BlockRec& block : Document.Blocks)
        shape.push_back(static_cast<std::int16_t>(block.ChannelOf[0] * 100 + block.Samples));
    return shape;
}

TEST_F(BlockStoreTest, DeleteAndSwapMoveBlocksWithTheirCaches) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::int16_t> shape;
    };
    // DeleteBlocks(first, count) clips a count that runs past the end. A zero count or a start
    // outside the blocks deletes nothing, and a swap with a missing block does nothing.
    const std::vector<Case> cases = {
        {"delete the middle", [] { DeleteBlocks(1, 1); }, {10, 520}},
        {"delete the first two", [] { DeleteBlocks(0, 2); }, {520}},
        {"delete past the end", [] { DeleteBlocks(2, 5); }, {10, 230}},
        {"delete nothing", [] { DeleteBlocks(1, 0); }, {10, 230, 520}},
        {"delete a missing block", [] { DeleteBlocks(3, 1); }, {10, 230, 520}},
        {"delete before the first", [] { DeleteBlocks(-1, 2); }, {10, 230, 520}},
        {"swap", [] { SwapBlocks(0, 2); }, {520, 230, 10}},
        {"swap with a missing block", [] { SwapBlocks(2, 3); }, {10, 230, 520}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InitDocumentDefaults();
        AppendBlock(MakeBlock({0}, {10}));
        AppendBlock(MakeBlock({2, 3}, {30}));
        AppendBlock(MakeBlock({5}, {20}));
        c.act();
        EXPECT_EQ(Shape(), c.shape);
        // The counts are the caller's to set; the caches must still match their blocks.
        Document.Header.BlockCount = static_cast<std::int16_t>(Document.Blocks.size());
        SyncTotal();
        EXPECT_TRUE(DocumentValid());
    }
}

TEST_F(BlockStoreTest, AppendBlockCopyAndRate) {
    AppendBlock(MakeBlock({0}, {10}));
    const auto b = AppendBlock(MakeBlock({2, 3}, {300}));
    // AdjustRate sets the rate of the block and of its cache.
    AdjustRate(b, 250.0f);
    EXPECT_EQ(Document.Blocks[b].Rate, 250.0f);
    EXPECT_EQ(Document.Caches[b].Rate, 250.0f);
    // The copy is appended at the end and its cache keeps the adjusted rate.
    EXPECT_EQ(AppendBlockCopy(b), 2);
    EXPECT_EQ(Document.Blocks[2].Pages[0].Data, Document.Blocks[1].Pages[0].Data);
    EXPECT_EQ(Document.Caches[2].Rate, 250.0f);
    Document.Header.BlockCount = 3;
    SyncTotal();
    EXPECT_TRUE(DocumentValid());
    // Missing blocks give -1.
    EXPECT_EQ(AppendBlockCopy(3), -1);
    EXPECT_EQ(AppendBlockCopy(-1), -1);

    const BlockRec small = MakeBlock({0}, {3}, true);
    // At MaxBlocks nothing more is appended and both vectors stay that size.
    Document.Blocks.resize(MaxBlocks, small);
    Document.Caches.resize(MaxBlocks);
    EXPECT_EQ(AppendBlockCopy(0), -1);
    EXPECT_EQ(Document.Blocks.size(), static_cast<std::size_t>(MaxBlocks));
    EXPECT_EQ(Document.Caches.size(), static_cast<std::size_t>(MaxBlocks));
}

TEST_F(BlockStoreTest, LoadedBlocksChangeHandsWithOrWithoutTheirCaches) {
    AppendBlock(MakeBlock({0}, {10}));
    // Refills LoadDocument with two blocks, the first holding a full page plus 7.
    const auto load = [] {
        ClearLoadDocument();
        LoadDocument.Blocks.push_back(MakeBlock({4}, {PageSamples, 7}));
        LoadDocument.Blocks.push_back(MakeBlock({1, 6}, {40}));
    };

    load();
    // AppendLoadedBlocks returns the index of the first block it appends and leaves LoadDocument
    // empty.
    EXPECT_EQ(AppendLoadedBlocks(), 1);
    EXPECT_EQ(Shape(), (std::vector<std::int16_t>{10, static_cast<std::int16_t>(400 + PageSamples + 7), 140}));
    EXPECT_TRUE(LoadDocument.Blocks.empty());
    Document.Header.BlockCount = 3;
    SyncTotal();
    EXPECT_TRUE(DocumentValid());
    EXPECT_TRUE(CachesEqualFreshLoad(1));
    EXPECT_TRUE(CachesEqualFreshLoad(2));

    // Caches made while the file was read come along; without them every block has an empty one.
    load();
    // Two caches for two blocks: TakeLoadedBlocks replaces the document's blocks and keeps the
    // caches given.
    LoadDocument.Caches.resize(2);
    LoadDocument.Caches[1].Rate = 123.0f;
    EXPECT_TRUE(TakeLoadedBlocks());
    EXPECT_EQ(Shape(), (std::vector<std::int16_t>{static_cast<std::int16_t>(400 + PageSamples + 7), 140}));
    EXPECT_EQ(Document.Caches[1].Rate, 123.0f);

    load();
    // One cache for two blocks: the call returns false and each block gets an empty cache, with
    // rate 0 and no pages loaded.
    LoadDocument.Caches.resize(1);
    EXPECT_FALSE(TakeLoadedBlocks());
    ASSERT_EQ(Document.Caches.size(), 2u);
    EXPECT_EQ(Document.Caches[1].Rate, 0.0f);
    EXPECT_EQ(Document.Caches[0].Channels[4].PagesLoaded, 0);
}

TEST_F(BlockStoreTest, ReplaceChannelCacheHandsBackTheOldOneWithANewRevision) {
    const auto b = AppendBlock(MakeBlock({2}, {100}));
    const ChannelCache loaded = Document.Caches[b].Channels[2];
    ChannelCache other;
    other.Samples = 5;
    // other carries the loaded revision, yet the cache put in gets a higher one.
    other.Revision = loaded.Revision;
    const ChannelCache old = ReplaceChannelCache(b, 2, other);
    EXPECT_EQ(old.Samples, 100);
    EXPECT_EQ(old.Revision, loaded.Revision);
    EXPECT_EQ(Document.Caches[b].Channels[2].Samples, 5);
    // The renderer must see the points changed even when the cache put back had been shown before.
    EXPECT_GT(Document.Caches[b].Channels[2].Revision, loaded.Revision);
    // Putting the old cache back also gets a new revision, so it differs from the one loaded
    // first.
    const ChannelCache back = ReplaceChannelCache(b, 2, old);
    EXPECT_EQ(back.Samples, 5);
    EXPECT_TRUE(CachesEqualFreshLoad(b));
    EXPECT_NE(Document.Caches[b].Channels[2].Revision, loaded.Revision);

    // A missing block or channel 16 gives an empty cache back and changes nothing.
    EXPECT_EQ(ReplaceChannelCache(1, 2, other).Samples, 0);
    EXPECT_EQ(ReplaceChannelCache(b, 16, other).Samples, 0);
    EXPECT_EQ(Document.Caches[b].Channels[2].Samples, 100);
}

struct RepackCase {
    std::vector<int> counts;
    std::vector<int> packed;
};

TEST_F(BlockStoreTest, RepackTable) {
    // Repacking moves frames forward into full pages in order, drops empty pages and leaves the
    // rest on the last page. {5000, 16384, 16384, 300} holds 38068 and becomes {16384, 16384,
    // 5300}.
    const RepackCase cases[] = {
        {{100, 16384}, {16384, 100}},
        {{100, 50, 16384}, {16384, 150}},
        {{16384, 0}, {16384}},
        {{0, 16384, 5}, {16384, 5}},
        {{5000, 16384, 16384, 300}, {16384, 16384, 5300}},
        {{16384, 16384, 7}, {16384, 16384, 7}},
        {{3}, {3}},
    };
    for (const RepackCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.counts));
        // fileShape pages have exactly Count slots, so repacking must grow pages it fills.
        BlockRec block = MakeBlock({0, 6, 11}, c.counts, true);
        ASSERT_TRUE(RepackBlockPages(block));
        EXPECT_EQ(Counts(block), c.packed);
        EXPECT_TRUE(HoldsSamples(block, 1, block.Samples));
        QString why;
        EXPECT_TRUE(CheckBlockInvariants(block, &why, true)) << why.toStdString();
        // A last page holds what it was read with or the frames left to place,
        // never a full page for a few frames.
        for (std::size_t p = 0; p + 1 < block.Pages.size(); ++p) EXPECT_EQ(block.Pages[p].Data.LastSlot(), PageSamples);
        // Slot 0 still holds the channel numbers: column 2 is channel 11.
        EXPECT_EQ(block.Pages[0].Data(2, 0), 11);
    }
}

TEST_F(BlockStoreTest, RepackLeavesShortOrInconsistentBlocksAsRead) {
    // Blocks of two samples or fewer, in one page or two, and an empty block come back as read,
    // and the call reports success.
    for (const std::vector<int>& counts : {std::vector<int>{1, 1}, std::vector<int>{2}, std::vector<int>{}}) {
        BlockRec block = MakeBlock({0}, counts, true);
        const BlockRec before = block;
        EXPECT_TRUE(RepackBlockPages(block));
        EXPECT_EQ(Counts(block), Counts(before));
        for (std::size_t p = 0; p < block.Pages.size(); ++p) EXPECT_EQ(block.Pages[p].Data, before.Pages[p].Data);
    }
    // Samples is one more than the pages hold, so repacking is refused and the counts stay.
    BlockRec wrongTotal = MakeBlock({0}, {100, 16384}, true);
    wrongTotal.Samples += 1;
    EXPECT_FALSE(RepackBlockPages(wrongTotal));
    EXPECT_EQ(Counts(wrongTotal), (std::vector<int>{100, 16384}));
    // A page claiming 16385 samples, more than a page holds, is refused.
    BlockRec overfull = MakeBlock({0}, {100, 16384}, true);
    overfull.Pages[0].Count = 16385;
    overfull.Samples = 16385 + 16384;
    EXPECT_FALSE(RepackBlockPages(overfull));
    // A page with fewer slots than its Count is refused.
    BlockRec shortData = MakeBlock({0}, {100, 200}, true);
    shortData.Pages[1].Data.ResizeSlots(100);
    EXPECT_FALSE(RepackBlockPages(shortData));
}

TEST_F(BlockStoreTest, CommitWritesCalculatedPointsSaturated) {
    InitDocumentDefaults();
    Document.Header.GraphCount = 4;
    Document.Graphs.resize(4);
    const auto b = AppendBlock(MakeBlock({0, 1}, {16384, 3}));
    AppendBlock(MakeBlock({0}, {5}));
    EXPECT_FALSE(HasCalculatedData());
    // The calculator leaves channel 12, which block b does not hold, in the cache.
    CalculatedPoints calc(b, 12);
    // Starts from channel 0's codes, then sets the scale, the offset and values beyond 16 bits.
    std::vector<std::int32_t> codes(calc.Samples());
    ASSERT_EQ(ChannelPoints(b, 0).Read(1, calc.Samples(), codes.data()), calc.Samples());
    calc.Write(1, calc.Samples(), codes.data());
    calc.SetScale(-2.5f, 1.0f);
    calc.Set(1, 40000);
    calc.Set(2, -40000);
    calc.Set(PageSamples + 3, 123);
    ASSERT_TRUE(calc.Commit());
    EXPECT_EQ(ChannelPoints(b, 12).Y(1), 40000) << "the cache keeps values beyond 16 bits";
    EXPECT_EQ(ChannelPoints(b, 12).Y(PageSamples + 3), 123);
    EXPECT_TRUE(HasCalculatedData());
    EXPECT_TRUE(ChannelHasCalculatedData(12));
    EXPECT_FALSE(ChannelHasCalculatedData(0));

    // The commit adds a column for channel 12 to block b with the calculated scale and offset,
    // writing codes clamped to 16 bits.
    CommitCalculatedChannel(12);
    const BlockRec& block = Document.Blocks[b];
    ASSERT_EQ(block.Columns, 3);
    EXPECT_EQ(block.ChannelOf[2], 12);
    EXPECT_EQ(block.Scale[2], -2.5f);
    EXPECT_EQ(block.Offset[2], 1.0f);
    EXPECT_EQ(block.Pages[0].Data(2, 0), 12);
    EXPECT_EQ(block.Pages[0].Data(2, 1), 32767) << "40000 saturates instead of wrapping to -25536";
    EXPECT_EQ(block.Pages[0].Data(2, 2), -32768);
    // Samples not set keep the codes copied from channel 0.
    EXPECT_EQ(block.Pages[0].Data(2, 3), Code(3, 0));
    EXPECT_EQ(block.Pages[1].Data(2, 3), 123);
    EXPECT_TRUE(HoldsSamples(block, 1, 16387, 2)) << "the old columns keep their codes";
    EXPECT_EQ(Document.Caches[b].Channels[12].Column, 2);
    EXPECT_FALSE(HasCalculatedData());
    EXPECT_EQ(Document.Blocks[1].Columns, 1) << "a block without calculated points is left alone";
    EXPECT_EQ(block.Pages[1].Data.LastSlot(), 3) << "the pages keep their filled slots only";
    EXPECT_TRUE(DocumentValid(InvariantCaches));
}

// The calculator keeps a scale or offset change of another channel as that
// channel's codes under a new scale: committed, those codes go into the
// channel's column; and a column overwritten first leaves the copies that
// read it showing what they showed.
TEST_F(BlockStoreTest, CommitWritesCopiesOfAnotherColumnAndKeepsCopiesOfAColumnItOverwrites) {
    // Two columns, channels 0 and 1, over a full page and 3 samples.
    const auto b = AppendBlock(MakeBlock({0, 1}, {16384, 3}));
    const std::vector<std::int32_t> original = [&] {
        std::vector<std::int32_t> codes(16387);
        ChannelPoints(b, 0).Read(1, 16387, codes.data());
        return codes;
    }();
    // Copies channel 0's cache under another channel with a new scale and offset, marked
    // calculated.
    const auto copyOf0 = [&](std::int16_t channel, float scale, float offset) {
        ChannelCache cache = Document.Caches[b].Channels[0];
        cache.Scale = scale;
        cache.Offset = offset;
        cache.Calculated = true;
        ReplaceChannelCache(b, channel, std::move(cache));
    };
    copyOf0(9, -3276.8f, 0.0f);   // a channel the block lacks
    copyOf0(1, 3276.8f, 1.0f);    // one it holds
    copyOf0(10, 3276.8f, -1.0f);  // left uncommitted while channel 0 is
    CalculatedPoints sum(b, 0);
    // Channel 0 itself gets the new values s % 2000.
    for (std::int32_t s = 1; s <= sum.Samples(); ++s) sum.Set(s, s % 2000);
    ASSERT_TRUE(sum.Commit());

    // Channel 0 is committed first, overwriting the column that channel 10's copy reads from.
    CommitCalculatedChannel(0);
    std::vector<std::int32_t> shown(16387);
    ChannelPoints(b, 10).Read(1, 16387, shown.data());
    EXPECT_EQ(shown, original) << "a copy of the column written keeps its points";
    EXPECT_TRUE(ChannelHasCalculatedData(10));
    // Then channels 1, 9 and 10 are committed; 9 and 10 get new columns after 0 and 1.
    for (std::int16_t ch : {1, 9, 10}) CommitCalculatedChannel(ch);

    const BlockRec& block = Document.Blocks[b];
    ASSERT_EQ(block.ChannelOf, (std::vector<std::int16_t>{0, 1, 9, 10}));
    const std::vector<float> scales{3276.8f, 3276.8f, -3276.8f, 3276.8f};
    const std::vector<float> offsets{0.0f, 1.0f, 0.0f, -1.0f};
    EXPECT_EQ(block.Scale, scales);
    EXPECT_EQ(block.Offset, offsets);
    std::int32_t s = 0;
    for (const PageRec& page : block.Pages) {
        for (int k = 1; k <= page.Count; ++k, ++s) {
            ASSERT_EQ(page.Data(0, k), (s + 1) % 2000) << s;
            // Columns 1..3 hold channel 0's codes from before its commit.
            for (int c = 1; c <= 3; ++c) ASSERT_EQ(page.Data(c, k), original[s]) << "column " << c << " sample " << s;
        }
    }
    EXPECT_FALSE(HasCalculatedData());
    EXPECT_TRUE(DocumentValid());
}

TEST_F(BlockStoreTest, AddBlockColumnReadsZeroEverywhere) {
    const auto b = AppendBlock(MakeBlock({3}, {40, 16384}));
    // The new column is index 1. It reads 0 in every filled slot and has 9 in slot 0.
    EXPECT_EQ(AddBlockColumn(b, 9), 1);
    const BlockRec& block = Document.Blocks[b];
    EXPECT_EQ(block.ChannelOf, (std::vector<std::int16_t>{3, 9}));
    for (const PageRec& page : block.Pages) {
        EXPECT_EQ(page.Data(1, 0), 9);
        for (int k = 1; k <= page.Count; ++k) ASSERT_EQ(page.Data(1, k), 0);
    }
    EXPECT_TRUE(HoldsSamples(block, 1, 16424, 1));
    // A missing block gives -1.
    EXPECT_EQ(AddBlockColumn(5, 1), -1);
}

TEST_F(BlockStoreTest, BlockInfoText) {
    // 12346 samples at 1000 Hz give a duration of (12346 - 1) / 1000 = 12.345 s.
    BlockRec block = MakeBlock({0, 1, 2, 4}, {12346});
    block.Title = QStringLiteral("Run");
    block.Start = DateFromDateTime(QDateTime(QDate(2024, 3, 5), QTime(13, 5, 7)));
    AppendBlock(block);
    // Lines end in CRLF. Channels 0, 1, 2 and 4 show one-based as 1-3,5.
    const QString expected = QStringLiteral(
        "Block 1\r\nTitle: \"Run\"\r\nADC: \"Oscill\"\r\nDate: 5 Mar 2024\r\nTime: 13:05:07\r\n"
        "Channels: 1-3,5\r\nRate: 1 kHz\r\nDuration: 12.345 s\r\nSamples: 12346\r\n\r\nNote:\r\n");
    EXPECT_EQ(BlockInfoText(0), expected);
    Document.Blocks[0].Note = QStringLiteral("first line\r\nsecond");
    EXPECT_TRUE(BlockInfoText(0).endsWith(QStringLiteral("Note:\r\nfirst line\r\nsecond")));
    // A missing block gives an empty text.
    EXPECT_EQ(BlockInfoText(1), QString());
    EXPECT_EQ(BlockInfoText(-1), QString());
}

TEST_F(BlockStoreTest, OperationsOnMissingBlocksDoNothing) {
    AppendBlock(MakeBlock({0}, {10}));
    // Every call below names a missing block or channel, and the document must be left as it was.
    const DocumentRec before = Document;
    bool full = false;
    ReloadChannelCache(3, 0, full);
    ReloadChannelCache(0, 16, full);
    ReloadBlockCaches(-2);
    CutBlockAfter(1, 5);
    CutBlockBefore(-1, 5);
    CommitChannelInBlock(2, 0);
    CommitCalculatedChannel(-1);
    EXPECT_EQ(Counts(Document.Blocks[0]), Counts(before.Blocks[0]));
    EXPECT_TRUE(DocumentValid());
}

}  // namespace
