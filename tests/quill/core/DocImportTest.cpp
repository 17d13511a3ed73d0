// Import of recording files: what the writer records comes back as one
// block, and every refusal names the file and leaves the document alone.
#include "TestFiles.h"
#include "DialogScript.h"
#include "DocFile.h"
#include "DocImport.h"
#include "Document.h"
#include "GDIutils.h"
#include "mFile.h"
#include "mMain.h"

#include "TestSupport.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using quilltest::ReadAll;
using quilltest::WriteAll;

// Clears the whole title to zeros, then copies at most 32 bytes. A shorter name therefore stays
// zero-padded, and a 32-byte name fills the field with no terminator, as channel 5 does below.
void SetTitle(int channel, const QByteArray& ansi) {
    RecordingFile().ChannelRecords[channel].Title.fill(0);
    std::memcpy(RecordingFile().ChannelRecords[channel].Title.data(), ansi.constData(), std::min<qsizetype>(ansi.size(), 32));
}

// Records `frames` frames of channels {2, 5} the way Spooler does, in polls.
QString Record(const QString& name, int frames, bool binary = true) {
    // The frame and byte counters are zeroed after InitRecordingFile, so each recording starts
    // from an empty byte count and frame total whatever was written before.
    InitRecordingFile();
    RecordingFile().BytesPerFrame = 0;
    RecordingFile().ByteCountPos = 0;
    RecordingFile().DataHeader.ByteCount = 0;
    RecordingFile().TotalFrames = 0;
    RecordingFile().LastFrames = 0;
    RecordingFile().BinaryOutput = binary;
    RecordingFile().OutputFile = quilltest::CaseFolder() + "/" + name;
    // The recorded rate comes back unchanged as the block Rate, and the titles and scales of
    // channels 2 and 5 are what the import tests read back.
    RecordingFile().RecordingHeader.SampleRate = 2500.0f;
    SetTitle(2, "\xEC\xE3\x2F\xEB");  // "мг/л"
    SetTitle(5, QByteArray(32, 'T'));
    // The import inverts these scales: 0.5 becomes 2.0 and 0.001 becomes 1000 in the block's
    // Scale.
    RecordingFile().ChannelRecords[2].Scale = 0.5f;
    RecordingFile().ChannelRecords[5].Scale = 0.001f;
    // Returns an empty path when the file cannot be created, which the first test asserts against.
    if (!CreateRecordingFile()) return {};
    int done = 0;
    // Writes in polls of at most 3000 frames. For example, 40000 frames are written as 13 polls of
    // 3000 and one of 1000.
    while (done < frames) {
        const int n = std::min(frames - done, 3000);
        // Each poll buffer starts with the two channel numbers, followed by interleaved frames.
        // Channel 2 gets the running frame index and channel 5 its negation, so frame 3 writes 3
        // and -3; both are cut to int16.
        std::vector<std::int16_t> poll = {2, 5};
        for (int k = 0; k < n; ++k) {
            poll.push_back(static_cast<std::int16_t>(done + k));
            poll.push_back(static_cast<std::int16_t>(-(done + k)));
        }
        // Passes the buffer, a channel count of 2 and the n frames in this poll.
        WriteRecordingBlock(poll.data(), 2, n);
        done += n;
    }
    CloseRecordingFile();
    return RecordingFile().OutputFile;
}

// SetUp resets the document, then sets channel 2's colour, channel 9's title and graph 1's volts
// per division so the tests can see which current settings the import carries into LoadDocument.
// It also empties LoadDocument.
class RecordingImport : public ::testing::Test {
protected:
    void SetUp() override {
        InitScaleSteps();
        InitDocumentDefaults();
        Document.Channels[2].Color = 7;
        Document.Channels[9].Title = "kept";
        Document.Graphs[1].VoltsPerDiv = 0.02f;
        LoadDocument = DocumentRec{};
    }
    // Tests assert that its Dialogs() list stays empty, so the import itself raises no dialog.
    DialogScript script;
};

