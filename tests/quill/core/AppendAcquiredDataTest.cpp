// The recording append step: start and stop conditions over a sequence of
// polls, the first data of a block, page growth and arrays that do not fit.
#include "../mainwindow/ScriptedADC.h"

#include "AppendAcquiredData.h"
#include "BlockStore.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "Trigger.h"
#include "mADC.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <numeric>

namespace {

// Fixture over the global recording state. Each SetUp resets the ADC description, the trigger and
// the document to one empty block at 10 Hz with recording on. Tests that loop over cases call
// SetUp again so each case starts afresh.
class AppendAcquiredDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The default locale is fixed to C so the texts compared below, such as the wait text, do
        // not vary with the machine's locale.
        QLocale::setDefault(QLocale::c());
        InitFormats(QStringLiteral("Quillmeter"));
        InitScaleSteps();
        InitDocumentDefaults();
        ADCInfo = ADCInfoRec{};
        // Rate 10 matches the rates given to the block and its cache below, so arming and
        // appending agree on the rate.
        ADCInfo.Rate = 10;
        ADCInfo.ChannelCount = 4;
        for (int c = 0; c < 4; ++c) ADCInfo.Channels.push_back({QStringLiteral("In%1").arg(c + 1), 100.0f * (c + 1)});
        Trigger = TriggerSettings{};
        // The scripted ADC becomes the global driver. TearDown sets it back to null so no pointer
        // to this fixture's member outlives the test.
        Driver = &adc;
        // A busy driver keeps an empty poll from ending the recording. Tests clear it to act as a
        // driver that has stopped.
        adc.BusyValue = true;
        // One empty block and its cache at the same rate, with BlockCount 1, so the first poll
        // writes into block 0 and sets its columns.
        Document.Blocks.push_back(BlockRec{});
        Document.Blocks.back().Rate = 10;
        Document.Caches.push_back(BlockCache{});
        Document.Caches.back().Rate = 10;
        Document.Header.BlockCount = 1;
        Recording = true;
    }
    void TearDown() override { Driver = nullptr; }

    // Arms for the test's rate and polls once per entry of `polls` (frames
    // per poll); row 0 carries the frame's running number from 1.
    std::vector<std::int32_t> Run(const std::vector<int>& polls, const std::vector<std::int16_t>& list = {0, 1}) {
        // Arms at ADCInfo.Rate on every call, so counters and the waiting state start from the
        // trigger settings the test has just made.
        EXPECT_TRUE(ArmTrigger(ADCInfo.Rate));
        std::vector<std::int32_t> appended;
        int next = 1;
        for (int n : polls) {
            const int start = next;
            // Row 0 gets start + k - 1, so polls {4, 3} give frames 1..4 and then 5..7. Every
            // other row r holds -r.
            adc.Polls.push_back(ScriptedADC::Generated(list, n, [start](int r, int k) { return r == 0 ? start + k - 1 : -r; }));
            next += n;
            // Only the last note stays in `note`. The vector returned holds each poll's Appended
            // count in order.
            appended.push_back((note = AppendAcquiredData()).Appended);
        }
        return appended;
    }

    // Row 0 codes of the block, in order.
    std::vector<int> FirstColumn() const {
        std::vector<int> codes;
        // Slot 0 of a page holds the channel numbers, so only slots 1..Count are data.
        for (const PageRec& page : Document.Blocks[0].Pages)
            for (int k = 1; k <= page.Count; ++k) codes.push_back(page.Data(0, k));
        return codes;
    }

    void ExpectConsistent() {
        QString why;
        EXPECT_TRUE(CheckDocumentInvariants(Document, &why,
                                            InvariantCaches | InvariantPackedPages | InvariantCachePoints))
            << why.toStdString();
    }

    // Queues one poll of ten frames of the channels given.
    void QueueTen(const std::vector<std::int16_t>& list) {
        // Every row of frame k holds k, so codes alone do not tell frames of different polls
        // apart.
        adc.Polls.push_back(ScriptedADC::Generated(list, 10, [](int, int k) { return k; }));
    }

    ScriptedADC adc{4};
    AcquiredDataNote note;
};

