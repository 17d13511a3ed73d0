// Heron as a program sees it: created through the converter manager and
// recording from the simulated head over a pseudo-terminal, with the exact
// commands on the wire; the free-port rules; the simulator's side closing
// mid-recording; single readings, also on a busy machine; the settings dialog.
#include "ModalDialogs.h"
#include "PhotonHeadSimulator.h"
#include "SerialControl.h"
#include "SerialDriverHarness.h"
#include "SimulatedLine.h"
#include "cRegistry.h"
#include "mHeron.h"

#include <QDialog>
#include <QPushButton>

#include <sys/resource.h>

using namespace serialtest;
using quilltest::WaitUntil;

namespace {

// Registry key under which the driver stores its chosen Port and its line Settings.
const QString kKey = "Software\\Tesk\\ADC\\COMPortADC\\Heron";

// The head's n-th count is n × 10, so each frame's expected value follows from its index alone.
std::unique_ptr<PtyInstrument> HeadOnCom1() {
    auto head = std::make_unique<PhotonHeadSimulator>();
    head->SetCountSource([](std::int64_t n) { return std::int32_t(n * 10); });
    return InstrumentOnCom1(std::move(head));
}

// Process CPU time, user plus system, in microseconds. It is compared with wall time to tell
// waiting apart from spinning.
std::int64_t CpuMicroseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::int64_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

TEST(HeronPlugin, RecordsTheHeadOverAPtyWithTheExactCommands) {
    auto pty = HeadOnCom1();
    Adc adc("Heron");
    ASSERT_TRUE(adc);
    ASSERT_TRUE(adc.Test()) << adc.LastError().toStdString();
    // COM1 is reported by its base address 0x3F8.
    EXPECT_EQ(adc.BasePort(), 0x3F8);
    adc.SetRate(50);
    EXPECT_FLOAT_EQ(adc.Rate(), 50);
    adc.Enable(0);
    adc.SetRange(0, 1);
    EXPECT_EQ(adc.ChannelName(0), "Ph ,10/mV");
    ASSERT_TRUE(adc.Start()) << adc.LastError().toStdString();
    EXPECT_TRUE(adc.Busy());

    std::vector<std::vector<std::int16_t>> frames;
    const std::int64_t cpu0 = CpuMicroseconds();
    QElapsedTimer wall;
    wall.start();
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (auto& f : adc.TakeFrames()) frames.push_back(f);
            return frames.size() >= 10;
        },
        5000));
    // A recording waits on its timer, not on a busy loop.
    EXPECT_LT(CpuMicroseconds() - cpu0, wall.elapsed() * 1000 / 2 + 20000);
    // `adc->` reaches the raw driver interface rather than the Adc helper.
    adc->StopRecord();
    EXPECT_FALSE(adc.Busy());
    // Counts n x 10 at range 1: codes 1, 2, 3 ... with none lost or doubled.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].size(), 1u);
        EXPECT_EQ(frames[i][0], std::int16_t(i + 1)) << i;
    }
    const QByteArray wire = pty->HostBytes();
    // Four 5-byte commands: stop, gate 2 (50 frames/s is 20 ms, or 2 units of 10 ms), prepare,
    // then start.
    EXPECT_EQ(wire.left(20), HeadCommand(0x84, 0) + HeadCommand(0x80, 2) + HeadCommand(0x81, 1) + HeadCommand(0x84, 1));

    cRegistry registry;
    QString text;
    EXPECT_TRUE(registry.GetStringValue(HKEY_CURRENT_USER, kKey, "Port", text));
    EXPECT_EQ(text, "COM1");
    EXPECT_TRUE(registry.GetStringValue(HKEY_CURRENT_USER, kKey, "Settings", text));
    EXPECT_EQ(text, "9600,n,8,1");
}

