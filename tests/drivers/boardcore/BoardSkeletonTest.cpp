// The IADC-only skeleton through a fixture plug-in: the members' guards and
// argument rules, the record list built at the start, the ring's hand-over
// across its end, bounded sizes, the shared per-process state, and engines
// that are joined at a stop and at destruction. Time runs on the manual
// clock: nothing sleeps.
#include "BoardHarness.h"

#include "MonotonicClock.h"
#include "mTypes3.h"
#include "cRegistry.h"

using namespace boardtest;
using harness::InputCount;
using harness::LastError;
using harness::TakeInputData;
using harness::WaitFor;

namespace {

// This is the value the fixture board is expected to give for frame n on a channel, kept to 15
// bits so that it stays non-negative; for example, frame 2 on channel 3 gives 35.
std::int16_t Sample(std::int64_t n, std::int16_t channel) { return std::int16_t((n * 16 + channel) & 0x7FFF); }

class BoardSkeleton : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock is on before anything runs. board is a member, so it was loaded from
        // TEST_BOARD_PATH before SetUp; a failed load stops the test here.
        SetManualClock(true);
        ASSERT_TRUE(board) << TEST_BOARD_PATH;
        adc = board.adc;
    }
    // Members are destroyed after TearDown, so board is released with the real clock back.
    void TearDown() override { SetManualClock(false); }
    // Moves the clock and waits until the engine has caught up with it.
    bool Advance(std::int64_t ms, std::int32_t framesWaiting) {
        // The manual clock counts microseconds, so 20 ms is passed as 20000. Advance is false when
        // the waiting count never reaches exactly framesWaiting within WaitFor's limit.
        AdvanceManualClock(ms * 1000);
        return WaitFor([&] { return InputCount(adc) == framesWaiting; });
    }

    Board board{TEST_BOARD_PATH};
    IADC* adc = nullptr;
};

}  // namespace

TEST_F(BoardSkeleton, AnswersAsAnIADCOnlyDriverUnderItsFamilyKey) {
    BSTR name = nullptr;
    ASSERT_EQ(adc->get_ADCName(&name), S_OK);
    EXPECT_EQ(harness::Text(name), "Test-Board");
    void* other = nullptr;
    EXPECT_EQ(adc->QueryInterface(IID_IADC3, &other), E_NOINTERFACE);
    cRegistry settings;
    QString marker;
    ASSERT_TRUE(settings.GetStringValue(HKEY_CURRENT_USER, "Software\\Tesk\\ADC\\QuillTest\\Test-Board", "", marker));
    EXPECT_EQ(marker, "Test-Board");
}

TEST_F(BoardSkeleton, NothingIsProbedOrRecordedBeforeATest) {
    // Before any Probe, Detected is false and GetChannel answers 0 with S_OK. After Probe the
    // board reports base port 0x2A0 and gives frame 0's value.
    VARIANT_BOOL detected = VARIANT_TRUE;
    adc->get_Detected(&detected);
    EXPECT_EQ(detected, VARIANT_FALSE);
    std::int16_t channel = 1, value = -1;
    ASSERT_EQ(adc->GetChannel(&channel, &value), S_OK);
    EXPECT_EQ(value, 0);
    Enable(adc, 1);
    SetRate(adc, 10);
    EXPECT_FALSE(Start(adc));
    EXPECT_EQ(LastError(adc), "") << "a refused start leaves LastError alone";

    ASSERT_TRUE(Probe(adc));
    std::int16_t base = 0;
    adc->get_BasePort(&base);
    EXPECT_EQ(base, 0x2A0);
    ASSERT_EQ(adc->GetChannel(&channel, &value), S_OK);
    EXPECT_EQ(value, Sample(0, 1));
}

TEST_F(BoardSkeleton, BadArgumentsAreIgnoredNotClamped) {
    // -1, 4 (one past the last of four channels) and 300 are all out of range. The getters write
    // zeros or empty text, and Enable changes nothing, as the all-false flags show.
    for (std::int16_t bad : {std::int16_t(-1), std::int16_t(4), std::int16_t(300)}) {
        BSTR name = nullptr;
        adc->get_ChannelName(&bad, &name);
        EXPECT_EQ(harness::Text(name), "");
        EXPECT_EQ(Range(adc, bad), 0);
        std::int32_t scale = 7;
        adc->get_ChannelUnitScale(&bad, &scale);
        EXPECT_EQ(scale, 0);
        Enable(adc, bad);
    }
    EXPECT_EQ(Flags(adc), std::vector<bool>(4, false));
    SetRange(adc, 2, 1);
    // Ranges 3 and -1 are refused without change. Range 1, which is kept, gives a unit scale of
    // 200.
    for (std::int16_t wrong : {std::int16_t(3), std::int16_t(-1)}) {
        SetRange(adc, 2, wrong);
        EXPECT_EQ(Range(adc, 2), 1) << wrong;
    }
    std::int16_t channel = 2;
    std::int32_t scale = 0;
    adc->get_ChannelUnitScale(&channel, &scale);
    EXPECT_EQ(scale, 200);
}

