// Chart and setting files: the byte image, round trips, the reader's
// refusals (the open document untouched) and safe saving.
#include "TestFiles.h"
#include "FileCallFailure.h"
#include "FileSizeLimit.h"
#include "BlockStore.h"
#include "CacheBuilder.h"
#include "CalculatedPoints.h"
#include "DialogScript.h"
#include "DocFile.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "mMain.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLoggingCategory>
#include <QtEndian>

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using quilltest::ReadAll;
using quilltest::WriteAll;

// Lays out little-endian bytes independently of the writer, remembering
// where named fields start so the failure cases can damage them.
struct Bytes {
    // The image being built; each helper appends to its end and returns the same object so that
    // calls chain.
    QByteArray data;
    // Byte offset at which each named field starts, filled by Mark and read by the tests that
    // patch one field of a finished image.
    std::map<std::string, int> at;
    // Records the current end of data under name, so the next value appended starts at that
    // offset; marking a name again replaces the earlier offset.
    Bytes& Mark(const std::string& name) { at[name] = static_cast<int>(data.size()); return *this; }
    Bytes& Raw(const QByteArray& b) { data.append(b); return *this; }
    Bytes& Tag(const char* t) { data.append(t, 4); return *this; }
    Bytes& U8(std::uint8_t v) { data.append(static_cast<char>(v)); return *this; }
    // qToLittleEndian stores the value's low byte first whatever the host's order, which is the
    // order the reader expects.
    Bytes& I16(std::int16_t v) { char b[2]; qToLittleEndian(v, b); data.append(b, 2); return *this; }
    Bytes& I32(std::int32_t v) { char b[4]; qToLittleEndian(v, b); data.append(b, 4); return *this; }
    // Copies the float's bit pattern into an integer and writes it through I32, so a NaN or
    // infinity reaches the file unchanged rather than being converted as a number.
    Bytes& F32(float v) { std::uint32_t u; std::memcpy(&u, &v, 4); return I32(static_cast<std::int32_t>(u)); }
    Bytes& F64(double v) { char b[8]; std::memcpy(b, &v, 8); data.append(b, 8); return *this; }
    Bytes& Zero(int n) { data.append(n, '\0'); return *this; }
    // Writes a length-prefixed text: a 16-bit byte count, then the bytes with no terminator, so
    // Text("") gives just two zero bytes.
    Bytes& Text(const QByteArray& ansi) { I16(static_cast<std::int16_t>(ansi.size())); return Raw(ansi); }
    // A one-dimensional array descriptor: dimension count 1, element count n, lower bound 0, 10
    // bytes in all; the damage cases patch its count at offset 2 and its lower bound at offset 6.
    Bytes& Desc1(std::int32_t n) { return I16(1).I32(n).I32(0); }
};

const QByteArray kCyrillicUnit("\xEC\xE3\x2F\xEB");  // "мг/л" in Windows-1251

// Builds a block whose pages hold the given frames; every page keeps the
// full slot range the recording step gives it.
BlockRec MakeBlock(std::vector<std::int16_t> channels, const std::vector<std::vector<std::int16_t>>& pages) {
    // Scale 1 and Offset 0 per column are the values FixtureImage expects for block 1, which keeps
    // them.
    BlockRec b;
    b.Columns = static_cast<std::int16_t>(channels.size());
    b.ChannelOf = channels;
    b.Scale.assign(channels.size(), 1.0f);
    b.Offset.assign(channels.size(), 0.0f);
    for (const auto& codes : pages) {
        PageRec page;
        // Whole frames only: 12 codes over 3 channels give Count 4; a remainder that does not fill
        // a frame is dropped from the count.
        page.Count = static_cast<std::int32_t>(codes.size() / channels.size());
        // Every page is allocated with all PageSamples data slots plus the header slot, even when
        // only a few frames are used; the saver cuts it back to Count+1 slots.
        page.Data.Reset(b.Columns, PageSamples);
        // Slot 0 of each page holds the channel number of each column; the samples start at slot
        // 1, so sample k of a page is Data(column, k).
        for (int c = 0; c < b.Columns; ++c) page.Data(c, 0) = channels[c];
        // Copies the codes frame by frame from slot 1 on, 2 bytes per code; the codes must fit in
        // PageSamples frames.
        std::memcpy(page.Data.Frame(1), codes.data(), codes.size() * 2);
        // Samples is the sum of the page counts, the rule the reader checks ("block Samples differ
        // from the sum").
        b.Samples += page.Count;
        b.Pages.push_back(std::move(page));
    }
    b.PageCount = static_cast<std::int32_t>(b.Pages.size());
    return b;
}

// Makes the block, recorded at rate with 16 bits, the document's only one.
void UseOnlyBlock(BlockRec block, float rate, std::int32_t totalSamples) {
    // The block's own Rate and Bits are overwritten here, so callers pass them as arguments
    // instead.
    block.Rate = rate;
    block.Bits = 16;
    Document.Blocks = {std::move(block)};
    // One cache per block must exist before ReloadBlockCaches or a save touches the block.
    Document.Caches.assign(1, BlockCache{});
    Document.Header.BlockCount = 1;
    Document.Header.CurBlock = 0;
    // TotalSamples must equal the sum of the blocks' Samples, or a load of the saved file is
    // refused ("total not the sum").
    Document.Header.TotalSamples = totalSamples;
}

// The fixture: 2 graphs, blocks of 3 channels, one page each.
void MakeFixture() {
    // Resets the shared Document to its defaults, so each test starts from the same state whatever
    // earlier tests changed.
    InitScaleSteps();
    InitDocumentDefaults();
    DocHeader& h = Document.Header;
    h.GraphCount = 2;
    h.CurGraph = 1;
    h.BlockCount = 2;
    h.CurBlock = 1;
    // 7 is block 0's 4 samples plus block 1's 3, as the reader requires.
    h.TotalSamples = 7;
    h.TimeScale = 3;
    h.ViewRight = 1234;
    h.ViewOffset = -7;
    h.Rate = 250.0f;
    h.ADCName = "Oscill";
    h.Notes = "Common\r\nnotes";
    Document.Graphs.resize(2);
    Document.Graphs[0].Position = 100;
    Document.Graphs[0].Zero = -3;
    Document.Graphs[1].Channel = 5;
    Document.Graphs[1].Position = 300;
    Document.Graphs[1].VoltsPerDiv = 0.5f;
    // Only channels 1 and 5 differ from the defaults; FixtureImage writes those two channel
    // records differently and all the others alike.
    ChannelRec& c1 = Document.Channels[1];
    c1.Title = QString::fromUtf8("мг/л");
    c1.RangeIndex = 2;
    c1.Gain = -1.0f;
    c1.Offset = 0.5f;
    c1.PrintA = 1.5f;
    c1.PrintB = 2.0f;
    Document.Channels[5].Spare = "x";

    // 12 codes over channels 0, 1 and 5 make one page of 4 frames; 32767 and -32768 in the two
    // blocks check that the extreme 16-bit codes survive.
    BlockRec b0 = MakeBlock({0, 1, 5}, {{10, 20, 30, 11, 21, 31, -12, -22, -32, 13, 23, 32767}});
    b0.Rate = 1000.0f;
    b0.Bits = 12;
    b0.ADCName = "Oscill";
    b0.Title = "First";
    b0.Start = 45000.5;
    b0.Scale = {3276.7f, -10.0f, 1.0f};
    b0.Offset = {0.0f, 0.25f, -1.0f};
    // Block 1 lists its channels in a different order (2, 0, 1), so a reader that ignores
    // ChannelOf would misplace its columns.
    BlockRec b1 = MakeBlock({2, 0, 1}, {{1, 2, 3, 4, 5, 6, 7, 8, -32768}});
    b1.Rate = 10.0f;
    b1.Bits = 16;
    b1.Title = "Second";
    b1.Note = "note";
    b1.Start = 45001.25;
    Document.Blocks = {b0, b1};
    Document.Caches.assign(2, BlockCache{});
    // Set so that a successful chart save can be seen to clear it.
    Modified = true;
}