TEST_F(RecordingImport, WrittenRecordingComesBackAsOneBlock) {
    QString path = Record("rec.bin", 40000);
    ASSERT_FALSE(path.isEmpty());
    // Read before importing, because the block's Start must match this header time at whole-second
    // precision.
    const SystemTime t = RecordingFile().RecordingHeader.StartTime;
    ASSERT_TRUE(ImportBinaryFile(path));
    EXPECT_TRUE(script.Dialogs().empty());

    // 40000 frames fill pages of 16384, 16384 and 7232 samples. Slot 0 of each page column holds
    // the channel number, so samples start at slot 1.
    ASSERT_EQ(LoadDocument.Blocks.size(), 1u);
    const BlockRec& b = LoadDocument.Blocks[0];
    EXPECT_EQ(b.Columns, 2);
    EXPECT_EQ(b.ChannelOf, (std::vector<std::int16_t>{2, 5}));
    EXPECT_EQ(b.Scale, (std::vector<float>{2.0f, 1.0f / 0.001f}));
    EXPECT_EQ(b.Offset, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(b.Rate, 2500.0f);
    EXPECT_EQ(b.Bits, 16);
    EXPECT_EQ(b.Title, "rec.bin");
    EXPECT_TRUE(b.ADCName.isEmpty() && b.Note.isEmpty());
    EXPECT_EQ(b.Start, DateFromDateTime(QDateTime(QDate(t.Year, t.Month, t.Day), QTime(t.Hour, t.Minute, t.Second))));
    EXPECT_EQ(b.Samples, 40000);
    ASSERT_EQ(b.PageCount, 3);
    EXPECT_EQ(b.Pages[0].Count, 16384);
    EXPECT_EQ(b.Pages[1].Count, 16384);
    EXPECT_EQ(b.Pages[2].Count, 7232);
    EXPECT_EQ(b.Pages[0].Data(0, 0), 2);
    EXPECT_EQ(b.Pages[0].Data(1, 0), 5);
    // Sample s lies on page (s-1)/16384 at slot (s-1)%16384+1. For example, s=16385 is page 1,
    // slot 1, and holds 16384 on channel 2 and -16384 on channel 5.
    for (int s = 1; s <= 40000; ++s) {
        const PageRec& page = b.Pages[(s - 1) / 16384];
        const int slot = (s - 1) % 16384 + 1;
        ASSERT_EQ(page.Data(0, slot), static_cast<std::int16_t>(s - 1)) << s;
        ASSERT_EQ(page.Data(1, slot), static_cast<std::int16_t>(1 - s)) << s;
    }

    // The graph count equals the file's column count, while the header rate is taken from the
    // current document rather than the file.
    const DocHeader& h = LoadDocument.Header;
    EXPECT_EQ(h.ADCName, "Binary");
    EXPECT_EQ(h.BlockCount, 1);
    EXPECT_EQ(h.CurBlock, 0);
    EXPECT_EQ(h.GraphCount, 2);
    EXPECT_EQ(h.TotalSamples, 40000);
    EXPECT_EQ(h.Rate, Document.Header.Rate);
    ASSERT_EQ(LoadDocument.Graphs.size(), 2u);
    EXPECT_EQ(LoadDocument.Graphs[0].Channel, 2);
    EXPECT_EQ(LoadDocument.Graphs[1].Channel, 5);
    EXPECT_EQ(LoadDocument.Graphs[1].VoltsPerDiv, 0.02f);  // the current document's graph
    EXPECT_EQ(LoadDocument.Channels[2].Title, QString::fromUtf8("мг/л"));
    EXPECT_EQ(LoadDocument.Channels[5].Title, QString(32, 'T'));  // 32 bytes without a terminator
    EXPECT_EQ(LoadDocument.Channels[2].Color, 7);
    // Channel 9 is absent from the file, so it keeps the current document's title.
    EXPECT_EQ(LoadDocument.Channels[9].Title, "kept");

    // With one empty cache per block, the packed-pages check confirms that every page except the
    // last is full.
    Document = LoadDocument;
    Document.Caches.assign(1, BlockCache{});
    QString why;
    EXPECT_TRUE(CheckDocumentInvariants(Document, &why, InvariantPackedPages)) << why.toStdString();
}

// Exactly 16384 frames must give one full page and no trailing page with zero samples.
TEST_F(RecordingImport, ExactlyOnePageOfFramesGivesNoEmptyPage) {
    QString path = Record("page.bin", 16384);
    ASSERT_TRUE(ImportBinaryFile(path));
    ASSERT_EQ(LoadDocument.Blocks[0].PageCount, 1);
    EXPECT_EQ(LoadDocument.Blocks[0].Pages[0].Count, 16384);
}

// The current document has one graph, so the second column's channel gets a new graph. Its
// VoltsPerDiv follows that channel's DivIndex: 9 gives 1.0.
TEST_F(RecordingImport, MoreChannelsThanGraphsGetDefaultGraphs) {
    Document.Header.GraphCount = 1;
    Document.Graphs.resize(1);
    Document.Channels[5].DivIndex = 9;  // 1000 mV
    QString path = Record("graphs.bin", 10);
    ASSERT_TRUE(ImportBinaryFile(path));
    ASSERT_EQ(LoadDocument.Graphs.size(), 2u);
    EXPECT_EQ(LoadDocument.Graphs[1].Channel, 5);
    EXPECT_EQ(LoadDocument.Graphs[1].VoltsPerDiv, 1.0f);
}

// Byte positions in a two-channel recording file.
enum : int {
    // A channel record is 44 bytes (80 - 36), and the data header is 8 bytes (132 - 124), so each
    // two-channel frame after kFrames is 4 bytes.
    kVersionMajor = 4, kVersionMinor = 6, kYear = 8, kMonth = 10, kDay = 14, kHour = 16, kMinute = 18, kSecond = 20, kRate = 24, kFormat = 28, kCount = 32,
    kChannel0 = 36, kChannel1 = 80, kData = 124, kFrames = 132
};

// Writes value little-endian at byte at. Size 2 and size 4 write integers, and size 0 writes a
// 4-byte float.
struct Damage {
    const char* name;
    int at;
    int size;  // 2 or 4; 0 = a float
    double value;
    const char* text;
};

// Each case patches a copy of a valid 4-frame recording and expects a refusal. The message must be
// the file path followed by that case's reason, with the fixed caption, and neither document may
// change.
TEST_F(RecordingImport, DamagedFilesAreRefusedWithTheirReason) {
    const QString good = Record("good.bin", 4);
    const QByteArray bytes = ReadAll(good);
    const Damage cases[] = {
        {"version 2.2", kVersionMinor, 2, 2, "Unknown format of the binary file!"},
        {"version 3.0", kVersionMajor, 2, 3, "Unknown format of the binary file!"},
        {"version 1.1", kVersionMajor, 2, 1, "Unknown format of the binary file!"},
        {"version 2.-1", kVersionMinor, 2, -1, "Unknown format of the binary file!"},
        {"Long samples", kFormat, 4, 1, "Unsupport \"Long\" data format!"},
        {"Single samples", kFormat, 4, 2, "Unsupport \"Single\" data format!"},
        {"Double samples", kFormat, 4, 3, "Unsupport \"Double\" data format!"},
        {"format 7", kFormat, 4, 7, "Unsupport \"\" data format!"},
        {"no channel", kCount, 4, 0, "Wrong number of Channels!"},
        {"17 channels", kCount, 4, 17, "Wrong number of Channels!"},
        {"channel tag", kChannel1, 4, 0x41414141, "Error binary file format!"},
        {"data tag", kData, 4, 0x41414141, "Error binary file format!"},
        {"channel 16", kChannel1 + 4, 4, 16, "Error binary file format!"},
        {"channel 300", kChannel1 + 4, 4, 300, "Error binary file format!"},
        {"scale 0", kChannel0 + 40, 0, 0.0, "Error binary file format!"},
        {"scale NaN", kChannel0 + 40, 0, std::nan(""), "Error binary file format!"},
        {"scale too small to invert", kChannel0 + 40, 0, 1e-45, "Error binary file format!"},
        {"rate 0", kRate, 0, 0.0, "Error binary file format!"},
        {"negative rate", kRate, 0, -10.0, "Error binary file format!"},
        {"rate infinite", kRate, 0, HUGE_VAL, "Error binary file format!"},
        {"month 13", kMonth, 2, 13, "Error binary file format!"},
        {"hour 24", kHour, 2, 24, "Error binary file format!"},
        {"year 10000", kYear, 2, 10000, "Error binary file format!"},
    };
    // Snapshot of the current document, compared after every refusal to show it was left alone.
    const DocumentRec before = Document;
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        QByteArray damaged = bytes;
        char* p = damaged.data() + d.at;
        if (d.size == 2) qToLittleEndian(static_cast<std::int16_t>(d.value), p);
        if (d.size == 4) qToLittleEndian(static_cast<std::int32_t>(d.value), p);
        // For float fields, 1e-45 becomes the smallest float, whose reciprocal overflows, and
        // HUGE_VAL becomes infinity.
        if (d.size == 0) qToLittleEndian(static_cast<float>(d.value), p);
        QString path = quilltest::CaseFolder() + "/damaged.bin";
        WriteAll(path, damaged);
        // LoadDocument gets one graph first, so the emptiness check below proves a refused import
        // clears it rather than leaving earlier content.
        LoadDocument.Graphs.assign(1, GraphRec{});
        const FileResult imported = ImportBinaryFile(path);
        EXPECT_FALSE(imported);
        EXPECT_EQ(imported.Message, "Error loading \"" + path + "\"!\r\n\r\n" + d.text);
        EXPECT_EQ(imported.Caption, "Load binary file");
        EXPECT_TRUE(script.Dialogs().empty());  // the window shows it
        EXPECT_TRUE(LoadDocument.Graphs.empty() && LoadDocument.Blocks.empty());
        EXPECT_EQ(Document.Header.ADCName, before.Header.ADCName);
        EXPECT_EQ(Document.Graphs.size(), before.Graphs.size());
    }
}