TEST_F(BoardSkeleton, ChannelsLetCountsFromZeroAndClearsTheRestOnlyWhenItEnds) {
    const VARIANT_BOOL T = VARIANT_TRUE, F = VARIANT_FALSE;
    struct Case {
        std::vector<VARIANT_BOOL> flags;
        std::int32_t lower;
        std::vector<bool> before, after;
    };
    // The array fills channels from index 0 whatever its lower bound. A short array clears the
    // channels past its end, and a long one has its entries past the fourth dropped.
    const Case cases[] = {
        {{T, T}, 0, {false, false, true, true}, {true, true, false, false}},          // the rest cleared
        {{F, T}, 5, {true, false, true, true}, {false, true, false, false}},          // lower bound ignored
        {{T, F, T, F, T, T}, 0, {false, false, false, false}, {true, false, true, false}},  // extra entries dropped
    };
    for (const Case& c : cases) {
        // Each case starts from the before flags, so each result shows only what SetFlags changed.
        for (std::int16_t i = 0; i < 4; ++i) Enable(adc, i, c.before[std::size_t(i)]);
        SetFlags(adc, c.flags, c.lower);
        EXPECT_EQ(Flags(adc), c.after);
    }
}

TEST_F(BoardSkeleton, TheRecordListIsBuiltAscendingAtTheStart) {
    ASSERT_TRUE(Probe(adc));
    Enable(adc, 3);
    Enable(adc, 0);
    SetRate(adc, 100);
    ASSERT_TRUE(Start(adc)) << LastError(adc).toStdString();
    Enable(adc, 1);  // accepted while busy, for the next start
    // At 100 per second a frame comes every 10 ms, and the first comes at the start, so 20 ms
    // gives the frames at 0, 10 and 20 ms.
    ASSERT_TRUE(Advance(20, 3));
    const harness::InputData data = TakeInputData(adc);
    EXPECT_EQ(data.columns.at(0), (std::vector<std::int16_t>{0, 3}));
    EXPECT_EQ(Frames(data), (std::vector<std::vector<std::int16_t>>{
                                {Sample(0, 0), Sample(0, 3)}, {Sample(1, 0), Sample(1, 3)}, {Sample(2, 0), Sample(2, 3)}}));
    adc->StopRecord();
    ASSERT_TRUE(Start(adc));
    // This runs right after the second start with no clock moved: the list, now 0, 1, 3, is
    // already built.
    EXPECT_EQ(TakeInputData(adc).columns.at(0), (std::vector<std::int16_t>{0, 1, 3}));
    adc->StopRecord();
}

TEST_F(BoardSkeleton, InputDataHandsOverAcrossTheRingsEndInTimeOrder) {
    ASSERT_TRUE(Probe(adc));
    Enable(adc, 2);
    // With a ring of 5 frames at one frame per ms: after 2 ms the frames at 0, 1 and 2 wait; after
    // 4 more, frames 3 to 6 fill slots 3, 4, 0 and 1, crossing the end; after 100 more, only 5
    // fit.
    ASSERT_EQ(SetSize(adc, 5), S_OK);
    SetRate(adc, 1000);
    ASSERT_TRUE(Start(adc));
    std::int64_t next = 0;
    // 3 frames, then 4 (crossing the end), then a full ring of 5 that waits.
    for (auto [ms, waiting] : {std::pair<int, int>{2, 3}, {4, 4}, {100, 5}}) {
        ASSERT_TRUE(Advance(ms, waiting)) << InputCount(adc);
        const auto frames = Frames(TakeInputData(adc));
        ASSERT_EQ(int(frames.size()), waiting);
        // next runs on across the hand-overs, so the frames taken carry unbroken numbers 0..11
        // with none skipped or reordered.
        for (const auto& frame : frames) EXPECT_EQ(frame.at(0), Sample(next++, 2));
    }
    // The ring had room again, so frames still due may have followed before
    // the stop: they come next in order, and then nothing waits.
    adc->StopRecord();
    for (const auto& frame : Frames(TakeInputData(adc))) EXPECT_EQ(frame.at(0), Sample(next++, 2));
    EXPECT_EQ(InputCount(adc), 0);
    EXPECT_EQ(TakeInputData(adc).columns.size(), 1u) << "nothing waits: column 0 only";
}