// Inclusive at both ends: Range(49, 148) has 100 values.
std::vector<int> Range(int from, int to) {
    std::vector<int> v(to - from + 1);
    std::iota(v.begin(), v.end(), from);
    return v;
}

}  // namespace

// The delay is the time of day times the rate, plus one, rounded half to even. At 10 Hz, 1 s gives
// 11. At 1.5 Hz, 1 s gives 2.5, which rounds to 2, and 3 s gives 5.5, which rounds to 6.
TEST(TriggerArming, DelaysInFramesRoundHalvesToEven) {
    struct Case {
        double seconds;
        float rate;
        std::int64_t frames;
    } cases[] = {{0, 10, 1}, {1, 10, 11}, {3661, 1, 3662}, {1, 1.5f, 2} /* 2.5 */, {3, 1.5f, 6} /* 5.5 */,
                 {86399, 1000, 86399001}};
    // Times are passed as fractions of a day, hence the division by 86400.
    for (const Case& c : cases) EXPECT_EQ(DelayFrames(c.seconds / 86400.0, c.rate), c.frames) << c.seconds;
    // Only the time of day counts.
    EXPECT_EQ(SecondsOfDay(2.0 + 90.0 / 86400.0), 90);
    EXPECT_EQ(SecondsOfDay(1.0), 0);
}

TEST(TriggerArming, SourcesSetTheirFieldsAndUserStartClearsWaiting) {
    Trigger = TriggerSettings{};
    Trigger.Waiting = true;  // left from a start that never fired
    // Counters left high show that arming zeroes them.
    StartCounter = 99;
    BlockCounter = 99;
    Trigger.StopSource = 2;
    Trigger.StopCount = 1234;
    ASSERT_TRUE(ArmTrigger(10));
    EXPECT_FALSE(Trigger.Waiting);
    EXPECT_EQ(StartCounter, 0);
    EXPECT_EQ(BlockCounter, 0);
    EXPECT_EQ(Trigger.StopCount, 1234);  // a Counter stop keeps the dialog's count

    // Start source 2 is a level start: arming sets Waiting and seeds Previous with the level
    // itself.
    Trigger.StartSource = 2;
    Trigger.Level = -300;
    Trigger.Previous = 7;
    ASSERT_TRUE(ArmTrigger(10));
    EXPECT_TRUE(Trigger.Waiting);
    EXPECT_EQ(Trigger.Previous, -300);

    // Start and stop source 1 at 100 Hz follow the same plus-one rule: 2 s gives a delay of 201
    // and 5 s a stop count of 501.
    Trigger.StartSource = 1;
    Trigger.StartTime = 2.0 / 86400;
    Trigger.StopSource = 1;
    Trigger.StopTime = 5.0 / 86400;
    ASSERT_TRUE(ArmTrigger(100));
    EXPECT_EQ(Trigger.StartDelay, 201);
    EXPECT_EQ(Trigger.StopCount, 501);
}

TEST(TriggerArming, CountsBeyondTheSampleRangeAreRefused) {
    // Pass 0 sets the start time and pass 1 the stop time. Either one too large must be refused.
    for (int source : {0, 1}) {
        Trigger = TriggerSettings{};
        (source == 0 ? Trigger.StartSource : Trigger.StopSource) = 1;
        (source == 0 ? Trigger.StartTime : Trigger.StopTime) = 86399.0 / 86400;  // 23:59:59
        Trigger.StartDelay = 5;
        Trigger.StopCount = 6;
        QString error;
        // Refused: arming fails with an error text and leaves StartDelay, StopCount and Waiting as
        // they were.
        EXPECT_FALSE(ArmTrigger(100000, &error));  // 8.6e9 frames
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(Trigger.StartDelay, 5);
        EXPECT_EQ(Trigger.StopCount, 6);
        EXPECT_FALSE(Trigger.Waiting);
        EXPECT_TRUE(ArmTrigger(10000, &error));  // 8.6e8 fits
    }
}