// The latest accepted start time must survive import, a save to a chart file and a reload
// unchanged.
TEST_F(RecordingImport, TheLastSecondOf9999IsImportedAndItsChartOpensAgain) {
    QByteArray bytes = ReadAll(Record("last.bin", 4));
    for (const auto& [at, value] : {std::pair{kYear, 9999}, {kMonth, 12}, {kDay, 31}, {kHour, 23}, {kMinute, 59},
                                    {kSecond, 59}}) {
        // Each start-time field is rewritten as an unsigned 16-bit value at its byte position.
        qToLittleEndian(static_cast<std::uint16_t>(value), bytes.data() + at);
    }
    QString path = quilltest::CaseFolder() + "/last.bin";
    WriteAll(path, bytes);
    ASSERT_TRUE(ImportBinaryFile(path));
    const Date start = LoadDocument.Blocks[0].Start;
    EXPECT_EQ(start, DateFromDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59))));

    AppTitle = "Quillmeter";
    Document = LoadDocument;
    // One empty cache for the single block, as the first test sets up, before the document is
    // saved.
    Document.Caches.assign(1, BlockCache{});
    const QString chart = quilltest::CaseFolder() + "/last.qmc";
    ASSERT_TRUE(SaveDocumentFile(chart));
    LoadDocument = DocumentRec{};
    // LoadDocument was emptied just before, so the Start compared next comes from the saved chart.
    ASSERT_TRUE(LoadDocumentFile(chart));
    EXPECT_EQ(LoadDocument.Blocks[0].Start, start);
    EXPECT_TRUE(script.Dialogs().empty());
}

