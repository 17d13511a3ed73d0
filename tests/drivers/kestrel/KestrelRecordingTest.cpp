// Each DSP-board build through Convsel on its simulated board: probing and
// firmware, the rate rule, start checks, both engines recording the known
// ramp with every channel in its place, a full ring and a silent board
// ending the recording with the reason. The clock is manual: nothing sleeps.
#include "FileCallFailure.h"
#include "FileSizeLimit.h"
#include "KestrelBoard.h"
#include "ModalDialogs.h"
#include "TestFiles.h"

#include "cRegistry.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

using namespace boardtest;
using namespace kestreltest;
using harness::InputCount;
using harness::LastError;
using harness::TakeInputData;

namespace {

// Each test runs once per Build. BoardFixture sets up the simulated board and the adc object for
// that build, and tears them down afterwards.
class KestrelRecording : public ::testing::TestWithParam<Build>, public BoardFixture {
protected:
    void SetUp() override { SetUpBoard(GetParam()); }
    void TearDown() override { TearDownBoard(); }
    // Returns the firmware path without an extension, inside a folder named with the user id. The
    // build type picks the name: type 1 gives the second name, type 8 the third, and any other
    // type the first.
    QString FirmwareBase() const {
        static const char* names[] = {"NBIOS009", "NBIOS11", "NBIOS12"};
        const int i = GetParam().type == 1 ? 1 : GetParam().type == 8 ? 2 : 0;
        return qEnvironmentVariable("QUILL_TEST_TMP") + QStringLiteral("/quillmeter-%1/").arg(getuid()) + names[i];
    }
};

// One DMA case: the channels enabled, in list order, the rate asked for, and the frames the board
// fills in each half of its block.
struct Recording {
    std::vector<std::int16_t> channels;
    float rate;
    std::int32_t halfFrames;
};

}  // namespace

TEST_P(KestrelRecording, ProbeFindsTheBoardLoadsTheFirmwareAndDeclaresTheSlot) {
    ASSERT_TRUE(Probe(adc)) << LastError(adc).toStdString();
    std::int16_t base = 0;
    adc->get_BasePort(&base);
    // The fixture's board is expected to be found at base 0x310.
    EXPECT_EQ(base, 0x310);
    EXPECT_EQ(boardsim::DeclaredType(0), GetParam().type);
    const boardsim::BoardView view = boardsim::Inspect(0);
    EXPECT_TRUE(view.firmwareLoaded);
    EXPECT_EQ(view.firmwarePath, FirmwareBase());
    // The .BIN copy must match the simulator's size for this type, and the .DSL copy must be
    // exactly 1024 bytes.
    EXPECT_EQ(QFileInfo(FirmwareBase() + ".BIN").size(), boardsim::FirmwareBinSize(GetParam().type));
    EXPECT_EQ(QFileInfo(FirmwareBase() + ".DSL").size(), 1024);
    float max = 0;
    adc->get_RateMax(&max);
    EXPECT_EQ(max, GetParam().rateMax);

    // Firmware already there is used as it is; a pair missing a half is written again.
    QFile bin(FirmwareBase() + ".BIN");
    // Overwriting the start of .BIN with "kept" lets the next probe show whether it rewrote the
    // file.
    ASSERT_TRUE(bin.open(QIODevice::ReadWrite));
    bin.write("kept");
    bin.close();
    ASSERT_TRUE(Probe(adc));
    QFile again(FirmwareBase() + ".BIN");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.read(4), "kept");
    again.close();
    // With .DSL gone the pair is incomplete, so the probe writes .BIN again and "kept" disappears.
    QFile::remove(FirmwareBase() + ".DSL");
    ASSERT_TRUE(Probe(adc));
    QFile rewritten(FirmwareBase() + ".BIN");
    ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
    EXPECT_NE(rewritten.read(4), "kept");
    // After three probes the simulator still counts a single buffer.
    EXPECT_EQ(boardsim::Inspect(0).buffersHeld, 1) << "a new probe frees the old buffer";
}

