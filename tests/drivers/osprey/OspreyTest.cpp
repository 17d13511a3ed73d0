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
    ASSERT_TRUE(boardsim::ConfigureBoards("[Board0]\nType=Osprey\nBase=0x300\nInputs=8\nUnipolar=true\n"));
    ASSERT_TRUE(Probe(adc));
    adc->get_ChannelsCount(&count);
    EXPECT_EQ(count, 8);
    std::int16_t eight = 8;
    BSTR name = nullptr;
    adc->get_ChannelName(&eight, &name);
    EXPECT_EQ(harness::Text(name), "");
    SAFEARRAY* ranges = nullptr;
    adc->get_Ranges(&ranges);
    EXPECT_EQ(QStringFromBstr(static_cast<BSTR*>(ranges->pvData)[0]), "0-10 V");
    SafeArrayDestroy(ranges);
    ASSERT_TRUE(boardsim::ConfigureBoards("[Board0]\nType=Osprey\nBase=0x300\nDead=true\n"));
    EXPECT_FALSE(Probe(adc));
}

TEST_F(OspreyTest, ScansFromTheFirstToTheLastListedChannelAndKeepsTheListed) {
    ASSERT_TRUE(Probe(adc));
    Enable(adc, 2);
    Enable(adc, 5);
    SetRate(adc, 500);
    ASSERT_TRUE(Start(adc)) << harness::LastError(adc).toStdString();
    ASSERT_TRUE(RunUntil(4, 2));
    adc->StopRecord();
    EXPECT_EQ(ioport::InspectPortBoard(0).controls.back(), 0x52);
    const auto frames = Frames(harness::TakeInputData(adc));
    ASSERT_GE(frames.size(), 4u);
    for (std::size_t f = 1; f < frames.size(); ++f) {
        // Bipolar codes are the raw value less 2047.
        EXPECT_EQ((frames[f][0] - frames[f - 1][0] + 4096) % 4096, 32) << f;
        EXPECT_EQ((frames[f][0] + 2047) % 32, 2);
        EXPECT_EQ((frames[f][1] + 2047) % 32, 5);
    }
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
    ASSERT_TRUE(settings.SetDWORDValue(HKEY_CURRENT_USER, Key, "Range", 4));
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

TEST_F(OspreyTest, CodesAreTheRawValueLess2047Or1023) {
    struct Case {
        const char* settings;
        std::int16_t code;
    };
    // Full scale and zero of the converter for both polarities.
    const Case cases[] = {{"Signal=constant 9\n", 2048},
                          {"Signal=constant -9\n", -2047},
                          {"Signal=constant 9\nUnipolar=true\n", 3072},
                          {"Signal=constant -9\nUnipolar=true\n", -1023}};
    for (const Case& c : cases) {
        ASSERT_TRUE(boardsim::ConfigureBoards(QString("[Board0]\nType=Osprey\nBase=0x210\n") + c.settings));
        ASSERT_TRUE(Probe(adc));
        std::int16_t channel = 3, value = 0;
        adc->GetChannel(&channel, &value);
        EXPECT_EQ(value, c.code) << c.settings;
    }
}

TEST_F(OspreyTest, ABoardThatFallsSilentEndsTheRecording) {
    ASSERT_TRUE(Probe(adc));
    Enable(adc, 0);
    SetRate(adc, 500);
    ASSERT_TRUE(Start(adc));
    ASSERT_TRUE(RunUntil(3, 2));
    ioport::SetPortBoardDead(0, true);
    AdvanceManualClock(20000);
    ASSERT_TRUE(harness::WaitFor([&] { return !harness::Busy(adc); }));
    EXPECT_EQ(harness::LastError(adc), "Osprey does not answer: recording stopped!");
}