TEST(HeronPlugin, ClosingTheSimulatorEndsTheRecordingWithAReason) {
    auto pty = HeadOnCom1();
    Adc adc("Heron");
    ASSERT_TRUE(adc.Test()) << adc.LastError().toStdString();
    adc.SetRate(100);
    adc.Enable(0);
    ASSERT_TRUE(adc.Start());
    std::size_t got = 0;
    ASSERT_TRUE(WaitUntil([&] { return (got += adc.TakeFrames().size()) >= 3; }, 5000));
    // Closing the pseudo-terminal mid-recording takes the instrument away from under the running
    // recording.
    pty->Close();
    ASSERT_TRUE(WaitUntil([&] { return !adc.Busy(); }, 3000)) << "the recording must end, not hang";
    EXPECT_EQ(adc.LastError(), "COM1 disconnected!");
    // A stop after the recording has already ended on its own must be harmless.
    adc->StopRecord();  // nothing more to do
    VARIANT_BOOL ok = VARIANT_TRUE;
    adc->StartRecord(&ok);
    EXPECT_EQ(ok, VARIANT_FALSE) << "the instrument is gone";
}

// In order, the cases show: a stored free port is kept. COM5, which is not set up, falls back to
// the first free port. Lower-case "com2" is not taken. An empty value takes COM1. A busy stored
// port is skipped. With COM1 and COM2 held, COM3 (0x3E8) is chosen. With all four held, the probe
// fails.
TEST(HeronPlugin, ProbeChoosesTheStoredPortOrTheFirstFreeOne) {
    struct Case {
        const char* stored;
        std::vector<int> inUse;
        bool found;
        std::int16_t port;
        std::int16_t base;
    } cases[] = {
        {"COM3", {}, true, 3, 0x3E8},   {"COM5", {}, true, 1, 0x3F8},       {"com2", {}, true, 1, 0x3F8},
        {"", {}, true, 1, 0x3F8},       {"COM2", {2}, true, 1, 0x3F8},      {"COM1", {1, 2}, true, 3, 0x3E8},
        {"COM4", {1, 2, 3, 4}, false, 0, 0},
    };
    std::vector<std::shared_ptr<SimulatedPort>> ports;
    // Four simulated ports are mapped onto COM1 to COM4 so that only the busy set changes between
    // cases.
    for (int i = 1; i <= 4; ++i) {
        ports.push_back(std::make_shared<SimulatedPort>(false));
        RegisterSimulatedPort(QString("sim:probe%1").arg(i), ports.back());
        SetComPortDevice(i, QString("sim:probe%1").arg(i));
    }
    cRegistry registry;
    for (const auto& c : cases) {
        registry.CreateKey(HKEY_CURRENT_USER, kKey);
        registry.SetStringValue(HKEY_CURRENT_USER, kKey, "Port", c.stored);
        std::vector<std::unique_ptr<SerialControl>> holders;
        // Each SerialControl holds its port open, which makes that port busy for the probe.
        for (int port : c.inUse) {
            holders.push_back(std::make_unique<SerialControl>());
            holders.back()->SetCommPort(port);
            ASSERT_TRUE(holders.back()->SetPortOpen(true));
        }
        Adc adc("Heron");
        EXPECT_EQ(adc.Test(), c.found) << c.stored;
        if (c.found) {
            EXPECT_EQ(adc.BasePort(), c.base) << c.stored;
            adc.Enable(0);
            adc.SetRate(10);
            // The holders are released before Start, so the chosen port can be opened. Start is
            // what makes the chosen Port show in the registry.
            holders.clear();
            ASSERT_TRUE(adc.Start()) << c.stored;
            adc->StopRecord();
            QString text;
            registry.GetStringValue(HKEY_CURRENT_USER, kKey, "Port", text);
            EXPECT_EQ(text, QString("COM%1").arg(c.port)) << c.stored;
        } else {
            EXPECT_EQ(adc.LastError(), "No free COM ports found!");
        }
    }
    // Unregistering the ports keeps them from leaking into later tests.
    for (int i = 1; i <= 4; ++i) RegisterSimulatedPort(QString("sim:probe%1").arg(i), nullptr);
}