// The firmware copies refused: by a disk that takes no more than the first
// bytes, or only at the sync or the close, as a network file system or a full
// quota refuses them. The probe fails, no cut copy is left to pass for
// firmware later (nor is a half already there touched), and the next probe
// with room writes them whole.
TEST_P(KestrelRecording, FirmwareTheDiskRefusesLeavesNoCopyBehind) {
    // Each refusal is a named probe. Its failure object is local to the lambda, so the failure
    // holds only for that one probe call.
    std::vector<std::pair<std::string, std::function<bool()>>> refusals;
    refusals.emplace_back("full disk", [this] {
        // The file size limit of 16 bytes lets the copy start but not finish.
        FileSizeLimit full(16);
        return Probe(adc);
    });
    // One more refusal is added for each entry of kInjectedFailures, each failing its own file
    // call with its code.
    for (const InjectedFailure& f : kInjectedFailures) {
        refusals.emplace_back(f.what, [this, f] {
            FileCallFailure failure(f.call, f.code);
            return Probe(adc);
        });
    }
    for (const auto& [what, refusedProbe] : refusals) {
        // Every refusal is tried twice: once with no firmware files, and once with .BIN holding
        // "kept" and .DSL missing.
        for (const bool halfLeft : {false, true}) {
            SCOPED_TRACE(what + (halfLeft ? ", the first half left" : ", no copies"));
            // A plain probe first makes sure the firmware folder exists before the files are
            // removed or planted.
            ASSERT_TRUE(Probe(adc)) << LastError(adc).toStdString();  // makes the folder
            QFile::remove(FirmwareBase() + ".DSL");
            if (halfLeft) {
                quilltest::WriteAll(FirmwareBase() + ".BIN", "kept");
            } else {
                QFile::remove(FirmwareBase() + ".BIN");
            }
            const QString folder = QFileInfo(FirmwareBase()).path();
            // The folder listing is taken before the refused probe and must be the same after it.
            const auto before = quilltest::FolderFiles(folder);
            EXPECT_FALSE(refusedProbe());
            EXPECT_TRUE(LastError(adc).startsWith("Unable load BIOS to ")) << LastError(adc).toStdString();
            EXPECT_EQ(quilltest::FolderFiles(folder), before);

            // Without the failure, the next probe writes both files at full size.
            ASSERT_TRUE(Probe(adc)) << LastError(adc).toStdString();
            EXPECT_EQ(QFileInfo(FirmwareBase() + ".BIN").size(), boardsim::FirmwareBinSize(GetParam().type));
            EXPECT_EQ(QFileInfo(FirmwareBase() + ".DSL").size(), 1024);
        }
    }
}

TEST_P(KestrelRecording, RatesAreFittedToTheBoardClock) {
    const float max = GetParam().rateMax;
    // The fitted rate is a clock divided by a rounded divisor. For example, 12345 on the 10^7
    // clock gives a divisor of 810. 150 on 10^6 gives 6667, and 3 on 5 x 10^4 gives 16667. 0.5
    // divides the slowest clock exactly. 300000 is above every board's maximum, so it is clamped
    // to rateMax.
    const std::pair<float, float> cases[] = {
        {12345, float(1e7 / 810)}, {300000, max}, {10000, 10000}, {150, float(1e6 / 6667)}, {0.5f, 0.5f}, {3, float(5e4 / 16667)}};
    for (auto [asked, fitted] : cases) {
        SetRate(adc, asked);
        EXPECT_FLOAT_EQ(Rate(adc), fitted) << asked;
    }
}

// The start checks fire in a fixed order: rate first, then channels, then the load. 16 channels at
// 20000 Hz exceeds the limit for every build.
TEST_P(KestrelRecording, StartChecksComeInOrder) {
    ASSERT_TRUE(Probe(adc));
    SetRate(adc, 0);
    EXPECT_FALSE(Start(adc));
    EXPECT_EQ(LastError(adc), "No Sampling Rate selected!");
    SetRate(adc, 20000);
    EXPECT_FALSE(Start(adc));
    EXPECT_EQ(LastError(adc), "No one channel selected!");
    for (std::int16_t c = 0; c < 16; ++c) Enable(adc, c);
    EXPECT_FALSE(Start(adc));
    EXPECT_EQ(LastError(adc), "Reduce numbers of Channels or Sampling Rate!");
    // busy starts as TRUE, so the FALSE read afterwards comes from the driver after the refused
    // starts.
    VARIANT_BOOL busy = VARIANT_TRUE;
    adc->get_Busy(&busy);
    EXPECT_EQ(busy, VARIANT_FALSE);
}

