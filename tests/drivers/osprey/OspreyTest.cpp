// The Osprey plug-in on a simulated Osprey board: the probe that learns the
// input count and polarity, the scan register and the ramp recorded in
// place, the span in the rate check, the range its dialog stores, and a
// board that falls silent.
#include "ModalDialogs.h"
#include "PortBoard.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

using namespace boardtest;
using namespace porttest;

namespace {

// Exercises the Osprey driver against a simulated port board. The board's configuration text sets
// its base, input count, polarity, signal and a dead flag, and boardsim::ConfigureBoards can
// change it within a test. SetUp gives each test a 16-input bipolar board at 0x210, with the
// driver as adc. Each test probes, enables channels, sets the rate and starts, then checks the
// values the driver returns, the port accesses ioport recorded, or the registry value under Key
// that the dialog writes. Shared PortBoardTest helpers cover the test-during-recording, late
// status read and destroy cases.
const QString Key = "Software\\Tesk\\ADC\\OSPADC\\Osprey";

class OspreyTest : public PortBoardTest {
protected:
    void SetUp() override { SetUpBoard("Osprey", "[Board0]\nType=Osprey\nBase=0x210\n"); }
};

}  // namespace

TEST_F(OspreyTest, ProbeLearnsInputsAndPolarity) {
    ASSERT_TRUE(Probe(adc));
    std::int16_t base = 0, count = 0;
    adc->get_BasePort(&base);
    adc->get_ChannelsCount(&count);
    EXPECT_EQ(base, 0x210);
    EXPECT_EQ(count, 16);
    // Reconfiguring the board and probing again must replace what the first probe learned: the
    // count drops to 8 and the range list becomes unipolar.
    ASSERT_TRUE(boardsim::ConfigureBoards("[Board0]\nType=Osprey\nBase=0x300\nInputs=8\nUnipolar=true\n"));
    ASSERT_TRUE(Probe(adc));
    adc->get_ChannelsCount(&count);
    EXPECT_EQ(count, 8);
    std::int16_t eight = 8;
    BSTR name = nullptr;
    // Channel 8 is past the last of 8 inputs (0..7), so no name comes back.
    adc->get_ChannelName(&eight, &name);
    EXPECT_EQ(harness::Text(name), "");
    SAFEARRAY* ranges = nullptr;
    adc->get_Ranges(&ranges);
    EXPECT_EQ(QStringFromBstr(static_cast<BSTR*>(ranges->pvData)[0]), "0-10 V");
    SafeArrayDestroy(ranges);
    // A dead board gives no answer to the probe, so the probe fails.
    ASSERT_TRUE(boardsim::ConfigureBoards("[Board0]\nType=Osprey\nBase=0x300\nDead=true\n"));
    EXPECT_FALSE(Probe(adc));
}

TEST_F(OspreyTest, ScansFromTheFirstToTheLastListedChannelAndKeepsTheListed) {
    ASSERT_TRUE(Probe(adc));
    // With 2 and 5 listed, the board is scanned from channel 2 through channel 5.
    Enable(adc, 2);
    Enable(adc, 5);
    SetRate(adc, 500);
    ASSERT_TRUE(Start(adc)) << harness::LastError(adc).toStdString();
    ASSERT_TRUE(RunUntil(4, 2));
    adc->StopRecord();
    // The last control write holds the scan: the last listed channel 5 in the high nibble and the
    // first listed channel 2 in the low nibble, giving 0x52.
    EXPECT_EQ(ioport::InspectPortBoard(0).controls.back(), 0x52);
    const auto frames = Frames(harness::TakeInputData(adc));
    ASSERT_GE(frames.size(), 4u);
    // Each frame holds only the listed channels 2 and 5, not the scanned 3 and 4. Once 2047 is
    // added back, the simulated raw value has the channel in its low five bits and rises by 32
    // each frame, wrapping at 4096.
    for (std::size_t f = 1; f < frames.size(); ++f) {
        // Bipolar codes are the raw value less 2047.
        EXPECT_EQ((frames[f][0] - frames[f - 1][0] + 4096) % 4096, 32) << f;
        EXPECT_EQ((frames[f][0] + 2047) % 32, 2);
        EXPECT_EQ((frames[f][1] + 2047) % 32, 5);
    }
    // The rate check counts the span from the first to the last listed channel, so enabling only 0
    // and 15 still costs 16 conversions a frame.
    Enable(adc, 2, false);
    Enable(adc, 5, false);
    Enable(adc, 0);
    Enable(adc, 15);
    SetRate(adc, 4000);  // 16 conversions a frame: 64000 > 50000
    EXPECT_FALSE(Start(adc));
    EXPECT_EQ(harness::LastError(adc), "Reduce numbers of Channels or Sampling Rate!");
}