// The fixture's chart image, laid out field by field from the file layout.
Bytes FixtureImage(const char* magic = "QMC", bool withBlocks = true) {
    // Fields are laid out here independently of the writer, so an error in the writer's layout
    // shows up as a byte mismatch instead of cancelling itself out in a round trip.
    Bytes x;
    // Three magic letters and a zero byte; "magic without its zero" patches offset 3.
    x.Mark("magic").Raw(QByteArray(magic, 3)).Zero(1);
    // Major 2, minor 1, revision 4; the version tests patch the first two values.
    x.Mark("version").I16(2).I16(1).I16(4);
    x.Mark("ChannelCount").I16(16);
    x.Mark("GraphCount").I16(2);
    x.Mark("CurGraph").I16(1);
    x.Mark("BlockCount").I16(2);
    x.Mark("CurBlock").I16(1);
    // TotalSamples ends up at byte 20: 4 magic bytes, 6 of version and 5 counts of 2 bytes each;
    // the memory test patches it at that offset.
    x.Mark("TotalSamples").I32(7);
    // TimeScale, 2 reserved bytes, ViewRight, ViewOffset, then the header rate at TimeScale+12,
    // where "header rate NaN" patches it.
    x.Mark("TimeScale").I16(3).Zero(2).I32(1234).I32(-7).F32(250.0f);
    // The two header texts followed by 12 reserved bytes that the reader keeps in Header.Reserved.
    x.Mark("ADCName").Text("Oscill").Text("Common\r\nnotes").Zero(12);
    // Graph 0 keeps the default channel 0, zero 0 and 10 volts per division; graph 1 carries the
    // fixture's channel 5 and 0.5.
    const std::int16_t graphChannels[2] = {0, 5};
    const std::int32_t positions[2] = {100, 300};
    const std::int32_t zeros[2] = {-3, 0};
    const float volts[2] = {10.0f, 0.5f};
    for (int g = 0; g < 2; ++g) {
        // A graph record is 24 bytes: tag, channel at +4, 2 reserved bytes at +6, position, zero,
        // volts per division at +16, then 4 reserved bytes.
        x.Mark("graph" + std::to_string(g)).Tag("QMGr").I16(graphChannels[g]).Zero(2);
        x.I32(positions[g]).I32(zeros[g]).F32(volts[g]).Zero(4);
    }
    for (int c = 0; c < 16; ++c) {
        // A channel record begins with its tag and its colour at +4; default colours run 0..11, so
        // channels 12..15 get 0..3.
        x.Mark("channel" + std::to_string(c)).Tag("ADCh").I16(static_cast<std::int16_t>(c % 12));
        // Pattern at +6 and DivIndex at +8 get their own marks so the repair tests can patch them.
        x.Mark("channel" + std::to_string(c) + ".Pattern").I16(1);
        x.Mark("channel" + std::to_string(c) + ".DivIndex").I16(6).I16(0);
        // RangeIndex at +12 (2 for channel 1), then 2 reserved bytes at +14.
        x.I16(c == 1 ? 2 : 0).Zero(2);
        // Gain, Offset, PrintA and PrintB at +16, +20, +24 and +28, the offsets the damage cases
        // use.
        x.F32(c == 1 ? -1.0f : 0.0f).F32(c == 1 ? 0.5f : 0.0f).F32(c == 1 ? 1.5f : 0.0f).F32(c == 1 ? 2.0f : 0.0f);
        // The title is stored as ANSI bytes, so channel 1's unit appears in the image as
        // kCyrillicUnit's bytes; channel 5's spare text is "x".
        x.Text(c == 1 ? kCyrillicUnit : QByteArray()).Text(c == 5 ? QByteArray("x") : QByteArray()).Zero(4);
    }
    // A setting file stops after the channel records.
    if (!withBlocks) return x;
    // Block 0.
    x.Mark("b0").Tag("ADBl").Mark("b0.Samples").I32(4).Mark("b0.Rate").F32(1000.0f).Mark("b0.Bits").U8(12).Zero(3);
    x.Text("Oscill").Text("First").Text("");
    // Start is an 8-byte double followed by 4 reserved bytes, then Columns and 2 more reserved
    // bytes.
    x.Mark("b0.Start").F64(45000.5).Zero(4).Mark("b0.Columns").I16(3).Zero(2);
    // b0.ChannelOf2 marks the third entry (channel 5) so a single entry can be made out of range.
    x.Mark("b0.ChannelOf").Desc1(3).I16(0).I16(1).Mark("b0.ChannelOf2").I16(5);
    x.Mark("b0.Scale").Desc1(3).Mark("b0.Scale0").F32(3276.7f).F32(-10.0f).F32(1.0f);
    x.Mark("b0.Offset").Desc1(3).F32(0.0f).F32(0.25f).F32(-1.0f);
    // PageCount and the page descriptor's count must agree; "page count not the descriptor"
    // patches b0.Pages+2.
    x.Mark("b0.PageCount").I32(1).Mark("b0.Pages").Desc1(1);
    // Page Count 4 at b0.page0.Count.
    x.Mark("b0.page0").Tag("ADPt").Mark("b0.page0.Count").I32(4);
    // The page data carries a two-dimensional descriptor: 2 dimensions, 3 columns from 0, 5 slots
    // from 0; 5 is Count+1 since slot 0 holds the channel numbers.
    x.Mark("b0.page0.Data").I16(2).I32(3).I32(0).Mark("b0.page0.slots").I32(5).I32(0);
    // The first three values are slot 0 (channels 0, 1, 5); the rest are the 4 frames of samples.
    for (std::int16_t v : {0, 1, 5, 10, 20, 30, 11, 21, 31, -12, -22, -32, 13, 23, 32767}) x.I16(v);
    // Block 1.
    x.Mark("b1").Tag("ADBl").I32(3).F32(10.0f).U8(16).Zero(3);
    x.Text("").Text("Second").Text("note");
    x.F64(45001.25).Zero(4).I16(3).Zero(2);
    x.Desc1(3).I16(2).I16(0).I16(1);
    x.Desc1(3).F32(1.0f).F32(1.0f).F32(1.0f);
    x.Desc1(3).F32(0.0f).F32(0.0f).F32(0.0f);
    // PageCount 1 and its descriptor of one page.
    x.I32(1).Desc1(1);
    // One page of Count 3 stored in 4 slots of 3 columns.
    x.Tag("ADPt").I32(3).I16(2).I32(3).I32(0).I32(4).I32(0);
    for (std::int16_t v : {2, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, -32768}) x.I16(v);
    return x;
}

