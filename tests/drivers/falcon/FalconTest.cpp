// The Falcon plug-in on a simulated Falcon board: the probe through the
// vendor library, the control bytes and frames it records on both engines,
// the DAC and digital port its dialog drives, what OK stores, and a board
// that falls silent. The clock is manual.
#include "ModalDialogs.h"
#include "PortBoard.h"
#include "mFalcon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <array>
#include <vector>

using namespace boardtest;
using namespace porttest;

namespace {

// A vendor library table of our own: boards answer at one base only, and
// the probe's calls are written down.
namespace fakelib {
std::int32_t answeringBase = 0, base = 0, slot = 0;
std::array<std::int32_t, 4> types{};
std::vector<std::int32_t> basesTried;
bool interruptsStopped = false;

void Reset(std::int32_t answering) {
    answeringBase = answering;
    base = slot = 0;
    types = {};
    basesTried.clear();
    interruptsStopped = false;
}

NorvikLibrary Table() {
    NorvikLibrary t{};
    t.SELECT_SLOT = [](std::int32_t s) { slot = s; };
    t.GET_BOARD_TYPE = [] { return types[std::size_t(slot)]; };
    t.SET_BOARD_TYPE = [](std::int32_t type) { types[std::size_t(slot)] = type; };
    t.SETBASEADDRESS = [](std::int32_t b) {
        base = b;
        basesTried.push_back(b);
    };
    t.PLATA_TEST = [] { return base == answeringBase ? 0 : 1; };
    t.STOP_INTR = [] { interruptsStopped = true; };
    return t;
}
}  // namespace fakelib

const QString Key = "Software\\Tesk\\ADC\\Norvik\\Falcon";

class FalconTest : public PortBoardTest {
protected:
    void SetUp() override { SetUpBoard("Falcon", "[Board0]\nType=Falcon\nBase=0x330\nDigitalIn=0xA5\n"); }
};

}  // namespace

TEST_F(FalconTest, ProbeFindsTheBoardOrSaysThereIsNone) {
    ASSERT_TRUE(Probe(adc)) << harness::LastError(adc).toStdString();
    std::int16_t base = 0;
    adc->get_BasePort(&base);
    EXPECT_EQ(base, 0x330);
    EXPECT_EQ(boardsim::DeclaredType(0), 4);
    float max = 0;
    adc->get_RateMax(&max);
    EXPECT_EQ(max, 50000);
    ASSERT_TRUE(boardsim::ConfigureBoards("[Board0]\nType=Falcon\nBase=0x330\nDead=true\n"));
    EXPECT_FALSE(Probe(adc));
    EXPECT_EQ(harness::LastError(adc), "No Falcon on valid base ports!");
}

TEST_F(FalconTest, FramesSwitchTheMultiplexerAheadOnBothEngines) {
    ASSERT_TRUE(Probe(adc));
    Enable(adc, 2);
    Enable(adc, 5);
    SetRange(adc, 5, 2);
    for (float rate : {50.0f, 500.0f}) {  // the timer up to 50 frames/s, the thread above
        SCOPED_TRACE(rate);
        const std::size_t logged = ioport::InspectPortBoard(0).controls.size();
        SetRate(adc, rate);
        ASSERT_TRUE(Start(adc)) << harness::LastError(adc).toStdString();
        ASSERT_TRUE(RunUntil(5, int(1000 / rate)));
        adc->StopRecord();
        const auto frames = Frames(harness::TakeInputData(adc));
        ASSERT_GE(frames.size(), 5u);
        for (std::size_t f = 1; f < frames.size(); ++f) {
            // Each input's conversions follow the ramp: one step of 32 per frame.
            EXPECT_EQ((frames[f][0] - frames[f - 1][0] + 4096) % 4096, 32) << f;
            EXPECT_EQ((frames[f][0] + 2048) % 32, 2);
            EXPECT_EQ((frames[f][1] + 2048) % 32, 5);
        }
        const std::vector<std::uint8_t> controls = ioport::InspectPortBoard(0).controls;
        ASSERT_GE(controls.size(), logged + 4);
        // 0xC2 before the first frame, then 0x45 and 0xC2 in every frame.
        EXPECT_EQ(std::vector<std::uint8_t>(controls.begin() + long(logged), controls.begin() + long(logged) + 4),
                  (std::vector<std::uint8_t>{0xC2, 0x45, 0xC2, 0x45}));
    }
}

TEST_F(FalconTest, StartChecksCountChannelsTimesRate) {
    ASSERT_TRUE(Probe(adc));
    for (std::int16_t c = 0; c < 16; ++c) Enable(adc, c);
    SetRate(adc, 3200);
    EXPECT_FALSE(Start(adc));
    EXPECT_EQ(harness::LastError(adc), "Reduce numbers of Channels or Sampling Rate!");
    SetRate(adc, 3125);
    EXPECT_TRUE(Start(adc));
    adc->StopRecord();
}