TEST_F(OspreyTest, TheDialogShowsThePolarityAndStoresTheRange) {
    ASSERT_TRUE(boardsim::ConfigureBoards("[Board0]\nType=Osprey\nBase=0x200\nUnipolar=true\nInputs=8\n"));
    cRegistry settings;
    // A stored Range of 4 is past the four unipolar entries, so the dialog falls back to index 0
    // and Ok stores 0.
    ASSERT_TRUE(settings.SetDWORDValue(HKEY_CURRENT_USER, Key, "Range", 4));
    // A separate driver instance, created through convsel and released at the end of the test.
    IADC* fresh = quilltest::DriverThroughConvsel("Osprey");
    ASSERT_TRUE(Probe(fresh));
    bool ran = false;
    quilltest::OnNextModal<QDialog>([&](QDialog* d) {
        ran = true;
        EXPECT_EQ(d->windowTitle(), "Osprey setup");
        EXPECT_EQ(d->findChild<QLabel*>("lblMode")->text(), "Unnipolar mode");
        EXPECT_EQ(d->findChild<QLabel*>("lblPort")->text(), "Port: 200h");
        auto* range = d->findChild<QComboBox*>("cboRange");
        EXPECT_EQ(range->count(), 4);
        // Index 4 would be valid only with five entries, as on a bipolar board.
        EXPECT_EQ(range->currentIndex(), 4 >= range->count() ? 0 : 4);
        EXPECT_EQ(d->findChild<QComboBox*>("cboCh")->count(), 8);
        d->findChild<QPushButton*>("cmdOk")->click();
    });
    ASSERT_EQ(fresh->ShowSetting(), S_OK);
    ASSERT_TRUE(ran);
    qint32 range = -1;
    ASSERT_TRUE(settings.GetDWORDValue(HKEY_CURRENT_USER, Key, "Range", range));
    EXPECT_EQ(range, 0);
    fresh->Release();
}

TEST_F(OspreyTest, CodesAreTheRawValueLess2047Or1023AtTwoHundredCountsAVolt) {
    struct Case {
        const char* settings;
        std::int16_t code;
    };
    // Full scale and zero of the converter for both polarities, and levels
    // within the board's +/-10 V (0-10 V) at range 0's 200 counts per volt.
    const Case cases[] = {{"Signal=constant 16\n", 2048},
                          {"Signal=constant -16\n", -2047},
                          {"Signal=constant 16\nUnipolar=true\n", 3072},
                          {"Signal=constant -16\nUnipolar=true\n", -1023},
                          {"Signal=constant 1\n", 200},
                          {"Signal=constant -2.5\n", -500},
                          {"Signal=constant 10\n", 2000},
                          {"Signal=constant 1\nUnipolar=true\n", 200},
                          {"Signal=constant 0\nUnipolar=true\n", 0}};
    // Each case reconfigures the board and reads channel 3 once, along with its scale. +16 V
    // saturates the raw value at 4095 (4095 - 2047 = 2048, or 4095 - 1023 = 3072 when unipolar),
    // and -16 V saturates it at 0 (-2047 or -1023). 1 V gives 200 counts and -2.5 V gives -500.
    for (const Case& c : cases) {
        ASSERT_TRUE(boardsim::ConfigureBoards(QString("[Board0]\nType=Osprey\nBase=0x210\n") + c.settings));
        ASSERT_TRUE(Probe(adc));
        std::int16_t channel = 3, value = 0;
        std::int32_t perVolt = 0;
        adc->GetChannel(&channel, &value);
        adc->get_ChannelUnitScale(&channel, &perVolt);
        EXPECT_EQ(value, c.code) << c.settings;
        EXPECT_EQ(perVolt, 200) << "the default range is the board's +/-10 V";
    }
}

