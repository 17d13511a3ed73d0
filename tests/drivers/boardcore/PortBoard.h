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

    IADC* adc = nullptr;
};

}  // namespace porttest