// Every field of two documents but the caches; page codes over slots 0..Count.
void ExpectSameDocument(const DocumentRec& a, const DocumentRec& b) {
    // Header fields are compared one by one so a failure names the field that differs.
    const DocHeader &x = a.Header, &y = b.Header;
    EXPECT_EQ(x.Magic, y.Magic);
    EXPECT_EQ(x.VerMajor, y.VerMajor);
    EXPECT_EQ(x.VerMinor, y.VerMinor);
    EXPECT_EQ(x.VerRevision, y.VerRevision);
    EXPECT_EQ(x.ChannelCount, y.ChannelCount);
    EXPECT_EQ(x.GraphCount, y.GraphCount);
    EXPECT_EQ(x.CurGraph, y.CurGraph);
    EXPECT_EQ(x.BlockCount, y.BlockCount);
    EXPECT_EQ(x.CurBlock, y.CurBlock);
    EXPECT_EQ(x.TotalSamples, y.TotalSamples);
    EXPECT_EQ(x.TimeScale, y.TimeScale);
    EXPECT_EQ(x.ViewRight, y.ViewRight);
    EXPECT_EQ(x.ViewOffset, y.ViewOffset);
    EXPECT_EQ(x.Rate, y.Rate);
    EXPECT_EQ(x.ADCName, y.ADCName);
    EXPECT_EQ(x.Notes, y.Notes);
    EXPECT_EQ(x.Reserved, y.Reserved);
    ASSERT_EQ(a.Graphs.size(), b.Graphs.size());
    for (std::size_t g = 0; g < a.Graphs.size(); ++g) {
        const GraphRec &p = a.Graphs[g], &q = b.Graphs[g];
        EXPECT_TRUE(p.Tag == q.Tag && p.Channel == q.Channel && p.Position == q.Position && p.Zero == q.Zero &&
                    p.VoltsPerDiv == q.VoltsPerDiv && p.Reserved == q.Reserved)
            << "graph " << g;
    }
    ASSERT_EQ(a.Channels.size(), b.Channels.size());
    for (std::size_t c = 0; c < a.Channels.size(); ++c) {
        const ChannelRec &p = a.Channels[c], &q = b.Channels[c];
        EXPECT_TRUE(p.Tag == q.Tag && p.Color == q.Color && p.Pattern == q.Pattern && p.DivIndex == q.DivIndex &&
                    p.Reserved1 == q.Reserved1 && p.RangeIndex == q.RangeIndex && p.Gain == q.Gain &&
                    p.Offset == q.Offset && p.PrintA == q.PrintA && p.PrintB == q.PrintB && p.Title == q.Title &&
                    p.Spare == q.Spare && p.Reserved2 == q.Reserved2)
            << "channel " << c;
    }
    ASSERT_EQ(a.Blocks.size(), b.Blocks.size());
    for (std::size_t i = 0; i < a.Blocks.size(); ++i) {
        const BlockRec &p = a.Blocks[i], &q = b.Blocks[i];
        EXPECT_TRUE(p.Tag == q.Tag && p.Samples == q.Samples && p.Rate == q.Rate && p.Bits == q.Bits &&
                    p.ADCName == q.ADCName && p.Title == q.Title && p.Note == q.Note && p.Start == q.Start &&
                    p.Reserved == q.Reserved && p.Columns == q.Columns && p.ChannelOf == q.ChannelOf &&
                    p.Scale == q.Scale && p.Offset == q.Offset && p.PageCount == q.PageCount)
            << "block " << i;
        ASSERT_EQ(p.Pages.size(), q.Pages.size());
        for (std::size_t k = 0; k < p.Pages.size(); ++k) {
            ASSERT_EQ(p.Pages[k].Count, q.Pages[k].Count);
            // Slots 0..Count only: slot 0 holds the channel numbers, and slots past Count are not
            // saved, so they may differ between a document in memory and one read back.
            for (int s = 0; s <= p.Pages[k].Count; ++s) {
                // Compares one frame of Columns codes at 2 bytes each.
                ASSERT_EQ(0, std::memcmp(p.Pages[k].Data.Frame(s), q.Pages[k].Data.Frame(s), 2 * p.Columns))
                    << "block " << i << " page " << k << " slot " << s;
            }
        }
    }
}

// Each test starts from the fixture document, an empty LoadDocument, no text export and its own
// folder; message boxes go to the DialogScript member instead of the screen.
class DocFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The save errors carry this title as their caption, as several tests expect.
        AppTitle = "Quillmeter";
        SetTextExport(nullptr);
        MakeFixture();
        // Cleared so a test can tell what a load put there; the reader fills LoadDocument and
        // leaves Document alone.
        LoadDocument = DocumentRec{};
        // A separate folder per test keeps the file comparisons of one test free of the files of
        // another.
        dir = quilltest::CaseFolder();
    }
    void TearDown() override { SetTextExport(nullptr); }
    // Opens what LoadDocument holds as the main window does.
    void OpenLoaded() {
        // A load fills only LoadDocument; this copies it into the open document and then builds
        // one cache per block, the order the caches need.
        Document = LoadDocument;
        Document.Caches.assign(Document.Blocks.size(), BlockCache{});
        for (std::size_t b = 0; b < Document.Blocks.size(); ++b) ReloadBlockCaches(static_cast<std::int16_t>(b));
    }

    // The message boxes shown since the last Forget().
    std::vector<DialogScript::Shown> Messages() const {
        // Dialogs() only grows during a test; forgotten is an index into it, so the slice holds
        // just the dialogs of the current step.
        return {script.Dialogs().begin() + forgotten, script.Dialogs().end()};
    }
    // Called before each step of a loop so that Messages() counts only that step's dialogs.
    void Forget() { forgotten = script.Dialogs().size(); }

    DialogScript script;
    std::size_t forgotten = 0;
    QString dir;
};

TEST_F(DocFiles, ChartImageMatchesTheLayoutByteForByte) {
    const QString path = dir + "/doc.qmc";
    // A chart save also cuts every page in memory to Count+1 slots, which the last check of this
    // test relies on.
    ASSERT_TRUE(SaveDocumentFile(path));
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(Modified);
    const QByteArray expected = FixtureImage().data;
    // Hex strings make gtest show where the first differing byte is.
    EXPECT_EQ(ReadAll(path).toHex().toStdString(), expected.toHex().toStdString());
    // The pages are cut to their samples in memory too.
    EXPECT_EQ(Document.Blocks[0].Pages[0].Data.LastSlot(), 4);
}

TEST_F(DocFiles, SettingImageHoldsNoBlock) {
    const QString path = dir + "/doc.QMS";  // the extension's case does not matter
    Modified = true;
    ASSERT_TRUE(SaveDocumentFile(path));
    // A setting file holds no samples, so saving one leaves the document unsaved.
    EXPECT_TRUE(Modified);  // only a chart marks the document saved
    EXPECT_EQ(ReadAll(path).toHex().toStdString(), FixtureImage("QMS", false).data.toHex().toStdString());

    const DocumentRec saved = Document;
    ASSERT_TRUE(LoadDocumentFile(path));
    EXPECT_TRUE(LoadDocument.Blocks.empty());
    EXPECT_EQ(LoadDocument.Header.Magic, (Tag4{'Q', 'M', 'S', '\0'}));
    // The counts are those of the document that was saved, although no block follows them in the
    // file.
    EXPECT_EQ(LoadDocument.Header.BlockCount, 2);  // the header keeps the document's counts
    DocumentRec expected = saved;
    expected.Blocks.clear();
    expected.Header.Magic = {'Q', 'M', 'S', '\0'};
    ExpectSameDocument(LoadDocument, expected);
}

TEST_F(DocFiles, ChartRoundTripGivesTheSameModel) {
    const QString path = dir + "/doc.qmc";
    ASSERT_TRUE(SaveDocumentFile(path));
    const DocumentRec saved = Document;
    Document.Header.Notes = "changed after saving";
    ASSERT_TRUE(LoadDocumentFile(path));
    EXPECT_TRUE(Messages().empty());
    // Both the save and the load leave Document as it was; the notes changed after saving stay.
    EXPECT_EQ(Document.Header.Notes, "changed after saving");  // the open document is not touched
    ExpectSameDocument(LoadDocument, saved);
    OpenLoaded();
    QString why;
    EXPECT_TRUE(CheckDocumentInvariants(Document, &why,
                                        InvariantCaches | InvariantPackedPages | InvariantCachePoints))
        << why.toStdString();
}

TEST_F(DocFiles, CutPagesComeBackPacked) {
    // A first page cut to 100 samples, a full one and a short last one.
    std::vector<std::int16_t> a(100), b(PageSamples), c(50);
    // Distinct values in each page let a misplaced sample be found by its index.
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::int16_t>(i);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::int16_t>(1000 + i);
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<std::int16_t>(-1 - static_cast<int>(i));
    const BlockRec block = MakeBlock({3}, {a, b, c});
    // The block has PageSamples+150 samples over three pages: 100, a full page and 50.
    UseOnlyBlock(block, 100.0f, block.Samples);

    const QString path = dir + "/cut.qmc";
    ASSERT_TRUE(SaveDocumentFile(path));
    ASSERT_TRUE(LoadDocumentFile(path));
    const BlockRec& loaded = LoadDocument.Blocks[0];
    // Read back the samples are packed: PageSamples in the first page and 100+50 = 150 in the
    // second.
    ASSERT_EQ(loaded.PageCount, 2);
    EXPECT_EQ(loaded.Pages[0].Count, PageSamples);
    EXPECT_EQ(loaded.Pages[1].Count, 150);
    std::vector<std::int16_t> all(a);
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), c.begin(), c.end());
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Sample i lives in page i / PageSamples at slot i % PageSamples + 1; sample PageSamples,
        // for example, is in page 1 at slot 1.
        const auto& page = loaded.Pages[i / PageSamples];
        ASSERT_EQ(page.Data(0, static_cast<int>(i % PageSamples) + 1), all[i]) << "sample " << i + 1;
    }
    OpenLoaded();
    QString why;
    EXPECT_TRUE(CheckDocumentInvariants(Document, &why, InvariantCaches | InvariantPackedPages)) << why.toStdString();
}