TEST_P(KestrelRecording, DmaRecordsTheRampWithEveryChannelInPlace) {
    ASSERT_TRUE(Probe(adc));
    // The first case asks for more than any build allows, so it records at its rateMax (200000 on
    // Hobby). The all-channel case splits rateMax over 16 channels.
    const Recording cases[] = {
        {{5}, 250000, 16384},                                                  // one channel: DMAONE (Hobby: 200000)
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, GetParam().rateMax / 16, 1024},  // all channels
        {{2, 7, 13}, 1000, 64},
        {{9}, 1, 2},
    };
    for (const Recording& r : cases) {
        SCOPED_TRACE(r.rate);
        // The channel states carry over between cases, so all 16 channels are switched off before
        // this case's list is enabled.
        for (std::int16_t c = 0; c < 16; ++c) Enable(adc, c, false);
        for (std::int16_t c : r.channels) Enable(adc, c);
        std::int16_t range = 1;
        // Range 1 on the last channel sets bit 8 of its code. For example, channel 13 becomes 269.
        SetRange(adc, r.channels.back(), range);
        SetRate(adc, r.rate);
        ASSERT_TRUE(Start(adc)) << LastError(adc).toStdString();
        ASSERT_TRUE(DmaRunning());
        const boardsim::BoardView view = boardsim::Inspect(0);
        // The board's block holds two halves.
        EXPECT_EQ(view.blockFrames, 2 * r.halfFrames);
        ASSERT_EQ(view.codes.size(), r.channels.size());
        EXPECT_EQ(view.codes.back(), std::int16_t(r.channels.back() + 256)) << "range in bits 8-9";

        std::int32_t stored = 0;
        // Three halves are run with a frame period of 1e6 / rate, for example 1000 at 1000 Hz. On
        // failure, the input count is printed.
        ASSERT_TRUE(RunHalves(3, r.halfFrames, 1e6 / Rate(adc), &stored)) << InputCount(adc);
        adc->StopRecord();
        const harness::InputData data = TakeInputData(adc);
        EXPECT_EQ(data.columns.at(0), r.channels);
        const auto frames = Frames(data);
        ASSERT_EQ(std::int32_t(frames.size()), 3 * r.halfFrames);
        // The step of 1 + size/97 checks about 97 frames spread over the recording, not every
        // frame. For example, 49152 frames are checked every 507 frames.
        for (std::size_t f = 0; f < frames.size(); f += 1 + frames.size() / 97)
            for (std::size_t j = 0; j < r.channels.size(); ++j)
                ASSERT_EQ(frames[f][j], Ramp(std::int64_t(f), r.channels[j])) << "frame " << f << " list " << j;
        EXPECT_FALSE(boardsim::Inspect(0).dmaRunning) << "DMA is off after the stop";
    }
}

