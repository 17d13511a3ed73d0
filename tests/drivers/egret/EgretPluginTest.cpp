// Egret as a program sees it: created through the converter manager and
// recording lines from the simulated instrument over a pseudo-terminal
// (value and temperature, the rate from the time fields, negative
// temperatures kept); the instrument unplugged mid-recording; ranges and
// single readings.
#include "ModalDialogs.h"
#include "SerialControl.h"
#include "SerialDriverHarness.h"
#include "TextLineSimulator.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QDialog>
#include <QPushButton>

using namespace serialtest;
using quilltest::WaitUntil;

namespace {

std::unique_ptr<PtyInstrument> MeterOnCom1(const QString& unit = QStringLiteral("мг/л")) {
    auto meter = std::make_unique<TextLineSimulator>();
    meter->SetValueSource([](std::int64_t n) { return 8.0 + 0.25 * double(n); });
    meter->SetTemperatureSource([](std::int64_t) { return -2.0; });
    meter->SetUnit(unit);
    meter->SetTimeLapse(20, 2);  // a line every 20 ms, two seconds apart by its clock
    return InstrumentOnCom1(std::move(meter));
}

TEST(EgretPlugin, RecordsLinesOverAPty) {
    auto pty = MeterOnCom1();
    Adc adc("Egret");
    ASSERT_TRUE(adc);
    ASSERT_TRUE(adc.Test()) << adc.LastError().toStdString();
    adc.Enable(0);
    adc.Enable(1);
    EXPECT_FLOAT_EQ(adc.Rate(), 1);
    ASSERT_TRUE(adc.Start()) << adc.LastError().toStdString();
    std::vector<std::vector<std::int16_t>> frames;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (auto& f : adc.TakeFrames()) frames.push_back(f);
            return frames.size() >= 4;
        },
        5000));
    adc->StopRecord();
    EXPECT_FALSE(adc.Busy());
    // A line the simulator sent while the probe held the port is not this
    // recording's: the first one recorded may be a later line, and from
    // there every line follows.
    ASSERT_EQ(frames[0].size(), 2u);
    EXPECT_GE(frames[0][0], 8000);
    EXPECT_EQ((frames[0][0] - 8000) % 250, 0) << frames[0][0];
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].size(), 2u);
        EXPECT_EQ(frames[i][0], std::int16_t(frames[0][0] + 250 * i)) << i;
        EXPECT_EQ(frames[i][1], -1000) << "-2 degrees are kept";
    }
    EXPECT_FLOAT_EQ(adc.Rate(), 0.5f) << "lines two seconds apart";
    EXPECT_EQ(adc.ChannelName(0), QStringLiteral("O2 [V = мг/л]"));
    EXPECT_EQ(adc.ChannelName(1), QStringLiteral("T [°C]"));
    EXPECT_TRUE(pty->HostBytes().isEmpty()) << "the driver only listens";
}

TEST(EgretPlugin, TheLinesUnitSetsTheRangeAndLocksItAgainstTheCaller) {
    auto pty = MeterOnCom1(QStringLiteral("%нас"));
    Adc adc("Egret");
    ASSERT_TRUE(adc.Test());
    adc.SetRange(0, 2);
    EXPECT_EQ(adc.Range(0), 2) << "before the first line the caller chooses";
    adc.SetRange(0, 5);
    EXPECT_EQ(adc.Range(0), 2) << "only 0..3";
    adc.SetRange(1, 0);
    EXPECT_EQ(adc.Range(1), 4);
    adc.Enable(0);
    ASSERT_TRUE(adc.Start());
    std::size_t got = 0;  // done() runs once more after it held: count, do not test one poll
    ASSERT_TRUE(WaitUntil([&] { return (got += adc.TakeFrames().size()) > 0; }, 5000));
    adc->StopRecord();
    EXPECT_EQ(adc.Range(0), 3);
    adc.SetRange(0, 1);
    EXPECT_EQ(adc.Range(0), 3) << "a line has come: its unit decides";
    std::int32_t scale = 0;
    std::int16_t index = 0;
    adc->get_ChannelUnitScale(&index, &scale);
    EXPECT_EQ(scale, 100);
}

