// The fixture of the DSP-board tests: one simulated board of the build's
// type, the driver created through Convsel, firmware written to the test's
// own temporary folder, and the manual clock.
#pragma once

#include "BoardHarness.h"
#include "BoardSimulation.h"
#include "ConvselDriver.h"
#include "MonotonicClock.h"

#include <QDir>

namespace kestreltest {

struct Build {
    const char* name;
    int type;
    float rateMax;
};
inline const Build Builds[] = {{"Kestrel", 3, 250000}, {"Merlin", 1, 250000}, {"Hobby", 8, 200000}};

inline const char* TypeName(int type) { return type == 1 ? "Merlin" : type == 8 ? "Hobby" : type == 4 ? "Falcon" : "Kestrel"; }

// The ramp every input carries by default: frame f of input k.
inline std::int16_t Ramp(std::int64_t f, int input) { return std::int16_t(((f * 32 + input) % 4096) - 2048); }

class BoardFixture {
protected:
    void SetUpBoard(const Build& build, const QString& extra = {}) {
        qputenv("TMPDIR", qgetenv("QUILL_TEST_TMP"));
        SetManualClock(true);
        ASSERT_TRUE(boardsim::ConfigureBoards(QStringLiteral("[Board0]\nType=%1\nBase=0x310\n").arg(build.type) + extra));
        adc = quilltest::DriverThroughConvsel(build.name);
        ASSERT_TRUE(adc);
    }
    void TearDownBoard() {
        if (adc) adc->Release();
        adc = nullptr;
        quilltest::ReleaseSelector();
        SetManualClock(false);
    }
    // Waits until the board runs its DMA (the engine has started it).
    bool DmaRunning() {
        return harness::WaitFor([] { return boardsim::Inspect(0).dmaRunning; });
    }
    // Moves the clock through `halves` more half blocks of halfFrames frames
    // at periodUs each, waiting after each for the engine to store it.
    bool RunHalves(int halves, std::int32_t halfFrames, double periodUs, std::int32_t* stored) {
        for (int i = 0; i < halves; ++i) {
            // The counter shows a half complete one frame after its last.
            const double frames = *stored == 0 ? halfFrames + 1 : halfFrames;
            AdvanceManualClock(std::int64_t(std::ceil(frames * periodUs)));
            *stored += halfFrames;
            if (!harness::WaitFor([&] { return harness::InputCount(adc) == *stored; })) return false;
        }
        return true;
    }

    IADC* adc = nullptr;
};

}  // namespace kestreltest