// The caches made while a file is read equal a full reload of every block:
// packed blocks, a block whose cut pages move when packed, one without a
// full run; Cancel and a damaged file leave nothing, as the plain reader does.
TEST_F(DocFiles, CachesMadeWhileReadingEqualAFullReload) {
    // Block "moved" has pages of 100, PageSamples and 50 frames over 3 columns, so packing shifts
    // its samples across pages; block "packed" has 16 columns in pages of PageSamples, PageSamples
    // and 77 frames, already packed, whose last page is not a full run.
    std::vector<std::int16_t> cut(3 * 100), full(3 * PageSamples), tail(3 * 50), wide(16 * (2 * PageSamples + 77));
    for (std::size_t i = 0; i < cut.size(); ++i) cut[i] = static_cast<std::int16_t>(i * 37);
    for (std::size_t i = 0; i < full.size(); ++i) full[i] = static_cast<std::int16_t>(i * 7919);
    for (std::size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<std::int16_t>(-1 - static_cast<int>(i));
    for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<std::int16_t>(i * 2654435761u >> 16);
    std::vector<std::int16_t> sixteen;
    // Columns hold channels 15..0 in reverse, so a cache that maps channels to columns by position
    // would be wrong.
    for (std::int16_t c = 15; c >= 0; --c) sixteen.push_back(c);
    BlockRec moved = MakeBlock({4, 9, 2}, {cut, full, tail});
    BlockRec packed = MakeBlock(sixteen, {{wide.begin(), wide.begin() + 16 * PageSamples},
                                          {wide.begin() + 16 * PageSamples, wide.begin() + 32 * PageSamples},
                                          {wide.begin() + 32 * PageSamples, wide.end()}});
    for (BlockRec* b : {&moved, &packed}) {
        b->Rate = 100.0f;
        b->Bits = 16;
        b->Scale.assign(b->Columns, 2.0f);
        // The two blocks follow the fixture's two, at indices 2 and 3.
        Document.Blocks.push_back(*b);
    }
    Document.Header.BlockCount = static_cast<std::int16_t>(Document.Blocks.size());
    // 7 is the fixture's two blocks; the new ones add their own counts so the total still equals
    // the sum.
    Document.Header.TotalSamples = 7 + moved.Samples + packed.Samples;
    Document.Caches.assign(Document.Blocks.size(), BlockCache{});
    const QString path = dir + "/caches.qmc";
    ASSERT_TRUE(SaveDocumentFile(path));

    DocumentRec read;
    QString message;
    std::atomic<qint64> bytes{0};
    std::atomic<std::int64_t> pages{0};
    // No cancel flag; bytes and pages are progress counters that the reader raises while it reads
    // and summarises.
    ASSERT_TRUE(ReadDocumentWithCaches(path, read, message, nullptr, &bytes, &pages));
    EXPECT_TRUE(message.isEmpty());
    // The byte counter must pass the file size less 3*16*(PageSamples+1), which shows it was
    // raised while the final pages were read and not just at the end.
    EXPECT_GT(bytes, QFileInfo(path).size() - 3 * 16 * (PageSamples + 1));  // up to the last page
    ASSERT_EQ(read.Blocks.size(), 4u);
    ASSERT_EQ(read.Caches.size(), 4u);
    // 100+PageSamples+50 frames become a full page and a page of 150.
    ASSERT_EQ(read.Blocks[2].PageCount, 2);  // packed into full pages on the way
    // At least as many pages were reported as the summary work needs, so a progress bar based on
    // PagesToSummarise can reach its end.
    EXPECT_GE(pages, PagesToSummarise(read));
    QString why;
    EXPECT_TRUE(CheckDocumentInvariants(read, &why, InvariantCaches | InvariantPackedPages | InvariantCachePoints))
        << why.toStdString();
    // Each cache is then built again by the ordinary reload from the same blocks, and every field
    // of the two caches must agree.
    Document = read;
    for (std::size_t b = 0; b < read.Blocks.size(); ++b) {
        SCOPED_TRACE(b);
        Document.Caches[b] = BlockCache{};
        ReloadBlockCaches(static_cast<std::int16_t>(b));
        const BlockCache& want = Document.Caches[b];
        const BlockCache& got = read.Caches[b];
        EXPECT_EQ(got.Samples, want.Samples);
        EXPECT_EQ(got.Rate, want.Rate);
        for (int ch = 0; ch < DocumentChannels; ++ch) {
            const ChannelCache& x = got.Channels[ch];
            const ChannelCache& y = want.Channels[ch];
            ASSERT_EQ(x.Column, y.Column) << "channel " << ch;
            EXPECT_EQ(x.Scale, y.Scale);
            EXPECT_EQ(x.Offset, y.Offset);
            EXPECT_EQ(x.Samples, y.Samples);
            // ASSERT here because the loop below indexes both page arrays up to PagesLoaded.
            ASSERT_EQ(x.PagesLoaded, y.PagesLoaded);
            for (int p = 0; p < x.PagesLoaded; ++p) {
                EXPECT_EQ(x.Pages[p].Count, y.Pages[p].Count);
                EXPECT_EQ(x.Pages[p].Summarised, y.Pages[p].Summarised);
                EXPECT_EQ(x.Pages[p].Runs, y.Pages[p].Runs) << "channel " << ch << " page " << p;
                EXPECT_EQ(x.Pages[p].Runs2, y.Pages[p].Runs2) << "channel " << ch << " page " << p;
            }
        }
    }

    // A cancel flag already set before the read starts: the read fails with no message and leaves
    // read empty, blocks and caches alike.
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(ReadDocumentWithCaches(path, read, message, &cancel));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_TRUE(read.Blocks.empty());
    EXPECT_TRUE(read.Caches.empty());

    // Cut inside the last block's pages: the plain reader's message.
    QByteArray bytesOfFile = ReadAll(path);
    // Dropping the last 1000 bytes lands inside the 16-column block's last page, whose data alone
    // is 2*16*78 = 2496 bytes.
    WriteAll(path, bytesOfFile.left(bytesOfFile.size() - 1000));
    QString plainMessage;
    DocumentRec plain;
    // The plain reader's refusal text is the reference the reader with caches must match.
    ASSERT_FALSE(ReadDocumentFile(path, plain, plainMessage));
    EXPECT_FALSE(ReadDocumentWithCaches(path, read, message));
    EXPECT_EQ(message, plainMessage);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_TRUE(read.Blocks.empty());
    EXPECT_TRUE(read.Caches.empty());
}

TEST_F(DocFiles, ReaderRepairsGraphChannelsAndColours) {
    Bytes image = FixtureImage();
    // Graph 1's channel at +4 becomes 20, which the reader turns into -1 instead of refusing the
    // file.
    qToLittleEndian<std::int16_t>(20, image.data.data() + image.at["graph1"] + 4);
    // A colour of -14 is repaired to 2 instead of refusing the file.
    qToLittleEndian<std::int16_t>(-14, image.data.data() + image.at["channel3"] + 4);
    const QString path = dir + "/repair.qmc";
    WriteAll(path, image.data);
    ASSERT_TRUE(LoadDocumentFile(path));
    EXPECT_EQ(LoadDocument.Graphs[1].Channel, -1);
    EXPECT_EQ(LoadDocument.Channels[3].Color, 2);
}

TEST_F(DocFiles, MinorAndOlderVersionsAreRead) {
    // Major 1 and 2 with minor 9 are both read; only a larger major version is refused.
    for (std::int16_t major : {1, 2}) {
        Bytes image = FixtureImage();
        qToLittleEndian<std::int16_t>(major, image.data.data() + image.at["version"]);
        qToLittleEndian<std::int16_t>(9, image.data.data() + image.at["version"] + 2);
        const QString path = dir + "/version.qmc";
        WriteAll(path, image.data);
        EXPECT_TRUE(LoadDocumentFile(path)) << major;
    }
}

// One way to damage a field of FixtureImage: the field's mark, the byte offset from it, the width
// and the value to write.
struct Damage {
    const char* name;
    const char* field;
    int offset;  // from the field's start
    int size;    // 1, 2, 4 or 8 bytes
    double value;
    bool isFloat;
};

void Patch(QByteArray& bytes, int at, const Damage& d) {
    char* p = bytes.data() + at;
    // A 4-byte float goes through a float variable so a NaN or infinity is stored as a float bit
    // pattern.
    if (d.isFloat && d.size == 4) {
        const float f = static_cast<float>(d.value);
        std::memcpy(p, &f, 4);
    } else if (d.isFloat) {
        // An 8-byte value is written as the double's own 8 bytes, as Bytes::F64 does.
        std::memcpy(p, &d.value, 8);
    } else if (d.size == 1) {
        *p = static_cast<char>(d.value);
    } else if (d.size == 2) {
        // Integers are truncated to the field's width and stored low byte first; 100000000 fits 4
        // bytes, 32767 fits 2.
        qToLittleEndian(static_cast<std::int16_t>(d.value), p);
    } else {
        qToLittleEndian(static_cast<std::int32_t>(d.value), p);
    }
}

TEST_F(DocFiles, DamagedFilesAreRefusedAndTheDocumentStaysAsItWas) {
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    // Each case changes one field of an otherwise valid image; every other field is as
    // FixtureImage writes it.
    const Damage cases[] = {
        {"bad magic", "magic", 2, 1, 'X', false},
        {"magic without its zero", "magic", 3, 1, 'Z', false},
        {"no graph", "GraphCount", 0, 2, 0, false},
        {"17 graphs", "GraphCount", 0, 2, 17, false},
        {"current graph beyond", "CurGraph", 0, 2, 2, false},
        {"negative current graph", "CurGraph", 0, 2, -1, false},
        {"time scale 11", "TimeScale", 0, 2, 11, false},
        {"15 channel records", "ChannelCount", 0, 2, 15, false},
        {"one sample in all", "TotalSamples", 0, 4, 1, false},
        {"total not the sum", "TotalSamples", 0, 4, 8, false},
        {"no block", "BlockCount", 0, 2, 0, false},
        {"more blocks than stored", "BlockCount", 0, 2, 3, false},
        {"huge block count", "BlockCount", 0, 2, 32767, false},
        {"current block beyond", "CurBlock", 0, 2, 2, false},
        {"current block below -1", "CurBlock", 0, 2, -2, false},
        {"text longer than the file", "ADCName", 0, 2, -1, false},
        {"header rate NaN", "TimeScale", 12, 4, nan, true},
        {"volts per division infinite", "graph1", 16, 4, inf, true},
        {"channel gain NaN", "channel4", 16, 4, nan, true},
        {"channel offset infinite", "channel4", 20, 4, -inf, true},
        {"channel print A NaN", "channel9", 24, 4, nan, true},
        {"channel print B infinite", "channel15", 28, 4, inf, true},
        {"block offset NaN", "b0.Offset", 10, 4, nan, true},
        {"0 bits", "b0.Bits", 0, 1, 0, false},
        {"17 bits", "b0.Bits", 0, 1, 17, false},
        {"rate 0", "b0.Rate", 0, 4, 0, true},
        {"rate NaN", "b0.Rate", 0, 4, nan, true},
        {"rate infinite", "b0.Rate", 0, 4, inf, true},
        {"no column", "b0.Columns", 0, 2, 0, false},
        {"17 columns", "b0.Columns", 0, 2, 17, false},
        {"columns beyond the arrays", "b0.Columns", 0, 2, 4, false},
        {"channel 16", "b0.ChannelOf2", 0, 2, 16, false},
        {"negative channel", "b0.ChannelOf2", 0, 2, -1, false},
        {"two-dimensional channel list", "b0.ChannelOf", 0, 2, 2, false},
        {"channel list of 2", "b0.ChannelOf", 2, 4, 2, false},
        {"lower bound 1", "b0.ChannelOf", 6, 4, 1, false},
        {"scale 0", "b0.Scale0", 0, 4, 0, true},
        {"scale NaN", "b0.Scale0", 0, 4, nan, true},
        {"scale infinite", "b0.Scale0", 0, 4, -inf, true},
        {"start before 1899", "b0.Start", 0, 8, -1, true},
        {"start NaN", "b0.Start", 0, 8, nan, true},
        {"start after 9999", "b0.Start", 0, 8, 3.0e6, true},
        {"start on 1 January 10000", "b0.Start", 0, 8, 2958466.0, true},
        {"samples not the page counts", "b0.Samples", 0, 4, 5, false},
        {"negative samples", "b0.Samples", 0, 4, -4, false},
        {"negative page count", "b0.PageCount", 0, 4, -1, false},
        {"page count beyond the file", "b0.PageCount", 0, 4, 100000000, false},
        {"page count not the descriptor", "b0.Pages", 2, 4, 2, false},
        {"page of 16385 samples", "b0.page0.Count", 0, 4, 16385, false},
        {"negative count in a page", "b0.page0.Count", 0, 4, -1, false},
        {"page count not the slots", "b0.page0.slots", 0, 4, 4, false},
        {"page of one dimension", "b0.page0.Data", 0, 2, 1, false},
        {"page columns not the block's", "b0.page0.Data", 2, 4, 2, false},
    };
    // Rebuilt so that before is a document the loop can compare with after every refused load.
    MakeFixture();
    const DocumentRec before = Document;
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        Bytes image = FixtureImage();
        // A field with no mark would make at[] add offset 0 and damage the magic, so the case is
        // stopped instead.
        ASSERT_TRUE(image.at.count(d.field)) << d.field;
        Patch(image.data, image.at[d.field] + d.offset, d);
        const QString path = dir + "/damaged.qmc";
        WriteAll(path, image.data);
        Forget();
        // One graph is put in LoadDocument so the check below can see that a refused load empties
        // it and does not just leave it untouched.
        LoadDocument.Graphs.assign(1, GraphRec{});
        EXPECT_FALSE(LoadDocumentFile(path));
        const auto messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        // Each refusal gives exactly one box that starts with the same heading; what follows the
        // heading depends on the check that failed.
        EXPECT_TRUE(messages[0].Text.startsWith("Bad file format!\r\n")) << messages[0].Text.toStdString();
        EXPECT_EQ(messages[0].Style, MB_OK | MB_ICONEXCLAMATION);
        // A refused load leaves LoadDocument empty and Document exactly as before.
        EXPECT_TRUE(LoadDocument.Graphs.empty() && LoadDocument.Channels.empty() && LoadDocument.Blocks.empty());
        ExpectSameDocument(Document, before);
    }
}

