// The Harrier plug-in on a simulated Harrier board: the probe of eight
// bases, the ramp recorded in place on both engines, the rate limit, the
// range and mode its dialog stores, and a board that falls silent.
#include "ModalDialogs.h"
#include "PortBoard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>

using namespace boardtest;
using namespace porttest;

namespace {

// Registry key under which the settings dialog writes Mode, Range and the channel titles, read
// back here with cRegistry.
const QString Key = "Software\\Tesk\\ADC\\HAR_ADC\\Harrier";

// One simulated Harrier board at base 0x220, set up through PortBoardTest::SetUpBoard before every
// test.
class HarrierTest : public PortBoardTest {
protected:
    void SetUp() override { SetUpBoard("Harrier", "[Board0]\nType=Harrier\nBase=0x220\n"); }
};

}  // namespace

TEST_F(HarrierTest, ProbeFindsTheBoardThatEchoesItsChannel) {
    ASSERT_TRUE(Probe(adc));
    std::int16_t base = 0;
    adc->get_BasePort(&base);
    EXPECT_EQ(base, 0x220);
    // The same board declared Dead=true must make the same probe fail.
    ASSERT_TRUE(boardsim::ConfigureBoards("[Board0]\nType=Harrier\nBase=0x220\nDead=true\n"));
    EXPECT_FALSE(Probe(adc));
}

TEST_F(HarrierTest, RecordsTheRampInPlaceOnBothEngines) {
    ASSERT_TRUE(Probe(adc));
    Enable(adc, 1);
    Enable(adc, 9);
    // The two rates are meant to exercise both recording engines, a slow one and a fast one.
    for (float rate : {20.0f, 1000.0f}) {
        SCOPED_TRACE(rate);
        SetRate(adc, rate);
        ASSERT_TRUE(Start(adc)) << harness::LastError(adc).toStdString();
        // The second argument is the frame period in whole milliseconds: 50 at 20 frames/s and 1
        // at 1000 frames/s.
        ASSERT_TRUE(RunUntil(4, int(1000 / rate)));
        adc->StopRecord();
        const auto frames = Frames(harness::TakeInputData(adc));
        ASSERT_GE(frames.size(), 4u);
        for (std::size_t f = 1; f < frames.size(); ++f) {
            // The +4096 keeps the step positive across the ramp's wrap. For input 1, frame 127
            // reads 2017 and frame 128 reads -2047, so (-2047 - 2017 + 4096) % 4096 = 32.
            EXPECT_EQ((frames[f][0] - frames[f - 1][0] + 4096) % 4096, 32) << f;
            // Adding 2048 removes the ramp's offset, so the remainder modulo 32 is the input
            // number: 1 here and 9 for the second enabled channel.
            EXPECT_EQ((frames[f][0] + 2048) % 32, 1);
            EXPECT_EQ((frames[f][1] + 2048) % 32, 9);
        }
    }
    SetRate(adc, 20000);
    EXPECT_EQ(Rate(adc), 10000) << "rates above the maximum are cut to it";
}

TEST_F(HarrierTest, TheDialogStoresModeRangeAndOnlyTheListedTitles) {
    ASSERT_TRUE(Probe(adc));
    bool ran = false;
    quilltest::OnNextModal<QDialog>([&](QDialog* d) {
        ran = true;
        auto* channels = d->findChild<QComboBox*>("cboCh");
        EXPECT_EQ(channels->count(), 16);
        // The mode box cuts the channel list from 16 to 8 entries while the dialog is still open.
        d->findChild<QCheckBox*>("chkMode")->click();
        EXPECT_EQ(channels->count(), 8);
        EXPECT_EQ(channels->itemText(7), "Ch8");
        d->findChild<QComboBox*>("cboRange")->setCurrentIndex(3);
        d->findChild<QPushButton*>("cmdOk")->click();
    });
    ASSERT_EQ(adc->ShowSetting(), S_OK);
    ASSERT_TRUE(ran);
    cRegistry settings;
    qint32 mode = 0, range = 0;
    QString title;
    ASSERT_TRUE(settings.GetDWORDValue(HKEY_CURRENT_USER, Key, "Mode", mode));
    ASSERT_TRUE(settings.GetDWORDValue(HKEY_CURRENT_USER, Key, "Range", range));
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(range, 3);
    // Title keys are zero-based: list item 7, "Ch8", is stored as "Ch7". With 8 items listed, no
    // "Ch8" key is written.
    EXPECT_TRUE(settings.GetStringValue(HKEY_CURRENT_USER, Key, "Ch7", title));
    EXPECT_FALSE(settings.GetStringValue(HKEY_CURRENT_USER, Key, "Ch8", title));
    std::int16_t count = 0, channel = 0;
    std::int32_t scale = 0;
    adc->get_ChannelsCount(&count);
    EXPECT_EQ(count, 16) << "the object that stored the mode keeps its channels";
    adc->get_ChannelUnitScale(&channel, &scale);
    EXPECT_EQ(scale, 4000);
    // A new object made through Convsel reads the stored mode and range. It shows 8 channels, and
    // range 3 gives the first range label.
    IADC* next = quilltest::DriverThroughConvsel("Harrier");
    next->get_ChannelsCount(&count);
    EXPECT_EQ(count, 8);
    SAFEARRAY* ranges = nullptr;
    next->get_Ranges(&ranges);
    EXPECT_EQ(QStringFromBstr(static_cast<BSTR*>(ranges->pvData)[0]), QString("\u00B10.5 V"));
    // get_Ranges hands over a SAFEARRAY that the caller must destroy, and the extra driver object
    // must be released.
    SafeArrayDestroy(ranges);
    next->Release();
}

TEST_F(HarrierTest, CodesSpanTheConverterFromMinus2048To2047) {
    // Each case reconfigures the board with a constant signal, so it has to be probed again. 9 V
    // and -9 V give the end codes 2047 and -2048.
    for (auto [volts, code] : {std::pair<const char*, std::int16_t>{"9", 2047}, {"-9", -2048}, {"0", 0}}) {
        ASSERT_TRUE(boardsim::ConfigureBoards(QString("[Board0]\nType=Harrier\nBase=0x220\nSignal=constant ") + volts));
        ASSERT_TRUE(Probe(adc));
        // value starts at 7 so that a call which writes nothing cannot pass for the 0 V case.
        std::int16_t channel = 6, value = 7;
        adc->GetChannel(&channel, &value);
        EXPECT_EQ(value, code) << volts;
    }
}

TEST_F(HarrierTest, ABoardThatFallsSilentEndsTheRecording) {
    ASSERT_TRUE(Probe(adc));
    Enable(adc, 0);
    SetRate(adc, 500);
    ASSERT_TRUE(Start(adc));
    ASSERT_TRUE(RunUntil(3, 2));
    ioport::SetPortBoardDead(0, true);
    // 20000 µs is ten frame periods at 500 frames/s, all read from the dead board.
    AdvanceManualClock(20000);
    ASSERT_TRUE(harness::WaitFor([&] { return !harness::Busy(adc); }));
    EXPECT_EQ(harness::LastError(adc), "Harrier does not answer: recording stopped!");
}

TEST_F(HarrierTest, TestDuringARecordingEndsItAndSaysWhy) { ExpectTestEndsTheRecording("Harrier"); }

TEST_F(HarrierTest, AStatusReadHeldUpPastItsLimitKeepsTheRecording) { ExpectALateStatusReadKeepsTheRecording(); }

TEST_F(HarrierTest, DestroyingARecordingObjectLetsTheBoardSettleOnce) {
    EXPECT_EQ(DestroyWhileRecording(), 200) << "one settle of 200 ms";
}
