// The paced engine at rates so low that the next frame is due beyond what
// the clock can count: the first frame comes, then the engine waits, without
// spinning, until it is stopped.
#include "cAcquisitionEngine.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

namespace {

double ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

}  // namespace

TEST(AcquisitionEngine, ARateBeyondTheClockWaitsForItsNextFrameWithoutSpinning) {
    using namespace std::chrono;
    for (float rate : {1e-30f, std::numeric_limits<float>::denorm_min()}) {
        SCOPED_TRACE(rate);
        InputState input;
        input.ChannelList = {0};
        input.ListCount = 1;
        input.InputSize = 16;
        ComputeBufferSizes(input, false);
        ASSERT_TRUE(AllocateRingBuffer(input));
        cAcquisitionEngine engine(input);
        std::atomic<int> frames{0};
        ASSERT_TRUE(engine.Start(
            cAcquisitionEngine::Form::Thread, rate,
            [&frames](std::int64_t, const std::int16_t*, std::int32_t, std::int16_t* frame) {
                frame[0] = 1;
                ++frames;
            },
            nullptr));
        const auto deadline = steady_clock::now() + seconds(10);
        while (frames == 0 && steady_clock::now() < deadline) std::this_thread::sleep_for(milliseconds(1));
        const double cpu0 = ProcessCpuMs();
        const auto t0 = steady_clock::now();
        std::this_thread::sleep_for(milliseconds(300));
        const double cpuMs = ProcessCpuMs() - cpu0;
        const double wallMs = duration<double, std::milli>(steady_clock::now() - t0).count();
        engine.Stop();
        EXPECT_EQ(frames, 1);
        // A waiting engine takes next to no processor time; one that spins takes its share of a core.
        EXPECT_LT(cpuMs, wallMs / 4) << cpuMs << " ms of processor time in " << wallMs << " ms";
    }
}