TEST_P(KestrelRecording, SlowRatesRecordFrameByFrameInInputMode17To32) {
    cRegistry settings;
    // Mode 5 is stored under the build's key before a second object is created, so that object
    // reads it at load.
    ASSERT_TRUE(settings.SetDWORDValue(HKEY_CURRENT_USER, QString("Software\\Tesk\\ADC\\Norvik\\") + GetParam().name,
                                       "Mode", 5));
    IADC* reloaded = quilltest::DriverThroughConvsel(GetParam().name);  // Mode 5 loads as 1
    ASSERT_TRUE(reloaded);
    ASSERT_TRUE(Probe(reloaded));
    Enable(reloaded, 3);
    Enable(reloaded, 10);
    SetRange(reloaded, 3, 2);
    // At 0.5 Hz the engine reads frame by frame, with no DMA running.
    SetRate(reloaded, 0.5f);
    ASSERT_TRUE(Start(reloaded));
    ASSERT_TRUE(harness::WaitFor([&] { return InputCount(reloaded) == 1; }));
    // In this mode, 0x8000 is added to each code along with the range bits. Channel 3 with range 2
    // gives 0x8203, and channel 10 with range 0 gives 0x800A.
    EXPECT_EQ(boardsim::Inspect(0).codes, (std::vector<std::int16_t>{std::int16_t(0x8203), std::int16_t(0x800A)}));
    EXPECT_FALSE(boardsim::Inspect(0).dmaRunning);
    for (std::int32_t n = 2; n <= 3; ++n) {
        // At 0.5 Hz one frame takes 2,000,000 clock units, so each advance must add exactly one
        // frame.
        AdvanceManualClock(2000000);
        ASSERT_TRUE(harness::WaitFor([&] { return InputCount(reloaded) == n; }));
    }
    reloaded->StopRecord();
    const auto frames = Frames(TakeInputData(reloaded));
    ASSERT_EQ(frames.size(), 3u);
    for (std::size_t f = 0; f < 3; ++f)
        EXPECT_EQ(frames[f], (std::vector<std::int16_t>{Ramp(std::int64_t(f), 19), Ramp(std::int64_t(f), 26)}));
    reloaded->Release();
    // Mode is removed again so that later tests load the default mode.
    settings.DeleteValue(HKEY_CURRENT_USER, QString("Software\\Tesk\\ADC\\Norvik\\") + GetParam().name, "Mode");
}

TEST_P(KestrelRecording, AFullRingStopsTheRecordingAndSaysDataWereLost) {
    ASSERT_TRUE(Probe(adc));
    Enable(adc, 4);
    // With 200 frames, three halves of 64 make 192 and fit; a fourth half would need 256.
    ASSERT_EQ(SetSize(adc, 200), S_OK);  // three halves of 64 fit, the fourth does not
    SetRate(adc, 1000);
    ASSERT_TRUE(Start(adc));
    ASSERT_TRUE(DmaRunning());
    std::int32_t stored = 0;
    ASSERT_TRUE(RunHalves(3, 64, 1000, &stored));
    // One more half period, 64 frames at 1000 each, fills the ring past its size.
    AdvanceManualClock(64000);
    ASSERT_TRUE(harness::WaitFor([&] { return !harness::Busy(adc); }));
    EXPECT_TRUE(LastError(adc).contains("data were lost")) << LastError(adc).toStdString();
    const auto frames = Frames(TakeInputData(adc));
    ASSERT_EQ(frames.size(), 192u) << "the frames before the loss stay";
    for (std::size_t f = 0; f < frames.size(); ++f) ASSERT_EQ(frames[f][0], Ramp(std::int64_t(f), 4)) << f;
}

TEST_P(KestrelRecording, ADeadBoardIsReportedAndOneThatFallsSilentEndsTheRecording) {
    // A dead board at 0x310 answers no probe, so the error names the build.
    ASSERT_TRUE(boardsim::ConfigureBoards(QStringLiteral("[Board0]\nType=%1\nBase=0x310\nDead=true\n").arg(GetParam().type)));
    EXPECT_FALSE(Probe(adc));
    EXPECT_EQ(LastError(adc), QString("No found %1 on valid base ports!").arg(GetParam().name));

    // A live board is reconfigured at 0x340, and the probe finds it at that other base.
    ASSERT_TRUE(boardsim::ConfigureBoards(QStringLiteral("[Board0]\nType=%1\nBase=0x340\n").arg(GetParam().type)));
    ASSERT_TRUE(Probe(adc));
    Enable(adc, 0);
    SetRate(adc, 1000);
    ASSERT_TRUE(Start(adc));
    ASSERT_TRUE(DmaRunning());
    std::int32_t stored = 0;
    ASSERT_TRUE(RunHalves(1, 64, 1000, &stored));
    boardsim::SetDead(0, true);
    // The engine may see the last counter change only after the first step,
    // so the clock keeps moving until it gives up on the board.
    AdvanceManualClock(1200000);
    // Every poll advances the clock by another 100000, so the engine's time without an answer
    // keeps growing until it stops.
    ASSERT_TRUE(harness::WaitFor([&] {
        AdvanceManualClock(100000);
        return !harness::Busy(adc);
    }));
    EXPECT_EQ(LastError(adc), QString("%1 does not answer: recording stopped!").arg(GetParam().name));
    // Only the 64 frames read before the board went silent remain.
    EXPECT_EQ(InputCount(adc), 64);
}