TEST(EgretPlugin, UnpluggingEndsTheRecordingWithAReason) {
    auto pty = MeterOnCom1();
    Adc adc("Egret");
    ASSERT_TRUE(adc.Test());
    adc.Enable(1);
    ASSERT_TRUE(adc.Start());
    std::size_t got = 0;  // done() runs once more after it held: count, do not test one poll
    ASSERT_TRUE(WaitUntil([&] { return (got += adc.TakeFrames().size()) > 0; }, 5000));
    pty->Close();
    ASSERT_TRUE(WaitUntil([&] { return !adc.Busy(); }, 3000));
    EXPECT_EQ(adc.LastError(), "COM1 disconnected!");
}

TEST(EgretPlugin, SingleReadingsAreSyntheticAndGuarded) {
    SetComPortDevice(1, "/dev/absent-serial-port");
    Adc adc("Egret");
    EXPECT_EQ(adc.BasePort(), 0) << "no port is chosen before the probe";
    std::int16_t index = 1, value = 7;
    EXPECT_EQ(adc->GetChannel(&index, &value), S_OK);
    EXPECT_EQ(value, 0) << "0 before the device is found";
    auto pty = MeterOnCom1();
    ASSERT_TRUE(adc.Test());
    adc->GetChannel(&index, &value);
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 25000);  // (sin + 1) x 25 degrees x 500
    index = 5;
    value = 7;
    adc->GetChannel(&index, &value);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(pty->HostBytes().isEmpty());
}

TEST(EgretPlugin, SettingsDialogKeepsItsCaption) {
    Adc adc("Egret");
    QString caption;
    quilltest::OnNextModal<QDialog>([&](QDialog* dialog) {
        caption = dialog->windowTitle();
        dialog->findChild<QPushButton*>("cmdOK")->click();
    });
    adc->ShowSetting();
    EXPECT_EQ(caption, "COM Port Properties");
}

// A wrong device chosen for the port floods it with text that holds no
// line end: the program stays responsive and a second of it ends the
// recording with the reason.
TEST(EgretPlugin, AStreamThatIsNotTheInstrumentsEndsTheRecording) {
    FloodOnCom1 flood('7');
    Adc adc("Egret");
    ASSERT_TRUE(adc.Test());
    adc.Enable(0);
    adc.Enable(1);
    ExpectAFloodEndsTheRecording(flood, adc, "Egret");
}

// A device that sends six words a line and no number, four lines a millisecond.
class WordsSimulator : public InstrumentSimulator {
public:
    QByteArray HostBytes(const QByteArray&) override { return {}; }
    QByteArray Advance(std::int64_t ms) override { return QByteArray("x y z w v u\r\n").repeated(qsizetype(ms) * 4); }
};

TEST(EgretPlugin, LinesWithoutNumbersAreNotRecordedAndEndTheRecording) {
    auto pty = InstrumentOnCom1(std::make_unique<WordsSimulator>());
    Adc adc("Egret");
    ASSERT_TRUE(adc.Test());
    adc.Enable(0);
    adc.Enable(1);
    ASSERT_TRUE(adc.Start());
    std::size_t frames = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            frames += adc.TakeFrames().size();
            return !adc.Busy();
        },
        10000))
        << frames << " frames";
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(adc.LastError(), "COM1 does not send Egret data: recording stopped!");
}

// Lines sent while no program held the port are not recorded as new ones.
TEST(EgretPlugin, ARecordingStartsWithFreshLines) {
    auto pty = MeterOnCom1();
    Adc adc("Egret");
    ASSERT_TRUE(adc.Test());
    adc.Enable(0);
    quilltest::RunFor(1000);  // fifty lines' time
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(adc.Start());
    quilltest::RunFor(150);
    const std::size_t first = adc.TakeFrames().size();
    const qint64 elapsed = clock.elapsed();
    adc->StopRecord();
    EXPECT_LE(double(first), elapsed / 20.0 + 2) << "lines from before the start came in";
}

// Bytes that wait at a device before the port is opened are dropped by the open.
TEST(EgretPlugin, OpeningAPortDropsInputThatWaitedBeforeIt) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    ASSERT_EQ(::write(master, "stale\r\n", 7), 7);
    SetComPortDevice(1, QString::fromLocal8Bit(name));
    SerialControl control;
    ASSERT_TRUE(control.SetCommPort(1));
    ASSERT_TRUE(control.SetPortOpen(true)) << control.LastError().toStdString();
    EXPECT_EQ(control.InBufferCount(), 0);
    ASSERT_EQ(::write(master, "new\r\n", 5), 5);
    EXPECT_TRUE(WaitUntil([&] { return control.InBufferCount() == 5; }, 2000)) << "what comes after the open is read";
    control.SetPortOpen(false);
    ::close(slave);
    ::close(master);
}

}  // namespace