TEST_F(AppendAcquiredDataTest, TimedStartSkipsTheDelayAndShowsTheTimeLeft) {
    // 00:00:00: delay 1, the first poll keeps everything.
    Trigger.StartSource = 1;
    EXPECT_EQ(Run({5}), (std::vector<std::int32_t>{5}));
    EXPECT_FALSE(Trigger.Waiting);
    EXPECT_EQ(FirstColumn(), Range(1, 5));

    // 00:00:01 at 10 Hz: delay 11, frames 1..10 skipped over three polls.
    SetUp();
    Trigger.StartSource = 1;
    Trigger.StartTime = 1.0 / 86400;
    // Four of the eleven frames pass. The seven left at 10 Hz give the 700 ms wait text.
    EXPECT_EQ(Run({4}), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(note.WaitText, QStringLiteral("700 ms"));
    EXPECT_EQ(Document.Blocks[0].PageCount, 0);  // nothing created while waiting
    // Polls of 4, 4 and 3 bring the total to 15 frames. Frames 1..10 are skipped and 11..15, five
    // frames, are kept. The codes here are all n, so only counts are checked.
    for (int n : {4, 4, 3}) {
        adc.Polls.push_back(ScriptedADC::Generated({0, 1}, n, [n](int, int) { return n; }));
        note = AppendAcquiredData();
    }
    EXPECT_EQ(StartCounter, 15);
    EXPECT_EQ(Document.Blocks[0].Samples, 15 - 10);
    EXPECT_FALSE(Trigger.Waiting);
}

TEST_F(AppendAcquiredDataTest, TimedStartCountsInSixtyFourBits) {
    Trigger.StartSource = 1;
    ASSERT_TRUE(ArmTrigger(10));
    // A delay at the top of the int32 range with 700 frames to go. The poll's 700th frame is the
    // first kept, so 301 frames are appended, and the counter ends 300 past the int32 maximum.
    Trigger.StartDelay = std::numeric_limits<std::int32_t>::max();
    StartCounter = Trigger.StartDelay - 700;
    adc.Polls.push_back(ScriptedADC::Generated({0, 1}, 1000, [](int, int k) { return k; }));
    EXPECT_EQ((note = AppendAcquiredData()).Appended, 301);
    EXPECT_EQ(FirstColumn().front(), 700);
    EXPECT_EQ(StartCounter, static_cast<std::int64_t>(Trigger.StartDelay) + 300);
}

TEST_F(AppendAcquiredDataTest, LevelStartFiresOnTheChosenSlopeOnly) {
    struct Case {
        std::int16_t slope;
        std::vector<std::vector<int>> polls;  // codes of channel 1 per poll
        int firstKept;                        // running frame number of the first frame kept, 0 none
    } cases[] = {
        {0, {{50, 80, 120, 130}}, 2},                // rising at k = 3 keeps frames 2 on
        {0, {{150, 160}, {150}}, 0},                 // starts above the level: no crossing
        {0, {{150, 90}, {99, 100}}, 3},              // down, then up through it in the next poll (k = 2)
        {0, {{120, 130}, {90}, {100, 101}}, 4},      // fires at the first frame of a poll: first = 1
        {1, {{50, 120, 130, 100}}, 3},               // falling: 130 -> 100
        {1, {{120, 99, 150}}, 1},                    // falling at k = 2 keeps frame 1
    };
    for (const Case& c : cases) {
        SetUp();
        Trigger.StartSource = 2;
        Trigger.TrigChannel = 1;
        Trigger.Level = 100;
        Trigger.Slope = c.slope;
        ASSERT_TRUE(ArmTrigger(10));
        int frame = 0;
        // Frame numbers run on across polls, so a crossing between two polls is seen.
        for (const std::vector<int>& poll : c.polls) {
            std::vector<std::vector<std::int16_t>> frames;
            // Row 0 holds the running frame number and row 1 holds the case's code for channel 1.
            for (int v : poll) frames.push_back({static_cast<std::int16_t>(++frame), static_cast<std::int16_t>(v)});
            adc.Polls.push_back(ScriptedADC::Frames({0, 1}, frames));
            note = AppendAcquiredData();
        }
        const std::vector<int> kept = FirstColumn();
        // With no crossing, nothing is written and the trigger still waits.
        if (c.firstKept == 0) {
            EXPECT_TRUE(kept.empty()) << "slope " << c.slope;
            EXPECT_TRUE(Trigger.Waiting);
        } else {
            // The frame before the crossing is kept too, so the kept frames run from firstKept to
            // the last frame sent.
            EXPECT_EQ(kept, Range(c.firstKept, frame)) << "slope " << c.slope << " first " << c.firstKept;
        }
    }
}

TEST_F(AppendAcquiredDataTest, LevelStartOnAChannelNotRecordedStartsAtOnce) {
    // Channel 3 is not in the recorded list {0, 1}. With nothing to watch, all six frames are
    // kept.
    Trigger.StartSource = 2;
    Trigger.TrigChannel = 3;
    Trigger.Level = 100;
    EXPECT_EQ(Run({6}, {0, 1}), (std::vector<std::int32_t>{6}));
    EXPECT_FALSE(Trigger.Waiting);
}

TEST_F(AppendAcquiredDataTest, CounterStopAcrossPolls) {
    Trigger.StopSource = 2;
    Trigger.StopCount = 1000;
    // Three polls of 300 reach 900 of the 1000, so none stops.
    EXPECT_EQ(Run({300, 300, 300}), (std::vector<std::int32_t>{300, 300, 300}));
    EXPECT_FALSE(note.Stopped);
    // The fourth poll has room for 100 of its 300 frames. The rest are dropped and the note
    // reports the stop.
    adc.Polls.push_back(ScriptedADC::Generated({0, 1}, 300, [](int, int k) { return 900 + k; }));
    EXPECT_EQ((note = AppendAcquiredData()).Appended, 100);
    EXPECT_TRUE(note.Stopped);
    EXPECT_EQ(Document.Blocks[0].Samples, 1000);
    EXPECT_EQ(Document.Header.TotalSamples, 1000);
    ExpectConsistent();
}

TEST_F(AppendAcquiredDataTest, LevelStartWithCounterStopKeepsTheFramesAroundTheCrossing) {
    Trigger.StartSource = 2;
    Trigger.TrigChannel = 1;
    Trigger.Level = 0;
    Trigger.StopSource = 2;
    Trigger.StopCount = 100;
    ASSERT_TRUE(ArmTrigger(10));
    // Channel 1 goes from -5 to 5 at k = 50. Recording starts at frame 49 and the counter of 100
    // ends it at 148.
    adc.Polls.push_back(ScriptedADC::Generated({0, 1}, 300, [](int r, int k) { return r == 0 ? k : (k >= 50 ? 5 : -5); }));
    EXPECT_EQ((note = AppendAcquiredData()).Appended, 100);
    EXPECT_EQ(FirstColumn(), Range(49, 148));
    EXPECT_TRUE(note.Stopped);
}

TEST_F(AppendAcquiredDataTest, FirstDataSetsTheColumnsAndAFullPageIsFollowedByAnEmptyOne) {
    // In3 is set up with 300. The expectations below match 300 times the gain of 2 for the scale
    // and 150 over 300 for the offset.
    Document.Channels[2].Gain = 2;
    Document.Channels[2].Offset = 150;
    // 10000 plus 6384 frames fill exactly one page; the checks below show PageSamples is 16384
    // here.
    EXPECT_EQ(Run({10000, 6384}, {0, 2}), (std::vector<std::int32_t>{10000, 6384}));
    const BlockRec& block = Document.Blocks[0];
    EXPECT_EQ(block.Columns, 2);
    EXPECT_EQ(block.ChannelOf, (std::vector<std::int16_t>{0, 2}));
    EXPECT_EQ(block.Scale, (std::vector<float>{100, 600}));
    EXPECT_EQ(block.Offset, (std::vector<float>{0, 0.5f}));
    EXPECT_GT(block.Start, 0);
    // A page that fills is followed at once by an empty page whose slot 0 already holds the
    // channel numbers.
    ASSERT_EQ(block.PageCount, 2);
    EXPECT_EQ(block.Pages[0].Count, PageSamples);
    EXPECT_EQ(block.Pages[1].Count, 0);
    EXPECT_EQ(block.Pages[1].Data(1, 0), 2);
    EXPECT_EQ(Document.Caches[0].Samples, PageSamples);
    EXPECT_EQ(Document.Caches[0].Channels[2].Samples, PageSamples);
    EXPECT_EQ(FirstColumn(), Range(1, PageSamples));
    ExpectConsistent();
    // 40000 more frames make 56384 in all: three full pages and a fourth of 7232.
    Run({40000}, {0, 2});
    EXPECT_EQ(Document.Blocks[0].PageCount, 4);
    ExpectConsistent();
}

TEST_F(AppendAcquiredDataTest, AnEmptyPollEndsTheRecordingOnlyWhenTheDriverStopped) {
    // An empty poll while the driver is busy appends nothing and does not stop.
    EXPECT_EQ(Run({0}), (std::vector<std::int32_t>{0}));
    EXPECT_FALSE(note.Stopped);
    // With the driver no longer busy and no poll queued, the poll stops with no error.
    adc.BusyValue = false;
    EXPECT_EQ((note = AppendAcquiredData()).Appended, 0);
    EXPECT_TRUE(note.Stopped);
    EXPECT_TRUE(note.Error.isEmpty());
}

TEST_F(AppendAcquiredDataTest, AnArrayThatDoesNotFitTheBlockStopsWithoutWriting) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> list;
    } cases[] = {{"another row count", {0, 1, 2}}, {"other channels", {0, 3}}, {"a channel unknown", {0, 9}}};
    for (const Case& c : cases) {
        SetUp();
        // Twenty frames of channels {0, 1} fill part of page 0.
        Run({20});
        const std::vector<int> before = FirstColumn();
        // 30000 frames of another shape would spill onto a second page. None is written and no
        // page is added.
        adc.Polls.push_back(ScriptedADC::Generated(c.list, 30000, [](int, int) { return 1; }));
        EXPECT_EQ((note = AppendAcquiredData()).Appended, 0) << c.what;
        EXPECT_TRUE(note.Stopped) << c.what;
        EXPECT_FALSE(note.Error.isEmpty()) << c.what;
        EXPECT_EQ(FirstColumn(), before) << c.what;
        EXPECT_EQ(Document.Blocks[0].PageCount, 1) << c.what;
    }
    // An array of the wrong element type at the first poll.
    SetUp();
    // A fresh block and an array of another element type: the poll stops before any page is
    // created.
    adc.Polls.push_back(SafeArrayCreateVector(VT_I2, 0, 8));
    EXPECT_EQ((note = AppendAcquiredData()).Appended, 0);
    EXPECT_TRUE(note.Stopped);
    EXPECT_EQ(Document.Blocks[0].PageCount, 0);
}