TEST_P(KestrelRecording, SlotsAreChosenByTheDeclaredBoardType) {
    // The wanted type declared in slot 2 is used there; otherwise the first empty slot is declared.
    ASSERT_TRUE(boardsim::ConfigureBoards(
        QStringLiteral("[Board0]\nType=%1\nBase=0x330\nSlot=2\n[Board1]\nType=Falcon\nBase=0x300\nSlot=0\n").arg(GetParam().type)));
    ASSERT_TRUE(Probe(adc));
    EXPECT_EQ(boardsim::DeclaredType(1), 0);
    EXPECT_EQ(boardsim::DeclaredType(2), GetParam().type);
    ASSERT_TRUE(boardsim::ConfigureBoards(
        QStringLiteral("[Board0]\nType=%1\nBase=0x330\n[Board1]\nType=Falcon\nBase=0x300\nSlot=0\n").arg(GetParam().type)));
    ASSERT_TRUE(Probe(adc));
    EXPECT_EQ(boardsim::DeclaredType(0), 4);
    EXPECT_EQ(boardsim::DeclaredType(1), GetParam().type);
}

TEST_P(KestrelRecording, SingleReadingsFollowTheChannelsRange) {
    ASSERT_TRUE(boardsim::ConfigureBoards(
        QStringLiteral("[Board0]\nType=%1\nBase=0x310\nSignal=constant 0.5\n").arg(GetParam().type)));
    ASSERT_TRUE(Probe(adc));
    // With a constant 0.5 signal, each range gives a code that is half its per-volt scale: 200 of
    // 400, 400 of 800, and 1000 of 2000.
    for (auto [range, code, scale] : {std::tuple<std::int16_t, std::int16_t, std::int32_t>{0, 200, 400}, {1, 400, 800}, {2, 1000, 2000}}) {
        SetRange(adc, 6, range);
        std::int16_t channel = 6, value = 0;
        std::int32_t perVolt = 0;
        adc->GetChannel(&channel, &value);
        adc->get_ChannelUnitScale(&channel, &perVolt);
        EXPECT_EQ(value, code);
        EXPECT_EQ(perVolt, scale);
    }
}

TEST_P(KestrelRecording, EachRateBandSetsItsClockScaleDelayAndDivisor) {
    ASSERT_TRUE(Probe(adc));
    Enable(adc, 1);
    struct Band {
        float rate;
        std::int32_t scale, delay, divisor;
    };
    // The clocks are 10^7, 10^6, 10^5 and 5 x 10^4 Hz.
    const Band bands[] = {{20000, 1, 1, 500},     {12345, 1, 1, 810},   {1000, 10, 11, 1000},
                          {150, 10, 11, 6667},    {50, 100, 11, 2000},  {5, 200, 11, 10000}};
    for (const Band& b : bands) {
        SCOPED_TRACE(b.rate);
        SetRate(adc, b.rate);
        ASSERT_TRUE(Start(adc)) << LastError(adc).toStdString();
        ASSERT_TRUE(DmaRunning());
        const boardsim::BoardView view = boardsim::Inspect(0);
        EXPECT_EQ(view.timerScale, b.scale);
        EXPECT_EQ(view.interDelay, b.delay);
        EXPECT_EQ(view.divisor, b.divisor);
        // Stopping before the next band lets each Start program its own timer values.
        adc->StopRecord();
    }
}