TEST_F(BoardSkeleton, SizesAreBoundedAndNegativeOnesRefused) {
    ASSERT_TRUE(Probe(adc));
    Enable(adc, 0);
    SetRate(adc, 10);
    // The negative size is refused and leaves the default of 1024 in place.
    EXPECT_EQ(SetSize(adc, -4), E_INVALIDARG);
    EXPECT_EQ(Size(adc), 1024);
    // Sizes of 0, one more than MaxRingFrames and the largest int32 are stored, but each start is
    // refused with a reason and the board stays idle.
    for (std::int32_t size : {0, MaxRingFrames + 1, 0x7FFFFFFF}) {
        ASSERT_EQ(SetSize(adc, size), S_OK);
        EXPECT_FALSE(Start(adc)) << size;
        EXPECT_FALSE(LastError(adc).isEmpty()) << size;
        VARIANT_BOOL busy = VARIANT_TRUE;
        adc->get_Busy(&busy);
        EXPECT_EQ(busy, VARIANT_FALSE);
    }
    // The system drivers' largest ring is taken.
    ASSERT_EQ(SetSize(adc, MaxRingFrames), S_OK);
    EXPECT_TRUE(Start(adc)) << LastError(adc).toStdString();
    adc->StopRecord();
    ASSERT_EQ(SetSize(adc, 64), S_OK);
    EXPECT_TRUE(Start(adc)) << LastError(adc).toStdString();
    adc->StopRecord();
}

TEST_F(BoardSkeleton, SlowRatesRecordFrameByFrameOnTheCallersTimer) {
    ASSERT_TRUE(Probe(adc));
    Enable(adc, 1);
    // At 0.5 per second, one frame is due every 2 s.
    SetRate(adc, 0.5f);  // one frame every 2 s
    ASSERT_TRUE(Start(adc));
    ASSERT_TRUE(WaitFor([&] { return InputCount(adc) == 1; })) << "the first frame comes at once";
    // 1999 ms is one millisecond short of the second frame. The WaitFor below can never succeed,
    // so it only lets the engine run out its limit before the count is checked.
    AdvanceManualClock(1999000);
    harness::WaitFor([] { return false; }, 40);
    EXPECT_EQ(InputCount(adc), 1);
    ASSERT_TRUE(Advance(1, 2));
    // 4 s more brings the frames due at 4 s and 6 s, which makes four in all, numbered 0 to 3.
    ASSERT_TRUE(Advance(4000, 4));
    const auto frames = Frames(TakeInputData(adc));
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[3].at(0), Sample(3, 1));
    adc->StopRecord();
    // After the stop, 10 s of clock would bring five frames if anything still ran.
    AdvanceManualClock(10000000);
    harness::WaitFor([] { return false; }, 30);
    EXPECT_EQ(InputCount(adc), 0) << "no frame after the stop";
}

TEST_F(BoardSkeleton, ObjectsShareOneStateAndAnyDestructionJoinsTheEngine) {
    ASSERT_TRUE(Probe(adc));
    Enable(adc, 0);
    SetRate(adc, 1000);
    ASSERT_TRUE(Start(adc));
    // At 1000 per second, 3 ms gives the frames at 0, 1, 2 and 3 ms.
    ASSERT_TRUE(Advance(3, 4));
    {
        // A second object from the same plug-in sees the first one's busy, detected, rate and
        // waiting frames, so all this state is per process. Its destruction at the closing brace
        // is what stops the recording.
        Board second(TEST_BOARD_PATH);
        ASSERT_TRUE(second);
        VARIANT_BOOL busy = VARIANT_FALSE, detected = VARIANT_FALSE;
        second->get_Busy(&busy);
        second->get_Detected(&detected);
        EXPECT_EQ(busy, VARIANT_TRUE);
        EXPECT_EQ(detected, VARIANT_TRUE);
        EXPECT_EQ(Rate(second.adc), 1000);
        EXPECT_EQ(InputCount(second.adc), 4);
    }
    VARIANT_BOOL busy = VARIANT_TRUE;
    adc->get_Busy(&busy);
    EXPECT_EQ(busy, VARIANT_FALSE) << "destroying an object stops the recording";
    const std::int32_t waiting = InputCount(adc);
    // 50 ms at one frame per ms would add frames if the engine still ran.
    AdvanceManualClock(50000);
    harness::WaitFor([] { return false; }, 30);
    EXPECT_EQ(InputCount(adc), waiting) << "the engine has ended";
    EXPECT_EQ(int(Frames(TakeInputData(adc)).size()), waiting) << "frames recorded before stay";
}
