// The fixture of the port boards' tests: boards of the simulated port space
// from a settings text, the driver created through Convsel, the manual clock.
#pragma once

#include "BoardHarness.h"
#include "BoardSimulation.h"
#include "ConvselDriver.h"
#include "MonotonicClock.h"
#include "PortSpace.h"
#include "cRegistry.h"

namespace porttest {

// The ramp of the simulated boards: the k-th conversion of input, as a code.
inline std::int16_t Ramp(std::int64_t k, int input) { return std::int16_t(((k * 32 + input) % 4096) - 2048); }

class PortBoardTest : public ::testing::Test {
protected:
    void SetUpBoard(const char* name, const QString& settings) {
        SetManualClock(true);
        ASSERT_TRUE(boardsim::ConfigureBoards(settings));
        adc = quilltest::DriverThroughConvsel(name);
        ASSERT_TRUE(adc);
    }
    void TearDown() override {
        if (adc) adc->Release();
        adc = nullptr;
        quilltest::ReleaseSelector();
        SetManualClock(false);
    }
    // Moves the clock on in steps of stepMs until the ring holds `frames` frames.
    bool RunUntil(std::int32_t frames, int stepMs) {
        for (int i = 0; i < 1000; ++i) {
            if (harness::InputCount(adc) >= frames) return true;
            AdvanceManualClock(std::int64_t(stepMs) * 1000);
            harness::WaitFor([&] { return harness::InputCount(adc) >= frames; }, 20);
        }
        return harness::InputCount(adc) >= frames;
    }

    // Starts channel 0 at 500 frames/s and lets frames arrive.
    void StartRecording() {
        ASSERT_TRUE(boardtest::Probe(adc)) << harness::LastError(adc).toStdString();
        boardtest::Enable(adc, 0);
        boardtest::SetRate(adc, 500);
        ASSERT_TRUE(boardtest::Start(adc)) << harness::LastError(adc).toStdString();
        ASSERT_TRUE(RunUntil(3, 2));
    }
    // Test during a recording: the board is probed again, the recording has
    // ended with LastError saying why, and the frames read before stay.
    void ExpectTestEndsTheRecording(const QString& name) {
        StartRecording();
        EXPECT_TRUE(boardtest::Probe(adc));
        EXPECT_FALSE(harness::Busy(adc));
        EXPECT_EQ(harness::LastError(adc), name + " was tested again: recording stopped!");
        EXPECT_GE(boardtest::Frames(harness::TakeInputData(adc)).size(), 3u);
    }
    // A recording whose thread is held up past the status wait's limit (here
    // the clock leaps 30 ms at a time while it waits) goes on: only a later
    // status read begun after the limit may say the board fell silent.
    void ExpectALateStatusReadKeepsTheRecording() {
        StartRecording();
        std::int64_t frames = 0;
        for (int i = 0; i < 200000 && frames < 300 && harness::Busy(adc); ++i) {
            AdvanceManualClock(30000);
            frames += std::int64_t(boardtest::Frames(harness::TakeInputData(adc)).size());
        }
        EXPECT_TRUE(harness::Busy(adc)) << harness::LastError(adc).toStdString();
        EXPECT_EQ(harness::LastError(adc).toStdString(), "");
        EXPECT_GE(frames, 300);
    }
    // Milliseconds the board's clock moves while the last object, recording,
    // is released: the manual clock stands still but for the driver's settle
    // waits, so this is their sum, however busy the machine.
    std::int64_t DestroyWhileRecording() {
        StartRecording();
        const std::int64_t t0 = MonotonicMicroseconds();
        adc->Release();
        adc = nullptr;
        return (MonotonicMicroseconds() - t0) / 1000;
    }

    IADC* adc = nullptr;
};

}  // namespace porttest