TEST_P(KestrelRecording, TheDialogReachesThePortAndTheDacIdleAndWhileRecording) {
    ASSERT_TRUE(boardsim::ConfigureBoards(
        QStringLiteral("[Board0]\nType=%1\nBase=0x310\nDigitalIn=0x5A\n").arg(GetParam().type)));
    ASSERT_TRUE(Probe(adc));
    bool ran = false;
    // The handler runs while ShowSetting holds the dialog open; ran proves it was reached.
    quilltest::OnNextModal<QDialog>([&](QDialog* d) {
        ran = true;
        // The Hobby's port answers only its own functions, the others' only the plain ones.
        EXPECT_EQ(d->findChild<QLineEdit*>("txtPort0")->text(), "5Ah");
        // Output bit 2 gives 4 on the board once cmdPort1 sends it.
        d->findChild<QCheckBox*>("chkOut2")->click();
        d->findChild<QPushButton*>("cmdPort1")->click();
        EXPECT_EQ(boardsim::Inspect(0).digitalOut, 4);
        auto* dac = d->findChild<QSlider*>("scDAC");
        // While idle, the DAC value is written to the board directly, not streamed.
        dac->setValue(-400);
        EXPECT_EQ(boardsim::Inspect(0).dac, -400);
        EXPECT_FALSE(boardsim::Inspect(0).dacStreamed);
        // A recording another object of the process starts meanwhile: the output streams.
        Enable(adc, 0);
        SetRate(adc, 1000);
        ASSERT_TRUE(Start(adc));
        ASSERT_TRUE(DmaRunning());
        // While DMA runs, the DAC value still reaches the board, but by streaming.
        dac->setValue(1200);
        EXPECT_EQ(boardsim::Inspect(0).dac, 1200);
        EXPECT_TRUE(boardsim::Inspect(0).dacStreamed);
        adc->StopRecord();
        // After the stop, the DAC value is written directly again.
        dac->setValue(0);
        EXPECT_EQ(boardsim::Inspect(0).dac, 0);
        EXPECT_FALSE(boardsim::Inspect(0).dacStreamed);
        d->findChild<QPushButton*>("cmdCancel")->click();
    });
    ASSERT_EQ(adc->ShowSetting(), S_OK);
    EXPECT_TRUE(ran);
}

TEST_P(KestrelRecording, TestDuringARecordingEndsItAndSaysWhy) {
    ASSERT_TRUE(Probe(adc));
    Enable(adc, 0);
    SetRate(adc, 1000);
    ASSERT_TRUE(Start(adc));
    ASSERT_TRUE(DmaRunning());
    std::int32_t stored = 0;
    ASSERT_TRUE(RunHalves(1, 64, 1000, &stored));
    // Probing during a recording succeeds but ends the recording first.
    EXPECT_TRUE(Probe(adc));
    EXPECT_FALSE(harness::Busy(adc));
    EXPECT_EQ(LastError(adc), QString("%1 was tested again: recording stopped!").arg(GetParam().name));
    // The 64 frames read before the probe are kept.
    EXPECT_EQ(Frames(TakeInputData(adc)).size(), 64u) << "the frames read before stay";
}

// Objects of one build share the board: releasing one leaves the other
// recording, whichever of them probed.
TEST_P(KestrelRecording, ReleasingOneObjectLeavesTheOtherRecording) {
    // The test runs both ways round: once with the released object as the one that probed, and
    // once with adc probing.
    for (bool releasedOneProbed : {false, true}) {
        SCOPED_TRACE(releasedOneProbed);
        IADC* released = quilltest::DriverThroughConvsel(GetParam().name);
        ASSERT_TRUE(released);
        ASSERT_TRUE(Probe(releasedOneProbed ? released : adc)) << LastError(adc).toStdString();
        released->Release();
        VARIANT_BOOL detected = VARIANT_FALSE;
        adc->get_Detected(&detected);
        EXPECT_EQ(detected, VARIANT_TRUE);
        // The board's buffer outlives the released object because adc still uses it.
        EXPECT_EQ(boardsim::Inspect(0).buffersHeld, 1) << "the buffer stays while an object lives";
        Enable(adc, 0);
        SetRate(adc, 1000);
        ASSERT_TRUE(Start(adc)) << LastError(adc).toStdString();
        ASSERT_TRUE(DmaRunning());
        std::int32_t stored = 0;
        ASSERT_TRUE(RunHalves(1, 64, 1000, &stored));
        adc->StopRecord();
        const auto frames = Frames(TakeInputData(adc));
        ASSERT_EQ(frames.size(), 64u);
        EXPECT_EQ(frames[63][0], Ramp(63, 0));
    }
}

// Each instance is named after its build.
INSTANTIATE_TEST_SUITE_P(Builds, KestrelRecording, ::testing::ValuesIn(Builds),
                         [](const ::testing::TestParamInfo<Build>& info) { return std::string(info.param.name); });