TEST_F(RecordingImport, ShortAndForeignFiles) {
    const QByteArray bytes = ReadAll(Record("short.bin", 4));
    // Each field is checked as soon as it is read, before the cut is reached.
    const auto damaged = [&bytes](int at, std::int32_t value, int size) {
        QByteArray d = bytes;
        if (size == 2) qToLittleEndian(static_cast<std::int16_t>(value), d.data() + at);
        if (size == 4) qToLittleEndian(value, d.data() + at);
        return d;
    };
    struct Case {
        const char* name;
        QByteArray content;
        const char* text;
    };
    // A bad field read before the cut gives its own reason. A cut inside a field gives the
    // end-of-file text. Even one frame, with or without an odd byte, is too little data.
    const Case cases[] = {
        {"3 bytes", "ABI", "Not enough data in the file!"},
        {"data-only file", QByteArray(200, '\1'), "Load \"DAT\" files unsupported in this version!"},
        {"one frame", bytes.left(kFrames + 4), "Not enough data in the file!"},
        {"one frame and an odd byte", bytes.left(kFrames + 5), "Not enough data in the file!"},
        {"no frame", bytes.left(kFrames), "Not enough data in the file!"},
        {"version 3.0 cut after the version", damaged(kVersionMajor, 3, 2).left(kVersionMinor + 1),
         "Unknown format of the binary file!"},
        {"Single samples cut after the format", damaged(kFormat, 2, 4).left(kFormat + 4),
         "Unsupport \"Single\" data format!"},
        {"channel tag cut inside its record", damaged(kChannel1, 0x41414141, 4).left(kChannel1 + 6),
         "Error binary file format!"},
        {"data tag cut before the byte count", damaged(kData, 0x41414141, 4).left(kData + 4),
         "Error binary file format!"},
        {"cut inside the start time", bytes.left(kMonth + 1), "Input past end of file"},
        {"cut inside a channel record", bytes.left(kChannel1 + 20), "Input past end of file"},
        {"cut inside the data header", bytes.left(kData + 6), "Input past end of file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString path = quilltest::CaseFolder() + "/short.dat";
        WriteAll(path, c.content);
        const FileResult imported = ImportBinaryFile(path);
        EXPECT_FALSE(imported);
        EXPECT_EQ(imported.Message, "Error loading \"" + path + "\"!\r\n\r\n" + c.text);
    }
    // Every cut is refused, whatever field it splits: inside the head the
    // reader's own reason, after it too few frames.
    for (int size = 4; size < kFrames + 8; ++size) {
        QString path = quilltest::CaseFolder() + "/cut.bin";
        WriteAll(path, bytes.left(size));
        const FileResult imported = ImportBinaryFile(path);
        ASSERT_FALSE(imported) << size;
        EXPECT_TRUE(imported.Message.endsWith(size < kFrames ? "Input past end of file" : "Not enough data in the file!"))
            << size;
    }
    // Two frames and a trailing odd byte are read; the byte is ignored.
    QString path = quilltest::CaseFolder() + "/odd.bin";
    // kFrames+8 bytes hold two 4-byte frames, and the extra byte is not enough for a third frame.
    WriteAll(path, bytes.left(kFrames + 8) + QByteArray(1, '\x7f'));
    ASSERT_TRUE(ImportBinaryFile(path));
    EXPECT_EQ(LoadDocument.Blocks[0].Samples, 2);
}

// A channel number of -3 in the first channel record is accepted as channel 3, and so is a minor
// version of 0.
TEST_F(RecordingImport, NegativeChannelNumbersAndOlderMinorVersions) {
    QByteArray bytes = ReadAll(Record("neg.bin", 4));
    qToLittleEndian<std::int32_t>(-3, bytes.data() + kChannel0 + 4);
    qToLittleEndian<std::int16_t>(0, bytes.data() + kVersionMinor);
    QString path = quilltest::CaseFolder() + "/neg.bin";
    WriteAll(path, bytes);
    ASSERT_TRUE(ImportBinaryFile(path));
    EXPECT_EQ(LoadDocument.Blocks[0].ChannelOf[0], 3);
    EXPECT_EQ(LoadDocument.Graphs[0].Channel, 3);
    // The channel number in slot 0 of the first page column follows the converted value.
    EXPECT_EQ(LoadDocument.Blocks[0].Pages[0].Data(0, 0), 3);
}

// A file that does not exist is refused with the system's error text after the path line.
TEST_F(RecordingImport, MissingFileGivesTheSystemText) {
    QString path = quilltest::CaseFolder() + "/none.bin";
    const FileResult imported = ImportBinaryFile(path);
    EXPECT_FALSE(imported);
    EXPECT_EQ(imported.Message, "Error loading \"" + path + "\"!\r\n\r\nNo such file or directory");
    EXPECT_TRUE(script.Dialogs().empty());
}

// Text and sound imports are refused with a fixed message and their own captions, whatever file
// name is passed.
TEST_F(RecordingImport, TextAndSoundFilesAreRefused) {
    const FileResult text = ImportTextFile("a.txt");
    const FileResult sound = ImportSoundFile("a.wav");
    EXPECT_FALSE(text);
    EXPECT_FALSE(sound);
    EXPECT_EQ(text.Message, "Unsupported in this version!");
    EXPECT_EQ(text.Caption, "Open Text Files");
    EXPECT_EQ(sound.Message, "Unsupported in this version!");
    EXPECT_EQ(sound.Caption, "Open Sound Files");
    EXPECT_TRUE(script.Dialogs().empty());
}

}  // namespace
