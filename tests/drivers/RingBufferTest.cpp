// The ring's sizing, positions and hand-over rules, driven directly.
#include "mTypes3.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A ring of the given size for a record list, with frames f = 1, 2, ...
// whose samples are 100 * f + list position.
struct Ring : InputState {
    // Sizes are computed without reduction, and a failed allocation is only reported here because
    // the constructor cannot stop the test.
    Ring(std::vector<std::int16_t> list, std::int32_t frames) {
        ChannelList = list;
        ListCount = std::int16_t(list.size());
        InputSize = frames;
        ComputeBufferSizes(*this, false);
        EXPECT_TRUE(AllocateRingBuffer(*this));
    }
    // Each frame must find room first. `produced` is raised before the samples are written, so the
    // first frame is number 1 and its samples for a two-channel ring are 100 and 101.
    void Produce(int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(RingHasRoom(*this));
            std::int16_t* slot = FrameSlot(*this);
            ++produced;
            for (int k = 0; k < RingChannels; ++k) slot[k] = std::int16_t(100 * produced + k);
            PublishFrame(*this);
        }
    }
    // Frame numbers of an InputData array (checking each frame's samples), and its column 0.
    std::vector<int> Take(std::vector<std::int16_t>* column0 = nullptr) {
        SafeArrayPtr array(TakeInputData(*this));
        EXPECT_TRUE(array);
        std::int32_t high1 = 0, high2 = 0;
        SafeArrayGetUBound(array.get(), 1, &high1);
        SafeArrayGetUBound(array.get(), 2, &high2);
        const auto* data = static_cast<const std::int16_t*>(array->pvData);
        // The frame dimension's upper bound counts from 0, so a column holds high1 + 1 samples and
        // column j starts at j * width.
        const int width = high1 + 1;
        if (column0) column0->assign(data, data + width);
        std::vector<int> frames;
        for (int j = 1; j <= high2; ++j) {
            // Sample 0 of a frame is 100 * f, so dividing by 100 recovers f; the inner loop then
            // checks the rest of that column.
            const int f = data[j * width] / 100;
            for (int k = 0; k < width; ++k) EXPECT_EQ(data[j * width + k], 100 * f + k);
            frames.push_back(f);
        }
        return frames;
    }
    // This count is never reset by Take, so frame numbers keep rising across takes and wraps.
    int produced = 0;
};

}  // namespace

TEST(RingBuffer, SizesFollowTheRequestedSizeWithOrWithoutReduction) {
    struct Case {
        std::int16_t channels;
        bool reduce;
        std::int32_t frames, samples;
    };
    // Each case sets InputSize to 1000. With reduction, the frame count shrinks with the channel
    // count and a count of 0 is treated like 1. Without reduction, three channels still get 1000
    // frames and 1000 samples.
    const Case cases[] = {{3, true, 500, 1500}, {5, true, 250, 1250}, {1, true, 1000, 1000},
                          {16, true, 62, 992}, {3, false, 1000, 1000}, {0, true, 1000, 1000}};
    for (const Case& c : cases) {
        InputState s;
        s.ListCount = c.channels;
        s.InputSize = 1000;
        EXPECT_EQ(ComputeBufferSizes(s, c.reduce), c.frames) << c.channels;
        EXPECT_EQ(s.InputSizeData, c.samples) << c.channels;
    }
}

TEST(RingBuffer, AfterAllocationNothingWaitsAndColumnZeroHoldsTheList) {
    Ring ring({2, 0, 2}, 4);
    // Column 0 is the list, so reading starts at column 1 while nothing has been written yet.
    EXPECT_EQ(ReadPos(ring), 1);
    EXPECT_EQ(WritePos(ring), 0);
    EXPECT_TRUE(IsEmpty(ring));
    EXPECT_EQ(CountWaitingFrames(ring), 0);
    std::vector<std::int16_t> column0;
    // An empty ring still returns column 0, and a list with a repeated channel is kept as given.
    EXPECT_TRUE(ring.Take(&column0).empty());
    EXPECT_EQ(column0, (std::vector<std::int16_t>{2, 0, 2}));
}

