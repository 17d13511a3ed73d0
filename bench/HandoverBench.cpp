// Hand-over throughput of the driver ring, frames of 16 channels:
// - Streaming: a producer thread writes frames at full speed while the
//   benchmark thread takes them with InputData whenever a poll's worth waits;
// - InputData of a full ring (8192 frames) against a plain memcpy of the same
//   bytes: the ratio of the two bytes-per-second figures is what the
//   hand-over itself costs (allocation, channel column, positions).
#include "mTypes3.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int Channels = 16;
constexpr std::int32_t RingFrames = 8192;
constexpr std::int64_t FramesPerIteration = 65536;
constexpr std::int32_t PollBatch = 1024;  // frames that make a poll worth it
constexpr std::int64_t FrameBytes = Channels * sizeof(std::int16_t);

void Allocate(InputState& input) {
    for (std::int16_t k = 0; k < Channels; ++k) input.ChannelList.push_back(k);
    input.ListCount = Channels;
    input.InputSize = RingFrames;
    ComputeBufferSizes(input, false);
    AllocateRingBuffer(input);
}

void Produce(InputState& input, std::int16_t& value) {
    std::int16_t* slot = FrameSlot(input);
    for (int k = 0; k < Channels; ++k) slot[k] = value++;
    PublishFrame(input);
}

void BM_StreamingHandover(benchmark::State& state) {
    InputState input;
    Allocate(input);
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        std::int16_t value = 0;
        while (!stop.load(std::memory_order_relaxed))
            if (RingHasRoom(input)) Produce(input, value);
    });
    std::int64_t taken = 0;
    for (auto _ : state) {
        std::int64_t got = 0;
        while (got < FramesPerIteration) {
            if (input.Written.load(std::memory_order_acquire) - input.Taken.load(std::memory_order_relaxed) <
                std::uint64_t(PollBatch)) {
                std::this_thread::yield();
                continue;
            }
            SafeArrayPtr array(TakeInputData(input));
            std::int32_t high = 0;
            SafeArrayGetUBound(array.get(), 2, &high);
            benchmark::DoNotOptimize(array->pvData);
            got += high;
        }
        taken += got;
    }
    stop = true;
    producer.join();
    state.SetBytesProcessed(taken * FrameBytes);
    state.SetItemsProcessed(taken);
}
BENCHMARK(BM_StreamingHandover)->UseRealTime();

void BM_InputDataOfAFullRing(benchmark::State& state) {
    InputState input;
    Allocate(input);
    std::int16_t value = 0;
    std::int64_t taken = 0;
    for (auto _ : state) {
        state.PauseTiming();
        while (RingHasRoom(input)) Produce(input, value);
        state.ResumeTiming();
        SafeArrayPtr array(TakeInputData(input));
        benchmark::DoNotOptimize(array->pvData);
        taken += RingFrames;
    }
    state.SetBytesProcessed(taken * FrameBytes);
    state.SetItemsProcessed(taken);
}
BENCHMARK(BM_InputDataOfAFullRing);

void BM_PlainMemcpy(benchmark::State& state) {
    const std::size_t bytes = std::size_t(RingFrames) * FrameBytes;
    std::vector<std::int16_t> from(bytes / sizeof(std::int16_t), 1);
    std::int64_t copied = 0;
    for (auto _ : state) {
        // A fresh destination per copy, as InputData hands out a new array,
        // but not zero-filled first: the copy alone writes it.
        std::unique_ptr<std::int16_t[]> to(new std::int16_t[bytes / sizeof(std::int16_t)]);
        std::memcpy(to.get(), from.data(), bytes);
        benchmark::DoNotOptimize(to.get());
        copied += RingFrames;
    }
    state.SetBytesProcessed(copied * FrameBytes);
    state.SetItemsProcessed(copied);
}
BENCHMARK(BM_PlainMemcpy);

}  // namespace

BENCHMARK_MAIN();