// Each case runs one armed poll and checks the note. The poll reports Stopped and the error text
// but leaves Recording set.
TEST_F(AppendAcquiredDataTest, ThePollReportsTheEndWithItsReasonAndLeavesRecordingToItsCaller) {
    struct Case {
        const char* what;
        std::function<void()> arrange;  // sets the scene and queues the poll
        std::int32_t appended;
        QString error;
    } cases[] = {
        {"counted stop", [this] { Trigger.StopSource = 2; Trigger.StopCount = 4; QueueTen({0, 1}); },
         4, {}},
        {"driver stopped", [this] { adc.BusyValue = false; }, 0, {}},
        {"rows differ", [this] { QueueTen({0, 1, 9}); }, 0,
         QStringLiteral("ADC data do not match the recording!")},
        {"document full",
         [this] {
             // Three samples below the int32 maximum, so three of the ten frames fit before the
             // document is full.
             Document.Header.TotalSamples = std::numeric_limits<std::int32_t>::max() - 3;
             QueueTen({0, 1});
         },
         3, QStringLiteral("The document cannot hold more samples!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_TRUE(ArmTrigger(ADCInfo.Rate));
        c.arrange();
        note = AppendAcquiredData();
        EXPECT_EQ(note.Appended, c.appended);
        EXPECT_TRUE(note.Stopped);
        EXPECT_EQ(note.Error, c.error);
        EXPECT_TRUE(Recording);  // the caller ends the recording, not the poll
    }
}
