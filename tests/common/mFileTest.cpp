// Recording-file writer: byte images, head completion, data-only files, failures.
#include "FileCallFailure.h"
#include "FileSizeLimit.h"
#include "Formats.h"
#include "TestFiles.h"
#include "mFile.h"

#include "DialogScript.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <vector>

namespace {

using quilltest::ReadAll;
using quilltest::WriteAll;

// Lays out little-endian bytes independently of the writer.
struct Bytes {
    // Each method appends to data and returns *this, so the expected image is built in one chain.
    QByteArray data;
    // Copies exactly four characters, with no terminator.
    Bytes& Tag(const char* t) { data.append(t, 4); return *this; }
    Bytes& I16(std::int16_t v) { char b[2]; qToLittleEndian(v, b); data.append(b, 2); return *this; }
    Bytes& I32(std::int32_t v) { char b[4]; qToLittleEndian(v, b); data.append(b, 4); return *this; }
    // The float's bits are copied into an integer and written as I32, so the IEEE pattern goes out
    // unchanged in little-endian order.
    Bytes& F32(float v) { std::uint32_t u; std::memcpy(&u, &v, 4); return I32(static_cast<std::int32_t>(u)); }
    Bytes& Raw(const QByteArray& b) { data.append(b); return *this; }
};

// An InputData array: column 0 the channels, then the frames, row fastest.
std::vector<std::int16_t> Poll(const std::vector<std::int16_t>& channels, const std::vector<std::int16_t>& codes) {
    // The channel list comes first, then the codes; Poll({2, 5}, {1, -1}) gives {2, 5, 1, -1}: two
    // channels and one frame.
    std::vector<std::int16_t> a(channels);
    a.insert(a.end(), codes.begin(), codes.end());
    return a;
}

// Each test drives the writer through RecordingFile() and reads the result back from disk.
class RecordingFileWriter : public ::testing::Test {
protected:
    // Puts the writer's state back before every test so counters and settings from an earlier test
    // do not carry over.
    void SetUp() override {
        InitRecordingFile();
        // Tests that create more than one file zero BytesPerFrame again before each
        // CreateRecordingFile.
        RecordingFile().BytesPerFrame = 0;
        RecordingFile().ByteCountPos = 0;
        RecordingFile().DataHeader.ByteCount = 0;
        RecordingFile().TotalFrames = 0;
        RecordingFile().LastFrames = 0;
        RecordingFile().BinaryOutput = true;
        RecordingFile().OutputFile = quilltest::CaseFolder() + "/rec.bin";
    }