TEST_F(FalconTest, TheDialogDrivesDacAndPortAtOnceAndOkStoresModeAndTitles) {
    ASSERT_TRUE(Probe(adc));
    bool ran = false;
    quilltest::OnNextModal<QDialog>([&](QDialog* d) {
        ran = true;
        EXPECT_EQ(d->windowTitle(), "Falcon Setup");
        EXPECT_EQ(d->findChild<QLineEdit*>("txtPort0")->text(), "A5h");
        d->findChild<QSlider*>("scDAC")->setValue(-3000);  // the slider ends at -2048
        EXPECT_EQ(ioport::InspectPortBoard(0).dac, -2048);
        d->findChild<QCheckBox*>("chkOut1")->click();
        d->findChild<QPushButton*>("cmdPort1")->click();
        EXPECT_EQ(ioport::InspectPortBoard(0).digitalOut, 2);
        d->findChild<QRadioButton*>("optMode1")->click();
        auto* channels = d->findChild<QComboBox*>("cboCh");
        EXPECT_EQ(channels->itemText(0), "Ch17");
        channels->setCurrentIndex(4);
        d->findChild<QLineEdit*>("txtTitle")->setText("Flow");
        d->findChild<QPushButton*>("cmdOk")->click();
    });
    ASSERT_EQ(adc->ShowSetting(), S_OK);
    ASSERT_TRUE(ran);
    cRegistry settings;
    qint32 mode = 0;
    QString title;
    ASSERT_TRUE(settings.GetDWORDValue(HKEY_CURRENT_USER, Key, "Mode", mode));
    EXPECT_EQ(mode, 1);
    ASSERT_TRUE(settings.GetStringValue(HKEY_CURRENT_USER, Key, "Ch4", title));
    EXPECT_EQ(title, "Flow");
    // Mode 1 reaches the control bytes: channel 3 in range 1 is 0x93.
    Enable(adc, 3);
    SetRange(adc, 3, 1);
    std::int16_t channel = 3, value = 0;
    adc->GetChannel(&channel, &value);
    EXPECT_EQ(ioport::InspectPortBoard(0).controls.back(), 0x93);
}

TEST_F(FalconTest, ABoardThatFallsSilentEndsTheRecordingAndWhatItReadIsNotStored) {
    ASSERT_TRUE(Probe(adc));
    Enable(adc, 0);
    SetRate(adc, 500);
    ASSERT_TRUE(Start(adc));
    ASSERT_TRUE(RunUntil(3, 2));
    ioport::SetPortBoardDead(0, true);
    // The clock moves on a few frames at a time, as real time does, until the
    // engine gives up on the board.
    for (int step = 0; step < 200 && harness::Busy(adc); ++step) {
        const std::int32_t before = harness::InputCount(adc);
        AdvanceManualClock(10000);
        harness::WaitFor([&] { return !harness::Busy(adc) || harness::InputCount(adc) >= before + 5; }, 200);
    }
    ASSERT_FALSE(harness::Busy(adc));
    EXPECT_EQ(harness::LastError(adc), "Falcon does not answer: recording stopped!");
    // What the dead board read (all ones) is not stored: every frame is the ramp's.
    const auto frames = Frames(harness::TakeInputData(adc));
    ASSERT_GE(frames.size(), 3u);
    const int input = (frames[0][0] + 2048) % 32;  // 0, or 16 in input mode "17-32"
    for (std::size_t f = 0; f < frames.size(); ++f)
        ASSERT_EQ(frames[f][0], Ramp(std::int64_t(f), input)) << "frame " << f << " of " << frames.size();
}

TEST_F(FalconTest, ADacValueTypedOutOfRangeIsRefusedAndOneInRangeIsWritten) {
    ASSERT_TRUE(Probe(adc));
    bool ran = false;
    quilltest::OnNextModal<QDialog>([&](QDialog* d) {
        ran = true;
        d->findChild<QLineEdit*>("txtDAC")->setText("99 V");
        QString said;
        quilltest::OnNextModal<QMessageBox>([&](QMessageBox* message) {
            said = message->text();
            message->accept();
        });
        d->findChild<QPushButton*>("cmdOk")->click();
        EXPECT_EQ(said, "Please, set number in range from -5.12 V to 5.12 V!");
        ASSERT_TRUE(d->isVisible());
        d->findChild<QLineEdit*>("txtDAC")->setText("-1");
        d->findChild<QPushButton*>("cmdOk")->click();
        EXPECT_FALSE(d->isVisible());
    });
    ASSERT_EQ(adc->ShowSetting(), S_OK);
    ASSERT_TRUE(ran);
    EXPECT_EQ(ioport::InspectPortBoard(0).dac, -400);
}

TEST_F(FalconTest, TestDuringARecordingEndsItAndSaysWhy) { ExpectTestEndsTheRecording("Falcon"); }

// The device code probes through whatever table it is handed.
TEST(FalconLibrary, TheProbeRunsOnTheTableItIsGiven) {
    const NorvikLibrary table = fakelib::Table();
    struct Case {
        const NorvikLibrary* lib;
        std::int32_t answeringBase;
        std::int16_t found;
        std::vector<std::int32_t> basesTried;
        QString error;
    };
    const Case cases[] = {
        {nullptr, 0x330, 0, {}, "Please reinstall \"Falcon\" driver!"},
        {&table, 0, 0, {0x300, 0x310, 0x330, 0x340}, "No Falcon on valid base ports!"},
        {&table, 0x330, 0x330, {0x300, 0x310, 0x330}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answeringBase);
        fakelib::Reset(c.answeringBase);
        FalconState state;
        EXPECT_EQ(OpenDevice(state, c.lib), c.found);
        EXPECT_EQ(state.LastError, c.error);
        EXPECT_EQ(fakelib::basesTried, c.basesTried);
        EXPECT_EQ(state.Lib, c.lib);
        if (!c.lib) continue;
        EXPECT_EQ(fakelib::types[0], FalconBoardType) << "the first empty slot is declared";
        EXPECT_EQ(fakelib::interruptsStopped, c.found != 0);
    }
}