TEST_F(DocFiles, PatternsAndScaleStepsOutOfRangeAreRepairedLikeColours) {
    struct Case {
        const char* field;
        std::int16_t value;
        int channel;
        std::int16_t pattern;
        std::int16_t divIndex;
    };
    // Pattern 9 and -1 become 1 and 7 is kept; DivIndex 19 and -3 become 6 and 18 is kept, so 7
    // and 18 are in range.
    const Case cases[] = {
        {"channel4.Pattern", 9, 4, 1, 6},      {"channel4.Pattern", -1, 4, 1, 6},
        {"channel4.Pattern", 7, 4, 7, 6},      {"channel7.DivIndex", 19, 7, 1, 6},
        {"channel7.DivIndex", -3, 7, 1, 6},    {"channel7.DivIndex", 18, 7, 1, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
        Bytes image = FixtureImage();
        // The marks point at Pattern and DivIndex themselves, so no offset is added.
        qToLittleEndian<std::int16_t>(c.value, image.data.data() + image.at[c.field]);
        WriteAll(dir + "/repaired.qmc", image.data);
        ASSERT_TRUE(LoadDocumentFile(dir + "/repaired.qmc"));
        EXPECT_EQ(LoadDocument.Channels[c.channel].Pattern, c.pattern);
        EXPECT_EQ(LoadDocument.Channels[c.channel].DivIndex, c.divIndex);
    }
}

TEST_F(DocFiles, ReservedGapsAreCarriedThroughASave) {
    Bytes image = FixtureImage();
    // Six reserved bytes: header +2, graph 1 +6, channel 3 +14, the three after b0.Bits (+1 and +3
    // here) and the two after b0.Columns.
    const std::pair<const char*, int> gaps[] = {{"TimeScale", 2}, {"graph1", 6}, {"channel3", 14},
                                                {"b0.Bits", 1},   {"b0.Bits", 3}, {"b0.Columns", 2}};
    // Distinct values 0xA0..0xA5 so a byte moved to another gap would also be caught.
    std::uint8_t mark = 0xA0;
    for (const auto& [field, offset] : gaps) image.data[image.at[field] + offset] = static_cast<char>(mark++);
    const QString path = dir + "/gaps.qmc";
    WriteAll(path, image.data);
    ASSERT_TRUE(LoadDocumentFile(path));
    OpenLoaded();
    ASSERT_TRUE(SaveDocumentFile(dir + "/again.qmc"));
    // The whole second file must equal the damaged image, so the reserved bytes went from the file
    // through the document and back into the new file.
    EXPECT_EQ(ReadAll(dir + "/again.qmc"), image.data);
}

TEST_F(DocFiles, ACheckThatFailsAddsAnEmptyDescription) {
    Bytes image = FixtureImage();
    // Scale 0 fails a check whose log line ("block Scale zero or not finite") is not shown to the
    // user: the box holds just the heading and the line break.
    Patch(image.data, image.at["b0.Scale0"], {"", "", 0, 4, 0, true});
    WriteAll(dir + "/scale.qmc", image.data);
    EXPECT_FALSE(LoadDocumentFile(dir + "/scale.qmc"));
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "Bad file format!\r\n");
}