    // Records the message boxes the writer raises, so failures can be checked by their text and
    // style.
    DialogScript script;
};

TEST_F(RecordingFileWriter, FourCCPutsTheFirstCharacterInTheLowByte) {
    // The first character goes into the low byte: 'A' 0x41 is lowest and 'N' 0x4E highest. "AB"
    // stops at the terminator, and "datax" uses only its first four characters.
    EXPECT_EQ(FourCC("ABIN"), 0x4E494241);
    EXPECT_EQ(FourCC("AB"), 0x4241);
    EXPECT_EQ(FourCC("datax"), FourCC("data"));
}

TEST_F(RecordingFileWriter, BinaryFileMatchesTheLayoutByteForByte) {
    RecordingFile().RecordingHeader.SampleRate = 1000.0f;
    // The header ends with 2, the number of channels in the first block, not this 3.
    RecordingFile().RecordingHeader.ChannelCount = 3;  // the driver's two rows win
    const QByteArray fullTitle(32, 'T');
    std::memcpy(RecordingFile().ChannelRecords[2].Title.data(), "Two", 3);
    // A title filling all 32 bytes is written with no terminator.
    std::memcpy(RecordingFile().ChannelRecords[5].Title.data(), fullTitle.constData(), 32);
    RecordingFile().ChannelRecords[2].Scale = 0.5f;
    RecordingFile().ChannelRecords[5].Scale = 0.25f;

    ASSERT_TRUE(CreateRecordingFile());
    // The head holds 999.5, so the rate is read after CreateRecordingFile rather than when the
    // file is opened.
    RecordingFile().RecordingHeader.SampleRate = 999.5f;  // the driver's actual rate, known after creation
    const auto first = Poll({2, 5}, {1, -1});
    const auto second = Poll({2, 5}, {2, -2, 32767, -32768});
    ASSERT_TRUE(WriteRecordingBlock(first.data(), 2, 1));
    ASSERT_TRUE(WriteRecordingBlock(second.data(), 2, 2));
    CloseRecordingFile();

    // The writer fills the start time itself, so the expected image copies it from the writer's
    // state.
    const SystemTime& t = RecordingFile().RecordingHeader.StartTime;
    Bytes expected;
    expected.Tag("ABIN").I16(2).I16(1);
    for (std::uint16_t v : {t.Year, t.Month, t.DayOfWeek, t.Day, t.Hour, t.Minute, t.Second, t.Milliseconds}) {
        expected.I16(static_cast<std::int16_t>(v));
    }
    // Rate, a zero word, then the channel count; the head is 36 bytes: tag, two 16-bit fields, the
    // 16-byte time and three 32-bit fields.
    expected.F32(999.5f).I32(0).I32(2);
    // Each channel record is 44 bytes: tag, channel number, a 32-byte NUL-padded title and a
    // scale.
    expected.Tag("ADCh").I32(2).Raw(QByteArray("Two").leftJustified(32, '\0')).F32(0.5f);
    expected.Tag("ADCh").I32(5).Raw(fullTitle).F32(0.25f);
    // The data count is 12 bytes: three frames of two 16-bit samples.
    expected.Tag("data").I32(12);
    for (std::int16_t v : {1, -1, 2, -2, 32767, -32768}) expected.I16(v);

    EXPECT_EQ(ReadAll(RecordingFile().OutputFile).toHex(), expected.data.toHex());
    EXPECT_GE(t.Year, 2000);
    // TotalFrames adds up both blocks (1 + 2), while LastFrames holds only the last block's 2.
    EXPECT_EQ(RecordingFile().TotalFrames, 3);
    EXPECT_EQ(RecordingFile().LastFrames, 2);
}

TEST_F(RecordingFileWriter, FramesAreTheSameInOnePollOrInMany) {
    std::vector<std::int16_t> codes;
    // Thirty codes make ten frames of three channels.
    for (int i = 0; i < 30; ++i) codes.push_back(static_cast<std::int16_t>(i * 7 - 100));

    ASSERT_TRUE(CreateRecordingFile());
    const auto all = Poll({0, 1, 3}, codes);
    ASSERT_TRUE(WriteRecordingBlock(all.data(), 3, 10));
    CloseRecordingFile();
    const QByteArray once = ReadAll(RecordingFile().OutputFile);

    RecordingFile().BytesPerFrame = 0;
    ASSERT_TRUE(CreateRecordingFile());
    // Blocks of 4, 4 and 2 frames carry the same codes as the single block.
    for (int start = 0; start < 10; start += 4) {
        const int n = std::min(4, 10 - start);
        const auto part = Poll({0, 1, 3}, std::vector<std::int16_t>(codes.begin() + start * 3,
                                                                    codes.begin() + (start + n) * 3));
        ASSERT_TRUE(WriteRecordingBlock(part.data(), 3, n));
    }
    CloseRecordingFile();
    const QByteArray many = ReadAll(RecordingFile().OutputFile);
    // Offset 24 skips the tag, the two 16-bit fields and the start time, which differ between the
    // two files.
    EXPECT_EQ(once.mid(24), many.mid(24));  // all but the start time
    // 36 head bytes, plus three 44-byte channel records, an 8-byte data header and 30 samples of 2
    // bytes.
    EXPECT_EQ(once.size(), 36 + 3 * 44 + 8 + 60);
}

TEST_F(RecordingFileWriter, AnEmptyFirstPollStillCompletesTheHead) {
    ASSERT_TRUE(CreateRecordingFile());
    // One channel and zero frames.
    const auto empty = Poll({4}, {});
    ASSERT_TRUE(WriteRecordingBlock(empty.data(), 1, 0));
    CloseRecordingFile();
    const QByteArray bytes = ReadAll(RecordingFile().OutputFile);
    // 36 + 44 + 8 = 88: the head is completed even though no samples follow.
    ASSERT_EQ(bytes.size(), 36 + 44 + 8);
    // The data tag sits at 36 + 44 = 80, and its zero count at 84.
    EXPECT_EQ(bytes.mid(80, 4), QByteArray("data"));
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(bytes.constData() + 84), 0u);
}

TEST_F(RecordingFileWriter, AFailedStartLeavesOnlyTheHeader) {
    ASSERT_TRUE(CreateRecordingFile());
    CloseRecordingFile();
    // With no block written, the file holds only the 36-byte header: no channel records and no
    // data header.
    EXPECT_EQ(ReadAll(RecordingFile().OutputFile).size(), 36);
}