TEST_F(OspreyTest, TheProbeReadsTheStatusUntilTheConversionEndsAndNoMore) {
    ASSERT_TRUE(Probe(adc));
    // The accesses the probe made to board 0, in order, each with its direction, register offset
    // and value.
    const std::vector<ioport::PortAccess> seen = ioport::InspectPortBoard(0).accesses;
    ASSERT_GE(seen.size(), 2u);
    const std::uint8_t scan = seen[1].value;  // one channel 0..7 as first and last
    // Both nibbles must be equal: for example, channel 3 as first and last is 0x33 = 51 = 3 * 17.
    EXPECT_EQ(scan % 17, 0);
    EXPECT_LE(scan / 17, 7);
    // Idle status, the scan and the start, the status read busy once and then
    // done, the echoed channel, then the three registers cleared.
    const std::vector<ioport::PortAccess> expected = {
        {false, 8, 0x20}, {true, 2, scan}, {true, 0, 4},  {false, 8, 0xA0}, {false, 8, 0x20},
        {false, 0, 0},
        {true, 8, 0},     {true, 9, 0},    {true, 10, 0}};
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].write, expected[i].write) << i;
        EXPECT_EQ(seen[i].offset, expected[i].offset) << i;
        // Entry 5 is checked only in its low nibble, just after the loop.
        if (i != 5) {
            EXPECT_EQ(seen[i].value, expected[i].value) << i;
        }
    }
    EXPECT_EQ(seen[5].value & 0x0F, scan / 17) << "the channel is echoed";
}

TEST_F(OspreyTest, TheDialogListsTheRangesByTheirFixedNames) {
    struct Case {
        const char* settings;
        QStringList items;
    };
    const Case cases[] = {
        {"", {"\u00B110 V", "\u00B15 V", "\u00B12,5 V", "\u00B11 V", "\u00B10,5 V"}},
        {"Unipolar=true\n", {"0-10 V", "0-5 V", "0-2,5 V", "0-1 V"}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(boardsim::ConfigureBoards(QString("[Board0]\nType=Osprey\nBase=0x210\n") + c.settings));
        ASSERT_TRUE(Probe(adc));
        QStringList items;
        quilltest::OnNextModal<QDialog>([&](QDialog* d) {
            auto* range = d->findChild<QComboBox*>("cboRange");
            for (int i = 0; i < range->count(); ++i) items << range->itemText(i);
            d->findChild<QPushButton*>("cmdCancel")->click();
        });
        ASSERT_EQ(adc->ShowSetting(), S_OK);
        EXPECT_EQ(items, c.items) << c.settings;
    }
}

TEST_F(OspreyTest, TestDuringARecordingEndsItAndSaysWhy) { ExpectTestEndsTheRecording("Osprey"); }

TEST_F(OspreyTest, AStatusReadHeldUpPastItsLimitKeepsTheRecording) { ExpectALateStatusReadKeepsTheRecording(); }

TEST_F(OspreyTest, DestroyingARecordingObjectLetsTheBoardSettleOnce) {
    // The helper returns the settle time spent when a recording object is destroyed mid-recording;
    // 200 means exactly one settle.
    EXPECT_EQ(DestroyWhileRecording(), 200) << "one settle of 200 ms";
}

TEST_F(OspreyTest, ABoardThatFallsSilentEndsTheRecording) {
    ASSERT_TRUE(Probe(adc));
    Enable(adc, 0);
    SetRate(adc, 500);
    ASSERT_TRUE(Start(adc));
    ASSERT_TRUE(RunUntil(3, 2));
    // The port board stops answering. The manual clock is then advanced so the driver's wait for
    // an answer runs out without real time passing.
    ioport::SetPortBoardDead(0, true);
    AdvanceManualClock(20000);
    ASSERT_TRUE(harness::WaitFor([&] { return !harness::Busy(adc); }));
    EXPECT_EQ(harness::LastError(adc), "Osprey does not answer: recording stopped!");
}