TEST(RingBuffer, WaitingFramesWrapPastTheLastColumnInOrder) {
    Ring ring({0, 1}, 4);
    ring.Produce(2);
    EXPECT_EQ(ring.Take(), (std::vector<int>{1, 2}));
    ring.Produce(3);  // columns 3, 4, 1
    // Frames 1 and 2 came from columns 1 and 2, so reading resumes at column 3.
    EXPECT_EQ(ReadPos(ring), 3);
    EXPECT_EQ(WritePos(ring), 1);
    EXPECT_EQ(CountWaitingFrames(ring), 3);
    EXPECT_EQ(ring.Take(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(ReadPos(ring), 2);
    // Frame 6 goes into column 2, the column reading resumes from, so the positions coincide. Only
    // the empty state tells this apart from a ring with nothing waiting.
    ring.Produce(1);
    EXPECT_EQ(ReadPos(ring), WritePos(ring));
    EXPECT_EQ(CountWaitingFrames(ring), 1) << "equal positions, not empty: one frame";
}

TEST(RingBuffer, AFullRingRefusesTheNextFrameUntilFramesAreTaken) {
    Ring ring({1}, 4);
    ring.Produce(4);
    EXPECT_FALSE(RingHasRoom(ring));
    EXPECT_EQ(ring.Take(), (std::vector<int>{1, 2, 3, 4}));
    ASSERT_TRUE(RingHasRoom(ring));
    ring.Produce(1);
    // Frames 1 to 4 filled columns 1 to 4, so the next write wraps to the first frame column.
    EXPECT_EQ(WritePos(ring), 1) << "continues with column 1";
}

TEST(RingBuffer, CopyDataOutTakesWholeFramesUpToTheBufferSize) {
    Ring ring({0, 3}, 4);
    ring.Produce(3);
    ring.Take();
    ring.Produce(4);  // 5 .. 7 wrap; the ring is full (4 frames)
    std::int16_t buffer[16] = {};
    struct Step {
        std::int32_t size, copied, sizeAfter, left;
    };
    // Size is in samples, two per frame, and is cut down to the whole frames copied; `left` is the
    // frames still waiting. With frames 4 to 7 waiting: 1 sample fits no frame (4 left), 7 samples
    // take 3 frames as 6 samples (1 left), then 16 take the last frame, then nothing is left.
    for (const Step& step : {Step{1, 0, 0, 4}, Step{7, 3, 6, 1}, Step{16, 1, 2, 0}, Step{16, 0, 0, 0}}) {
        std::int32_t size = step.size, left = -1, copied = -1;
        ASSERT_TRUE(CopyDataOut(ring, buffer, size, left, &copied));
        EXPECT_EQ(copied, step.copied);
        EXPECT_EQ(size, step.sizeAfter);
        EXPECT_EQ(left, step.left);
    }
    EXPECT_EQ(buffer[0], 700);  // the last copy was frame 7
    EXPECT_EQ(buffer[1], 701);

    ring.ChannelList.clear();
    ring.ListCount = 0;
    std::int32_t size = 8, left = 5, copied = 0;
    // With the list cleared the copy is refused, and both in-out counts keep the caller's values.
    EXPECT_FALSE(CopyDataOut(ring, buffer, size, left, &copied));
    EXPECT_EQ(size, 8);
    EXPECT_EQ(left, 5);
}

TEST(RingBuffer, TheRingKeepsItsShapeWhenTheListChangesAfterTheRecording) {
    Ring ring({1, 2}, 4);
    ring.Produce(2);
    ring.ChannelList = {0, 1, 2, 3};  // set after the stop
    ring.ListCount = 4;
    std::vector<std::int16_t> column0;
    // The width and column 0 come from the list as it was at allocation, not from the list now.
    EXPECT_EQ(ring.Take(&column0), (std::vector<int>{1, 2}));
    EXPECT_EQ(column0, (std::vector<std::int16_t>{1, 2}));
}

TEST(RingBuffer, ARingOfNoFramesStillHoldsOne) {
    InputState s;
    s.ChannelList = {0};
    s.ListCount = 1;
    // A negative size still gives a ring of one frame with room for it.
    s.InputSize = -5;
    ComputeBufferSizes(s, false);
    ASSERT_TRUE(AllocateRingBuffer(s));
    EXPECT_EQ(s.RingFrames, 1);
    EXPECT_TRUE(RingHasRoom(s));
}

TEST(RingBuffer, SizesBeyondTheLimitsAreRefusedBeforeAnythingIsAllocated) {
    struct Case {
        std::int16_t channels;
        std::int32_t frames;
        bool allowed;
    };
    const std::int32_t maxFrames = MaxRingFrames;
    // Column 0 counts: 32 channels of MaxRingFrames frames are just over the byte limit.
    const Case cases[] = {{1, maxFrames, true},     {1, maxFrames + 1, false}, {1, 0x7fffffff, false},
                          {16, maxFrames, true},    {32, maxFrames, false},    {32, maxFrames - 1, true},
                          {32767, 1100, false},     {0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " x " << c.frames);
        // Each case starts from a ring with frames 1 and 2 waiting, so a refused size can be
        // checked for leaving that ring untouched.
        Ring ring({1}, 4);
        ring.Produce(2);
        // Only the list's length matters for the size, so every entry is channel 0.
        ring.ChannelList.assign(std::size_t(c.channels), 0);
        ring.ListCount = c.channels;
        ring.InputSize = c.frames;
        ComputeBufferSizes(ring, false);
        EXPECT_EQ(RingSizeError(ring).isEmpty(), c.allowed) << RingSizeError(ring).toStdString();
        EXPECT_EQ(AllocateRingBuffer(ring), c.allowed);
        if (!c.allowed) {
            EXPECT_TRUE(RingSizeError(ring).contains("too large")) << RingSizeError(ring).toStdString();
            // The ring of the last recording stays as it was, frames included.
            EXPECT_EQ(ring.RingFrames, 4);
            EXPECT_EQ(ring.Take(), (std::vector<int>{1, 2}));
        }
    }
}