TEST_F(RecordingFileWriter, DataOnlyFilesHoldTheFramesAlone) {
    struct Case {
        int frames;
        bool started;
        int size;
        std::uint32_t counterShortBy;  // the 32-bit counter lags the bytes written, as after a wrap
    };
    // Each case gives frames, whether a block is written, and the expected size: 2 bytes per frame
    // with no head. The last case shows that the size follows the bytes written even when the
    // counter lags by 36.
    for (const Case c : {Case{10, true, 20, 0}, Case{5, true, 10, 0}, Case{40, true, 80, 0}, Case{0, false, 0, 0},
                         Case{20, true, 40, 36}}) {
        SCOPED_TRACE(c.frames);
        RecordingFile().BytesPerFrame = 0;  // the main window zeroes the counters before each start
        RecordingFile().DataHeader.ByteCount = 0;
        RecordingFile().BinaryOutput = false;
        RecordingFile().OutputFile = quilltest::CaseFolder() + "/rec.dat";
        ASSERT_TRUE(CreateRecordingFile());
        std::vector<std::int16_t> codes;
        for (int i = 0; i < c.frames; ++i) codes.push_back(static_cast<std::int16_t>(1000 + i));
        const auto poll = Poll({7}, codes);
        if (c.started) {
            ASSERT_TRUE(WriteRecordingBlock(poll.data(), 1, c.frames));
        }
        // The last row's counter reads 4 after 40 bytes, as it would after 4 GiB + 4.
        RecordingFile().DataHeader.ByteCount -= c.counterShortBy;
        CloseRecordingFile();
        const QByteArray bytes = ReadAll(RecordingFile().OutputFile);
        ASSERT_EQ(bytes.size(), c.size);
        if (c.frames > 0) {
            // The first sample sits at offset 0, so no head precedes the data.
            EXPECT_EQ(qFromLittleEndian<std::int16_t>(bytes.constData()), 1000);
        }
    }
}

TEST_F(RecordingFileWriter, AnExistingFileIsReplaced) {
    {
        QFile old(RecordingFile().OutputFile);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // A 5000-byte file is left in place so the test can show that creation truncates it.
        old.write(QByteArray(5000, 'x'));
    }
    ASSERT_TRUE(CreateRecordingFile());
    CloseRecordingFile();
    EXPECT_EQ(ReadAll(RecordingFile().OutputFile).size(), 36);
}

TEST_F(RecordingFileWriter, CreationFailureNamesTheFileAndTheSystemText) {
    const QString readOnly = quilltest::CaseFolder() + "/read-only";
    QDir().mkpath(readOnly);
    // Read and search rights only, so creating a file inside this folder fails.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    struct Case {
        QString file;
        const char* reason;
    };
    std::vector<Case> cases{{quilltest::CaseFolder() + "/no such folder/rec.bin", "No such file or directory"}};
    if (::geteuid() != 0) cases.push_back({readOnly + "/rec.bin", "Permission denied"});  // root writes anyway
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        RecordingFile().OutputFile = c.file;
        const auto before = script.Dialogs().size();
        EXPECT_FALSE(CreateRecordingFile());
        ASSERT_EQ(script.Dialogs().size(), before + 1);
        // The text is the quoted path, CR LF, then the system's reason.
        EXPECT_EQ(script.Dialogs().back().Text, "\"" + c.file + "\"\r\n" + c.reason);
        EXPECT_EQ(script.Dialogs().back().Style, MB_OK | MB_ICONEXCLAMATION);
        const auto poll = Poll({0}, {1, 2});
        EXPECT_FALSE(WriteRecordingBlock(poll.data(), 1, 2));  // no file is open
    }
    // Restores write permission so the folder can be removed afterwards.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A write the system refuses stops the file at the last whole poll, and the