TEST_F(DocFiles, TruncatedFilesAreRefusedAtEveryLength) {
    const QByteArray full = FixtureImage().data;
    const DocumentRec before = Document;
    const QString path = dir + "/short.qmc";
    // Every prefix from 0 bytes to one byte short, so each field boundary is cut at least once.
    for (int size = 0; size < full.size(); ++size) {
        WriteAll(path, full.left(size));
        Forget();
        ASSERT_FALSE(LoadDocumentFile(path)) << size;
        const auto messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        // Every cut gives the same end-of-file text, whatever field it stops in.
        ASSERT_EQ(messages[0].Text, "Bad file format!\r\nInput past end of file") << size;
    }
    // Checked once after all the lengths: none of the refused loads changed the open document.
    ExpectSameDocument(Document, before);
    WriteAll(path, full);
    EXPECT_TRUE(LoadDocumentFile(path));
}

TEST_F(DocFiles, NewerVersionsNameTheVersionNeeded) {
    Bytes image = FixtureImage();
    // Major 3, minor 0 is newer than the reader, and the message shows both numbers.
    qToLittleEndian<std::int16_t>(3, image.data.data() + image.at["version"]);
    qToLittleEndian<std::int16_t>(0, image.data.data() + image.at["version"] + 2);
    WriteAll(dir + "/new.qmc", image.data);
    EXPECT_FALSE(LoadDocumentFile(dir + "/new.qmc"));
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "New version of the program (3.0) is required for this file!");
    EXPECT_TRUE(LoadDocument.Blocks.empty());
}

TEST_F(DocFiles, MissingFileGivesTheSystemText) {
    EXPECT_FALSE(LoadDocumentFile(dir + "/none.qmc"));
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    // The system's own text for the failed open follows the heading.
    EXPECT_EQ(messages[0].Text, "Bad file format!\r\nNo such file or directory");
}

TEST_F(DocFiles, SavingNeedsTwoSamplesForChartsAndTexts) {
    // One sample in all is below the two a chart or text needs.
    Document.Header.TotalSamples = 1;
    bool exported = false;
    // The export records that it was called; it must not be.
    SetTextExport([&exported](QString&) { return exported = true; });
    EXPECT_FALSE(SaveDocumentFile(dir + "/one.qmc"));
    EXPECT_FALSE(SaveDocumentFile(dir + "/one.TXT"));
    EXPECT_FALSE(exported);
    // The refusal happens before any file is created and shows no box.
    EXPECT_FALSE(QFile::exists(dir + "/one.qmc"));
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(SaveDocumentFile(dir + "/one.qms"));  // a setting regardless of the samples
}

TEST_F(DocFiles, TextGoesToTheExportAndItsAnswerIsTheResult) {
    QString seen;
    for (bool confirmed : {true, false}) {
        SetTextExport([&seen, confirmed](QString& name) {
            seen = name;
            return confirmed;
        });
        const FileResult saved = SaveDocumentFile(dir + "/data.Txt");
        EXPECT_EQ(saved.Done, confirmed);
        // Done follows the export's answer; the message stays empty either way.
        EXPECT_TRUE(saved.Message.isEmpty());  // a declined export has nothing to tell
        EXPECT_EQ(seen, dir + "/data.Txt");
    }
    // The router only passes the name on; the stub export writes nothing, so no file exists.
    EXPECT_FALSE(QFile::exists(dir + "/data.Txt"));  // the export writes the file, not the router
}

TEST_F(DocFiles, UnknownExtensionIsRefused) {
    const FileResult saved = SaveDocumentFile(dir + "/doc.abc");
    // FileResult converts to false when the save failed.
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.Message, "Unknown file format for saving!");
    // The caption is the path for this error, while the disk errors below use the program's title.
    EXPECT_EQ(saved.Caption, dir + "/doc.abc");
    EXPECT_TRUE(Messages().empty());  // the window shows it
}

TEST_F(DocFiles, CalculatedDataGoIntoTheChartOnlyWhenCommitted) {
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "not committed");
        MakeFixture();
        // Caches are needed before a calculated point can be set.
        for (std::int16_t b = 0; b < 2; ++b) ReloadBlockCaches(b);
        CalculatedPoints calc(0, 0);
        // Sets a calculated point; the test expects it in block 0, column 0, the page's first
        // sample slot, where the fixture has 10.
        calc.Set(1, 777);
        ASSERT_TRUE(calc.Commit());
        const QString path = dir + "/calc.qmc";
        // Only a chart holds samples, so only a chart save asks whether calculated data should be
        // written.
        EXPECT_TRUE(SaveAsksAboutCalculatedData(path));
        EXPECT_FALSE(SaveAsksAboutCalculatedData(dir + "/calc.qms"));
        Forget();
        // The second argument chooses whether the committed points are written into the saved
        // codes.
        EXPECT_TRUE(SaveDocumentFile(path, commit));
        EXPECT_TRUE(Messages().empty());  // the window asks
        // Writing the points uses them up; declining keeps them pending for the next save.
        EXPECT_EQ(HasCalculatedData(), !commit);
        ASSERT_TRUE(LoadDocumentFile(path));
        // Column 0, slot 1 is the first sample of block 0, 10 in the fixture.
        EXPECT_EQ(LoadDocument.Blocks[0].Pages[0].Data(0, 1), commit ? 777 : 10);
    }
}