TEST(HeronPlugin, GuardsBeforeTheProbeAndWithoutChannels) {
    // COM1 points at a device that does not exist, so nothing can be found before the head is
    // attached below.
    SetComPortDevice(1, "/dev/absent-serial-port");
    Adc adc("Heron");
    EXPECT_EQ(adc.BasePort(), 0) << "no port is chosen before the probe";
    int rows = 0;
    // Before a successful probe there is no frame array, and the row count reads -1.
    adc.TakeFrames(&rows);
    EXPECT_EQ(rows, -1) << "no array before the device was found";
    adc->StopRecord();
    std::int16_t index = 0, value = 5;
    adc->GetChannel(&index, &value);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(adc.Start());

    auto pty = HeadOnCom1();
    ASSERT_TRUE(adc.Test()) << adc.LastError().toStdString();
    EXPECT_FALSE(adc.Start());
    EXPECT_EQ(adc.LastError(), "No one channel selected!");
    struct RateCase {
        float asked, got;
    } rates[] = {{3, 100.0f / 33}, {0.05f, 0.1f}, {250, 100}};
    for (const auto& r : rates) {
        adc.SetRate(r.asked);
        EXPECT_FLOAT_EQ(adc.Rate(), r.got) << r.asked;
    }
    adc.Enable(0);
    ASSERT_TRUE(adc.Start());
    int columns = 0;
    adc.TakeFrames(&columns);
    EXPECT_EQ(columns, 1) << "right after the start only the channel numbers";
    adc.SetRate(5);
    // A rate change while busy is ignored: 100 from the last case stays.
    EXPECT_FLOAT_EQ(adc.Rate(), 100) << "the rate is kept while recording";
    adc->StopRecord();
}

// Also when the machine holds the thread up past the reading's window: it
// still takes the first record the head sent meanwhile.
TEST(HeronPlugin, SingleReadingTakesTheFirstRecord) {
    // HeldUp delays the head's counting by heldMs. At 400 ms the record must still arrive while
    // the reading waits.
    for (int heldMs : {0, 400}) {
        SCOPED_TRACE(heldMs);
        auto head = std::make_unique<HeldUp<PhotonHeadSimulator, &PhotonHeadSimulator::Counting>>(heldMs);
        head->SetCountSource([](std::int64_t n) { return std::int32_t(n * 10); });
        auto instrument = LiveInstrumentOnCom1(std::move(head));
        Adc adc("Heron");
        ASSERT_TRUE(adc.Test()) << adc.LastError().toStdString();
        adc.SetRange(0, 0);
        std::int16_t index = 0, value = 0;
        adc->GetChannel(&index, &value);
        EXPECT_EQ(value, 10) << "the head's first count after the start";
        // A single reading sends the full start sequence and ends it with a stop, after the
        // opening stop the probe leaves at the very start of the wire.
        const QByteArray start = HeadCommand(0x80, 2) + HeadCommand(0x81, 1) + HeadCommand(0x84, 1);
        EXPECT_TRUE(instrument->HostBytes().endsWith(start + HeadCommand(0x84, 0)))
            << "stop, gate 2, prepare, start, then stop after the reading";
        EXPECT_EQ(instrument->HostBytes().left(5), HeadCommand(0x84, 0));
    }
}

TEST(HeronPlugin, SettingsDialogCarriesTheDriversName) {
    Adc adc("Heron");
    QString caption;
    QString name;
    quilltest::OnNextModal<QDialog>([&](QDialog* dialog) {
        caption = dialog->windowTitle();
        name = dialog->objectName();
        dialog->findChild<QPushButton*>("cmdCancel")->click();
    });
    adc->ShowSetting();
    EXPECT_EQ(name, "dlgCOM");
    EXPECT_EQ(caption, "COM Port Settings for Heron");
}

// A wrong device chosen for the port floods it with bytes that are no
// records: the program stays responsive, stops at once when asked, and a
// second of such records ends the recording with the reason.
TEST(HeronPlugin, AStreamThatIsNotTheHeadsEndsTheRecording) {
    // The port is flooded with zero bytes, which never make a valid record.
    FloodOnCom1 flood('\0');
    Adc adc("Heron");
    ASSERT_TRUE(adc.Test()) << adc.LastError().toStdString();
    adc.SetRate(10);
    adc.Enable(0);
    ExpectAFloodEndsTheRecording(flood, adc, "Heron");
}

}  // namespace