// writer says why and how much the file holds.
TEST_F(RecordingFileWriter, AFailedWriteKeepsWholePollsAndTellsWhy) {
    ASSERT_TRUE(CreateRecordingFile());
    const int head = 36 + 44 + 8;
    // Each poll is ten one-channel frames of 2 bytes, 20 bytes in all. The limit leaves room for
    // 50 sample bytes: polls 0 and 1 end at head + 40, and poll 2 would need head + 60.
    FileSizeLimit limit(rlim_t(head + 2 * 25));  // room for two and a half polls
    // The error code the system gives when the size limit is hit under the temp root, compared
    // against the writer's text below.
    const int refusal = limit.Refusal(quilltest::TempRoot());
    for (int p = 0; p < 4; ++p) {
        std::vector<std::int16_t> codes(10);
        for (int k = 0; k < 10; ++k) codes[std::size_t(k)] = std::int16_t(p * 10 + k);
        const auto poll = Poll({0}, codes);
        // Only the first two polls are accepted; the third and fourth are refused.
        EXPECT_EQ(WriteRecordingBlock(poll.data(), 1, 10), p < 2) << p;
    }
    EXPECT_EQ(LastRecordingFault(), RecordingFault::WriteFailed);
    EXPECT_EQ(RecordingWriteError(), SystemErrorText(refusal));
    EXPECT_FALSE(CloseRecordingFile());
    // 40 bytes are the two whole polls.
    EXPECT_EQ(RecordedSampleBytes(), 40u);
    const QByteArray bytes = ReadAll(RecordingFile().OutputFile);
    ASSERT_EQ(bytes.size(), head + 40);
    // The data count just before the samples is set to the 40 bytes kept.
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(bytes.constData() + head - 4), 40u);
    // The sample at head + 38 is poll 1's last code, 1 * 10 + 9 = 19; nothing of poll 2 follows
    // it.
    EXPECT_EQ(qFromLittleEndian<std::int16_t>(bytes.constData() + head + 38), 19);
}

// A network file system or a full quota refuses the bytes only when the file
// is synced or closed at the stop: that is a failed write too, with the
// system's reason, while a stop the system takes reports none.
TEST_F(RecordingFileWriter, ASyncOrCloseTheSystemRefusesAtTheStopIsAFailedWrite) {
    // Each entry names a file call and the error code it is made to fail with.
    for (const InjectedFailure& f : kInjectedFailures) {
        SCOPED_TRACE(f.what);
        RecordingFile().BytesPerFrame = 0;
        ASSERT_TRUE(CreateRecordingFile());
        const auto poll = Poll({0}, {1, 2, 3});
        ASSERT_TRUE(WriteRecordingBlock(poll.data(), 1, 3));
        bool closed = true;
        {
            // The failure is injected only while this object lives, so the checks below run with
            // normal calls again.
            FileCallFailure failure(f.call, f.code);
            closed = CloseRecordingFile();
        }
        EXPECT_FALSE(closed);
        EXPECT_EQ(LastRecordingFault(), RecordingFault::WriteFailed);
        EXPECT_EQ(RecordingWriteError(), SystemErrorText(f.code));
    }
    // A control run with no injection shows that a clean stop reports no fault and no text.
    RecordingFile().BytesPerFrame = 0;
    ASSERT_TRUE(CreateRecordingFile());
    const auto poll = Poll({0}, {1, 2, 3});
    ASSERT_TRUE(WriteRecordingBlock(poll.data(), 1, 3));
    EXPECT_TRUE(CloseRecordingFile());
    EXPECT_EQ(LastRecordingFault(), RecordingFault::None);
    EXPECT_TRUE(RecordingWriteError().isEmpty());
}

TEST_F(RecordingFileWriter, ChannelsTheFileCannotDescribeAreRefused) {
    struct Case {
        std::vector<std::int16_t> channels;
        int frames;
    };
    // Channel 16 and channel -1 are refused, and so is a list of 17 channels even with no frames.
    const Case cases[] = {{{3, 16}, 1}, {{-1}, 1}, {std::vector<std::int16_t>(17, 0), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels.size());
        RecordingFile().BytesPerFrame = 0;
        ASSERT_TRUE(CreateRecordingFile());
        const auto bad = Poll(c.channels, std::vector<std::int16_t>(c.channels.size() * std::size_t(c.frames), 1));
        EXPECT_FALSE(WriteRecordingBlock(bad.data(), int(c.channels.size()), c.frames));
        EXPECT_EQ(LastRecordingFault(), RecordingFault::ChannelOutOfRange);
        CloseRecordingFile();
        // The refused first block leaves only the 36-byte header: no channel records and no data
        // header.
        EXPECT_EQ(ReadAll(RecordingFile().OutputFile).size(), 36);
        // A channel fault is not a failed system write, so no system text is recorded.
        EXPECT_TRUE(RecordingWriteError().isEmpty());
    }
}

}  // namespace
