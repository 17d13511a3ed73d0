// Producer and consumer on two threads: every frame arrives once, in order.
// Frames carry a 32-bit sequence number in two samples.
#include "cAcquisitionEngine.h"
#include "mTypes3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace {

// Enough for the sequence number's upper half to count and the ring to wrap a thousand times.
constexpr std::uint32_t Frames = 1'000'000;

void Allocate(InputState& s, std::int32_t frames) {
    s.ChannelList = {0, 1};
    s.ListCount = 2;
    s.InputSize = frames;
    ComputeBufferSizes(s, false);
    ASSERT_TRUE(AllocateRingBuffer(s));
}

std::uint32_t Sequence(const std::int16_t* frame) {
    return std::uint32_t(std::uint16_t(frame[0])) | (std::uint32_t(std::uint16_t(frame[1])) << 16);
}

// Takes frames at random intervals, alternating InputData and GetData, until
// `total` frames have arrived; checks the sequence as it goes. The intervals
// are spent spinning, not yielding: on a machine whose cores are all busy,
// each yield would hand the core away for a whole time slice.
void Consume(InputState& s, std::uint32_t total, bool exact = true) {
    std::mt19937 random(12345);
    std::uint32_t expected = 0;
    std::vector<std::int16_t> buffer(2 * 700);
    while (expected < total) {
        for (std::uint32_t spin = random() % 200'000; spin > 0; --spin)
            std::atomic_signal_fence(std::memory_order_seq_cst);
        if (random() % 2) {
            SafeArrayPtr array(TakeInputData(s));
            ASSERT_TRUE(array);
            std::int32_t high = 0;
            SafeArrayGetUBound(array.get(), 2, &high);
            const auto* data = static_cast<const std::int16_t*>(array->pvData);
            for (std::int32_t j = 1; j <= high; ++j, ++expected)
                ASSERT_EQ(Sequence(data + 2 * j), expected) << "lost, doubled or out of order";
        } else {
            std::int32_t size = std::int32_t(random() % buffer.size()), left = 0, copied = 0;
            ASSERT_TRUE(CopyDataOut(s, buffer.data(), size, left, &copied));
            ASSERT_EQ(size, 2 * copied);
            for (std::int32_t j = 0; j < copied; ++j, ++expected)
                ASSERT_EQ(Sequence(buffer.data() + 2 * j), expected) << "lost, doubled or out of order";
        }
    }
    if (exact) {
        EXPECT_EQ(expected, total);
    }
}

}  // namespace

TEST(HandoverStress, ProducerAtFullSpeedConsumerAtRandomIntervals) {
    InputState s;
    Allocate(s, 1024);
    std::thread producer([&] {
        for (std::uint32_t n = 0; n < Frames; ++n) {
            while (!RingHasRoom(s)) std::this_thread::yield();
            std::int16_t* slot = FrameSlot(s);
            slot[0] = std::int16_t(n & 0xFFFF);
            slot[1] = std::int16_t(n >> 16);
            PublishFrame(s);
        }
    });
    Consume(s, Frames);
    producer.join();
    EXPECT_TRUE(IsEmpty(s));
}

TEST(HandoverStress, ThreadEngineWaitsOnAFullRingAndStopsAtOnce) {
    InputState s;
    Allocate(s, 256);
    cAcquisitionEngine engine(s);
    QString error;
    // A rate this high makes every frame due at once: the ring is the only brake.
    ASSERT_TRUE(engine.Start(
        cAcquisitionEngine::Form::Thread, 1e9f,
        [](std::int64_t c, const std::int16_t*, std::int32_t, std::int16_t* frame) {
            frame[0] = std::int16_t(c & 0xFFFF);
            frame[1] = std::int16_t(c >> 16);
        },
        &error));
    Consume(s, 500'000, false);
    engine.Stop();
    EXPECT_FALSE(s.Busy.load());
    // After Stop no frame is written any more.
    const std::uint64_t written = s.Written.load();
    SafeArrayPtr rest(TakeInputData(s));
    EXPECT_EQ(s.Written.load(), written);
}

TEST(HandoverStress, StopWakesAnEngineThatWaitsForItsNextFrame) {
    InputState s;
    Allocate(s, 16);
    cAcquisitionEngine engine(s);
    QString error;
    ASSERT_TRUE(engine.Start(
        cAcquisitionEngine::Form::Thread, 0.01f,  // the second frame is due after 100 s
        [](std::int64_t, const std::int16_t*, std::int32_t count, std::int16_t* frame) {
            std::fill(frame, frame + count, std::int16_t(0));
        },
        &error));
    while (CountWaitingFrames(s) < 1) std::this_thread::yield();
    const auto before = std::chrono::steady_clock::now();
    engine.Stop();
    // Long before the frame's time, however busy the machine.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_EQ(CountWaitingFrames(s), 1);
}