TEST_F(DocFiles, ACommitThatIsNotWrittenLeavesTheDocumentModified) {
    // Saved before, changed since only by a calculated channel.
    for (const int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer == IDYES ? "committed" : "not committed");
        MakeFixture();
        for (std::int16_t b = 0; b < 2; ++b) ReloadBlockCaches(b);
        CalculatedPoints calc(0, 0);
        calc.Set(1, 777);
        ASSERT_TRUE(calc.Commit());
        // As if the file had been saved before the calculated point was added.
        Modified = false;
        Forget();
        // The folder "missing" does not exist, so the save fails after the commit choice is made.
        const FileResult saved = SaveDocumentFile(dir + "/missing/calc.qmc", answer == IDYES);
        EXPECT_FALSE(saved);
        EXPECT_FALSE(saved.Message.isEmpty());
        EXPECT_TRUE(Messages().empty());
        // The committed codes are the document's now and in no file: the save
        // question must still come; without a commit nothing changed.
        EXPECT_EQ(HasCalculatedData(), answer == IDNO);
        // With a commit the codes in memory change to 777 even though the write failed, and so the
        // document must count as modified.
        EXPECT_EQ(Document.Blocks[0].Pages[0].Data(0, 1), answer == IDYES ? 777 : 10);
        EXPECT_EQ(Modified, answer == IDYES);
    }
}

TEST_F(DocFiles, OverlongTextsAreRefusedBeforeAnythingIsWritten) {
    const QString path = dir + "/long.qmc";
    WriteAll(path, "previous");
    // 70000 characters are more than a 16-bit count can hold.
    Document.Blocks[1].Note = QString(70000, 'n');
    const FileResult refused = SaveDocumentFile(path);
    EXPECT_FALSE(refused);
    // Block index 1 is named as block 2 in the message.
    EXPECT_TRUE(refused.Message.contains("note of block 2")) << refused.Message.toStdString();
    EXPECT_TRUE(Messages().empty());
    // The old file is untouched: the length check comes before the file is opened for writing.
    EXPECT_EQ(ReadAll(path), QByteArray("previous"));
    EXPECT_TRUE(Modified);

    Document.Blocks[1].Note = QString(65535, 'n');  // the longest a count can hold
    EXPECT_TRUE(SaveDocumentFile(path));
    ASSERT_TRUE(LoadDocumentFile(path));
    // 65535 round-trips, so the reader takes the 16-bit count as unsigned.
    EXPECT_EQ(LoadDocument.Blocks[1].Note.size(), 65535);
}

// Every save the system refuses: on a disk that takes no more than the first
// bytes (the small saves too, which go out only when the file is finished),
// or only at the sync or the close, as a network file system or a full quota
// refuses them. The message names the file and the system's reason for the
// error that happened, the previous file stays byte for byte, no file is left
// beside it, and the document stays unsaved.
TEST_F(DocFiles, ASaveTheDiskRefusesKeepsThePreviousFileAndReportsTheSystemReason) {
    // A save attempt: what it writes, the file name, the samples in its one block of 3 channels
    // and whether a file is there already.
    struct Case {
        const char* what;
        const char* name;
        std::int32_t samples;  // in one block of 3 channels
        bool existing;
    };
    // The sizes range from a setting file to a chart whose page holds PageSamples frames, so saves
    // that fit in one write and saves that need several are both refused.
    const Case cases[] = {
        {"setting file over a file", "view.qms", 10, true},
        {"setting file, new name", "view-new.qms", 10, false},
        {"chart of 10 samples over a file", "ten.qmc", 10, true},
        {"chart of 1,000 samples over a file", "thousand.qmc", 1000, true},
        {"chart of 1,000 samples, new name", "thousand-new.qmc", 1000, false},
        {"chart over the write buffer, over a file", "pages.qmc", PageSamples, true},
        {"chart over the write buffer, new name", "pages-new.qmc", PageSamples, false},
    };
    // Each saves under its refusal and gives the error number the system refused with.
    std::vector<std::pair<std::string, std::function<int(const QString&, FileResult&)>>> refusals;
    // The limit is set up before the save, and the error number it says the system will give is
    // returned for the comparison with the message.
    refusals.emplace_back("full disk", [this](const QString& path, FileResult& saved) {
        FileSizeLimit full(16);
        const int code = full.Refusal(dir);
        saved = SaveDocumentFile(path);
        return code;
    });
    // One refusal for each injected failure in kInjectedFailures; the guard is active only while
    // the save runs.
    for (const InjectedFailure& f : kInjectedFailures) {
        refusals.emplace_back(f.what, [f](const QString& path, FileResult& saved) {
            FileCallFailure failure(f.call, f.code);
            saved = SaveDocumentFile(path);
            return f.code;
        });
    }
    // Every refusal is tried with every case.
    for (const auto& [how, refusedSave] : refusals) {
        for (const Case& c : cases) {
            SCOPED_TRACE(how + ", " + c.what);
            // Each case replaces the document's blocks with one block of 3*samples codes of 7 and
            // a matching TotalSamples.
            UseOnlyBlock(MakeBlock({0, 1, 5}, {std::vector<std::int16_t>(std::size_t(3) * c.samples, 7)}), 10.0f,
                         c.samples);
            Modified = true;
            const QString path = dir + "/" + c.name;
            if (c.existing) WriteAll(path, "previous contents");
            // Taken after the previous file is written, so any file the failed save leaves behind,
            // or any change to the old one, shows up in the comparison.
            const auto before = quilltest::FolderFiles(dir);
            Forget();

            FileResult saved;
            const int refusal = refusedSave(path, saved);
            EXPECT_FALSE(saved);
            // The message joins the path and the system's text for that error number through
            // FileErrorText.
            EXPECT_EQ(saved.Message, FileErrorText(path, SystemErrorText(refusal)));
            EXPECT_EQ(saved.Caption, "Quillmeter");
            EXPECT_TRUE(Messages().empty());  // the window shows it
            EXPECT_EQ(quilltest::FolderFiles(dir), before);
            EXPECT_TRUE(Modified);
        }
    }
}

TEST_F(DocFiles, AFolderThatCannotBeWrittenIsReportedWithTheFileAndTheReason) {
    const QString readOnly = dir + "/read-only";
    // The folder is made readable and enterable but not writable.
    QDir().mkpath(readOnly);
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    struct Case {
        QString file;
        const char* reason;
    };
    std::vector<Case> cases{{dir + "/missing/doc.qmc", "No such file or directory"},
                            {dir + "/missing/doc.qms", "No such file or directory"}};
    // A root user can write into a read-only folder, so that case is only tried for other users.
    if (::geteuid() != 0) cases.push_back({readOnly + "/doc.qmc", "Permission denied"});  // root writes anyway
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        Forget();
        const FileResult saved = SaveDocumentFile(c.file);
        EXPECT_FALSE(saved);
        // The message is the quoted path, a CR LF and the system's reason.
        EXPECT_EQ(saved.Message, "\"" + c.file + "\"\r\n" + c.reason);
        EXPECT_EQ(saved.Caption, "Quillmeter");
        EXPECT_TRUE(Messages().empty());  // the window shows it
    }
    // Write permission is given back so the case folder can be removed afterwards.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A chart valid by the layout: one block of Columns 16 and Samples 3 whose
// one real page is followed by empty pages of 58 bytes each.
void MakeSparseChart(int emptyPages) {
    // 16 columns, the most a block may have, make each page's slot 0 as large as it can be.
    std::vector<std::int16_t> channels(16);
    for (int c = 0; c < 16; ++c) channels[c] = static_cast<std::int16_t>(c);
    // One real page of 3 frames holding code 5 in every column.
    BlockRec block = MakeBlock(channels, {std::vector<std::int16_t>(3 * 16, 5)});
    block.Rate = 10.0f;
    block.Bits = 16;
    for (int p = 0; p < emptyPages; ++p) {
        PageRec page;
        // Empty pages are given no slots at all; 58 bytes each in the file means a page header
        // plus one slot of 16 codes.
        page.Data.Reset(16, 0);
        block.Pages.push_back(std::move(page));
    }
    // PageCount counts the empty pages too, so the file stays valid by the layout.
    block.PageCount = static_cast<std::int32_t>(block.Pages.size());
    Document.Blocks = {block};
    Document.Caches.assign(1, BlockCache{});
    Document.Header.BlockCount = 1;
    Document.Header.CurBlock = 0;
    Document.Header.TotalSamples = 3;
}

// Address space now in use: a limit above it bounds what a load may add.
rlim_t AddressSpaceInUse() {
    // The first number of statm is the process's total size in pages.
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    // Pages are taken as 4096 bytes each to get the address space in bytes.
    return static_cast<rlim_t>(pages) * 4096;
}

// Runs the death-test child as a fresh process. A forked one inherits the
// malloc arenas of worker threads that earlier cases ran; when the limit
// refuses the main heap, malloc goes on in their reserved space, which the
// limit has already counted, so the limit would not bound the load.
void FreshChildProcess() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

void LimitAddressSpace(rlim_t extra) {
    // Freed memory kept by malloc could otherwise serve the load without new address space, so it
    // is released before the limit is set.
    malloc_trim(0);  // memory freed earlier would otherwise be reused under the limit
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    // Only the soft limit changes; the hard limit read by getrlimit is kept.
    limit.rlim_cur = AddressSpaceInUse() + extra;
    setrlimit(RLIMIT_AS, &limit);
}

TEST_F(DocFiles, EmptyPagesCostTheirBytesNotAFullPageEach) {
    // 1.1 MB of file; a repack that enlarged every page needed about 10 GB.
    MakeSparseChart(20000);
    const QString path = dir + "/sparse.qmc";
    ASSERT_TRUE(SaveDocumentFile(path));
    EXPECT_GT(QFile(path).size(), 1100000);
    // The document is reset to its defaults so the child measures its load against a small address
    // space in use.
    InitDocumentDefaults();
    const auto load = [&path] {
        // Sanitizers reserve address space of their own: no limit under them.
        if (!quilltest::Sanitized()) LimitAddressSpace(rlim_t(256) << 20);
        const bool read = LoadDocumentFile(path);
        const bool packed = read && LoadDocument.Blocks.size() == 1 && LoadDocument.Blocks[0].PageCount == 1 &&
                            LoadDocument.Blocks[0].Pages[0].Count == 3 && LoadDocument.Blocks[0].Pages[0].Data(15, 3) == 5;
        // _Exit ends the child at once with the result; 0 means the load succeeded and the empty
        // pages were dropped, leaving one page of 3 samples.
        std::_Exit(packed ? 0 : 1);
    };
    FreshChildProcess();
    // The load runs in a child process so the address-space limit does not reach later tests.
    EXPECT_EXIT(load(), ::testing::ExitedWithCode(0), "");
}

TEST_F(DocFiles, RunningOutOfMemoryKeepsTheOpenDocument) {
    if (quilltest::Sanitized()) GTEST_SKIP() << "address-space limits do not apply under sanitizers";
    // A chart of one full page of 16 columns, its page image then repeated
    // 48 times: 24 MB to read, more than the limit allows. Built without
    // the memory it takes, so that the limit counts from what is in use.
    std::vector<std::int16_t> channels(16);
    for (int c = 0; c < 16; ++c) channels[c] = static_cast<std::int16_t>(c);
    // Kept to be put back after the big file is written, so the child starts with the fixture
    // open.
    const DocumentRec fixture = Document;
    UseOnlyBlock(MakeBlock(channels, {std::vector<std::int16_t>(16 * PageSamples, 1)}), 10.0f, PageSamples);
    const QString path = dir + "/big.qmc";
    ASSERT_TRUE(SaveDocumentFile(path));
    Document = fixture;
    constexpr int pages = 48;
    QByteArray image = ReadAll(path);
    // A saved page is its tag, its count, its 18-byte data descriptor and PageSamples+1 slots of
    // 16 codes at 2 bytes each.
    const int pageBytes = 4 + 4 + 18 + 2 * 16 * (PageSamples + 1);
    QByteArray head = image.left(image.size() - pageBytes);
    const QByteArray page = image.right(pageBytes);
    image.clear();
    // TotalSamples sits at byte 20 of the header.
    qToLittleEndian<std::int32_t>(pages * PageSamples, head.data() + 20);  // TotalSamples
    // The block's Samples follow its tag directly.
    qToLittleEndian<std::int32_t>(pages * PageSamples, head.data() + head.indexOf("ADBl") + 4);
    // The 4-byte PageCount and the 10-byte page descriptor come just before the first page, so
    // they sit 14 and 10 bytes from the end of head; the descriptor's count is at head.size()-8.
    qToLittleEndian<std::int32_t>(pages, head.data() + head.size() - 14);  // PageCount
    qToLittleEndian<std::int32_t>(pages, head.data() + head.size() - 8);   // its descriptor
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is written page by page so that the 48 copies are never all in memory at once.
        file.write(head);
        for (int p = 0; p < pages; ++p) file.write(page);
    }
    const auto load = [&] {
        // 12 MB above what is in use, less than the 48 pages need.
        LimitAddressSpace(rlim_t(12) << 20);
        const bool read = LoadDocumentFile(path);
        const auto messages = Messages();
        const bool told = messages.size() == 1 && messages[0].Text == "Not enough memory to load the file!";
        // The open fixture document still has its two blocks and LoadDocument was emptied.
        const bool kept = Document.Blocks.size() == 2 && Document.Blocks[1].Title == "Second" &&
                          LoadDocument.Blocks.empty();
        std::_Exit(!read && told && kept ? 0 : 1);
    };
    FreshChildProcess();
    EXPECT_EXIT(load(), ::testing::ExitedWithCode(0), "");
    // The same file without the limit is whole.
    ASSERT_TRUE(LoadDocumentFile(path));
    EXPECT_EQ(LoadDocument.Blocks[0].Samples, pages * PageSamples);
}

// The refused file's check, as the reader logs it.
QStringList gLogged;
void KeepDocFileLog(QtMsgType, const QMessageLogContext& context, const QString& text) {
    // Only lines of the reader's logging category are kept, so log output from elsewhere does not
    // affect the count.
    if (context.category && QByteArray(context.category) == "quill.docfile") gLogged << text;
}

TEST_F(DocFiles, ARefusedFileLogsWhichCheckFailed) {
    struct Case {
        const char* field;
        int offset;
        double value;
        bool isFloat;
        int size;
        const char* logged;
    };
    // Each damage is paired with the text the reader logs for the check it fails; the page's slot
    // count and its dimension count fail the same check.
    const Case cases[] = {
        {"TimeScale", 0, 11, false, 2, "TimeScale outside 0..10"},
        {"b0.Scale0", 0, 0, true, 4, "block Scale zero or not finite"},
        {"b0.page0.slots", 0, 4, false, 4, "page data bounds differ"},
        {"b0.Samples", 0, 5, false, 4, "block Samples differ from the sum"},
        {"b0.PageCount", 0, 100000000, false, 4, "Pages bounds differ from PageCount"},
        {"b0.page0.Data", 0, 1, false, 2, "page data bounds differ"},
    };
    // The handler that was installed before is kept so that it can be restored after the loop.
    const QtMessageHandler previous = qInstallMessageHandler(KeepDocFileLog);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Bytes image = FixtureImage();
        Patch(image.data, image.at[c.field] + c.offset, {"", "", 0, c.size, c.value, c.isFloat});
        WriteAll(dir + "/refused.qmc", image.data);
        gLogged.clear();
        Forget();
        EXPECT_FALSE(LoadDocumentFile(dir + "/refused.qmc"));
        // Exactly one line is logged per refused file.
        ASSERT_EQ(gLogged.size(), 1) << gLogged.join('|').toStdString();
        EXPECT_TRUE(gLogged[0].contains(c.logged)) << gLogged[0].toStdString();
        // The user still sees the one message of the reader.
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_TRUE(Messages()[0].Text.startsWith("Bad file format!\r\n"));
    }
    // Restores the previous message handler so later tests log as usual.
    qInstallMessageHandler(previous);
}

}  // namespace
