// Plover as a program sees it: created through the converter manager,
// found by its tagged frames among the ports and recording from the
// simulated chemiluminometer on its port; the stop byte on stop and on
// close; the instrument unplugged; windows that hold on a busy machine; its
// settings and dialog.
#include "ChemiluminometerSimulator.h"
#include "LiveInstrument.h"
#include "ModalDialogs.h"
#include "SerialDriverHarness.h"
#include "SimulatedLine.h"
#include "cRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

using namespace serialtest;
using quilltest::WaitUntil;

namespace {

// Drives the Plover driver through the Adc wrapper against a LiveInstrument wrapping
// ChemiluminometerSimulator. MeterOn puts the instrument on one COM port and points the other
// seven of COM1..8 at an absent device. Tests probe with Test, record, and check both the frames
// the driver returns and the bytes it wrote, which HostBytes reads back. Settings go through the
// registry under kKey, and OnNextModal drives the dialog. Chatter stands in for a device on
// another port that answers but never with tagged frames.
const QString kKey = "Software\\Tesk\\ADC\\CLM\\Plover";

using HeldUpMeter = HeldUp<ChemiluminometerSimulator, &ChemiluminometerSimulator::Running>;

// The instrument at its own pace on the port, its time kept by the driver's
// thread: the probe's two frames within 300 ms come whichever threads a busy
// machine runs.
std::unique_ptr<LiveInstrument> MeterOn(int port, std::unique_ptr<ChemiluminometerSimulator> meter =
                                                      std::make_unique<ChemiluminometerSimulator>()) {
    // Counts rise by one per frame from 1000, so frame order and the newest frame can be checked
    // from the values alone.
    meter->SetCountSource([](std::int64_t n) { return std::int32_t(1000 + n); });
    auto instrument = std::make_unique<LiveInstrument>(std::move(meter));
    // COM1 to COM8 all point at an absent device first, so only the chosen port can answer the
    // probe.
    for (int p = 1; p <= 8; ++p) SetComPortDevice(p, "/dev/absent-serial-port");
    SetComPortDevice(port, instrument->Device());
    return instrument;
}

// The last byte the driver sent, -1 before any.
int LastByte(const LiveInstrument& meter) {
    const QByteArray bytes = meter.HostBytes();
    // The cast through uint8_t makes bytes of 0x80 and above come out as 128..255 rather than
    // negative.
    return bytes.isEmpty() ? -1 : int(std::uint8_t(bytes.back()));
}

// A device that answers every byte with eight untagged bytes.
struct Chatter : SerialPeer {
    explicit Chatter(std::shared_ptr<SimulatedPort> p) : port(std::move(p)) { port->SetPeer(this); }
    ~Chatter() override { port->SetPeer(nullptr); }
    // Eight zero bytes all carry tag 0, so no run of tags 0 to 3 appears in them and the probe's
    // frame search finds nothing.
    void OnHostBytes(const QByteArray&) override { port->PeerSend(QByteArray(8, '\0')); }
    void OnModemLines(bool, bool) override {}
    ModemStatus InputLines() override { return {}; }
    std::shared_ptr<SimulatedPort> port;
};

TEST(PloverPlugin, RecordsTheChemiluminometer) {
    cRegistry registry;
    registry.CreateKey(HKEY_CURRENT_USER, kKey);
    // Blender 2 with Thermo set makes the run byte 0x86 and the stop byte 0x04, which the wire
    // check below expects.
    registry.SetDWORDValue(HKEY_CURRENT_USER, kKey, "Blender", 2);
    registry.SetDWORDValue(HKEY_CURRENT_USER, kKey, "Thermo", 1);
    auto meter = MeterOn(1);
    {
        Adc adc("Plover");
        ASSERT_TRUE(adc);
        ASSERT_TRUE(adc.Test()) << adc.LastError().toStdString();
        EXPECT_EQ(adc.BasePort(), 0x3F8);
        adc.SetRate(10);
        adc.Enable(0);
        adc.Enable(1);
        EXPECT_EQ(adc.Range(1), 1);
        ASSERT_TRUE(adc.Start()) << adc.LastError().toStdString();
        std::vector<std::vector<std::int16_t>> frames;
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (auto& f : adc.TakeFrames()) frames.push_back(f);
                return frames.size() >= 5;
            },
            5000));
        adc->StopRecord();
        EXPECT_FALSE(adc.Busy());
        for (std::size_t i = 1; i < frames.size(); ++i) {
            // Channel 0 is the count and rises by one per frame, so a gap or a repeat shows a lost
            // or doubled frame; channel 1 reads 100 while the stirrer turns.
            EXPECT_EQ(frames[i][0], frames[i - 1][0] + 1) << "every instrument frame, in order";
            EXPECT_EQ(frames[i][1], 100) << "the stirrer turns";
        }
        EXPECT_TRUE(WaitUntil([&] { return meter->HostBytes().endsWith(char(0x04)); }, 2000)) << "stopped";
        const QByteArray wire = meter->HostBytes();
        EXPECT_EQ(wire.left(3), QByteArray("\x04\x86\x04", 3)) << "the probe: stop, run, stop";
        meter->Close();  // unplugged with the driver's port still open
    }
    QString text;
    qint32 blender = 0, filter = -1;
    // Read after the driver is gone: Blender keeps the 2 set above, and Filter, not set in this
    // test, reads 0.
    EXPECT_TRUE(registry.GetDWORDValue(HKEY_CURRENT_USER, kKey, "Blender", blender));
    EXPECT_TRUE(registry.GetDWORDValue(HKEY_CURRENT_USER, kKey, "Filter", filter));
    EXPECT_EQ(blender, 2);
    EXPECT_EQ(filter, 0);
}

TEST(PloverPlugin, TheStopByteGoesOutWhenTheDriverIsReleased) {
    auto meter = MeterOn(2);
    {
        Adc adc("Plover");
        ASSERT_TRUE(adc.Test()) << adc.LastError().toStdString();
        EXPECT_EQ(adc.BasePort(), 0x2F8);
        adc.Enable(0);
        ASSERT_TRUE(adc.Start());
        // Thermostat and stirrer bits follow the stored settings, whatever they are.
        ASSERT_TRUE(WaitUntil([&] { return LastByte(*meter) >= 0x80; }, 2000)) << "running";
    }
    // The stop byte goes out when the Adc leaves scope, without a StopRecord call. Run bytes have
    // bit 7 set and stop bytes do not, so no exact byte is needed.
    EXPECT_TRUE(WaitUntil([&] { return LastByte(*meter) >= 0 && LastByte(*meter) < 0x80; }, 2000)) << "stopped";
}

TEST(PloverPlugin, ProbePassesOverPortsWithoutTaggedFrames) {
    auto meter = MeterOn(7);
    // A simulated port registered under a name and assigned to COM3, with Chatter as its peer; it
    // is unregistered at the end.
    auto chatter = std::make_shared<SimulatedPort>(false);
    Chatter peer(chatter);
    RegisterSimulatedPort("sim:chatter", chatter);
    SetComPortDevice(3, "sim:chatter");
    Adc adc("Plover");
    ASSERT_TRUE(adc.Test()) << adc.LastError().toStdString();
    EXPECT_EQ(adc.BasePort(), 0x3E8) << "COM7 shares COM3's base";
    EXPECT_FALSE(chatter->HostWritten().isEmpty()) << "the chattering port was asked and passed over";
    meter->Close();
    SetComPortDevice(7, "/dev/absent-serial-port");
    // With COM7's meter gone, no port returns tagged frames, so the probe fails with the message
    // below.
    EXPECT_FALSE(adc.Test());
    EXPECT_EQ(adc.LastError(), "No found Plover on COM ports!");
    RegisterSimulatedPort("sim:chatter", nullptr);
}

TEST(PloverPlugin, UnpluggingEndsTheRecordingAndRatesFollowTheInstrument) {
    auto meter = MeterOn(1);
    Adc adc("Plover");
    ASSERT_TRUE(adc.Test()) << adc.LastError().toStdString();
    adc.SetRate(3);
    // The instrument gives 10 frames a second, so a rate is 10 divided by a whole factor: asking
    // for 3 gives factor 3 and 10/3.
    EXPECT_FLOAT_EQ(adc.Rate(), 10.0f / 3);
    float zero = 0;
    EXPECT_TRUE(FAILED(adc->put_Rate(&zero))) << "0 fails with an error result";
    EXPECT_FLOAT_EQ(adc.Rate(), 10.0f / 3) << "and changes nothing";
    adc.SetRate(10);
    adc.Enable(0);
    ASSERT_TRUE(adc.Start());
    std::int16_t index = 0, value = 9;
    adc->GetChannel(&index, &value);
    // value starts at 9, so the 0 seen comes from the call, which gives no reading while
    // recording.
    EXPECT_EQ(value, 0) << "no single reading in the middle of a recording";
    std::size_t got = 0;
    ASSERT_TRUE(WaitUntil([&] { return (got += adc.TakeFrames().size()) > 0; }, 5000));
    meter->Close();
    // Closing the instrument's end of the line ends the recording on its own, with no StopRecord,
    // and the error names the port.
    ASSERT_TRUE(WaitUntil([&] { return !adc.Busy(); }, 3000));
    EXPECT_EQ(adc.LastError(), "COM1 disconnected!");
}

// Also when the machine holds the thread up past the probe's and the
// reading's windows: each still takes the frames the instrument sent meanwhile.
TEST(PloverPlugin, SingleReadingTakesTheNewestFrame) {
    // The simulated meter is held up for 0 and then 400 ms. Counts start at 1000 and rise by one
    // per frame, so a reading in 1000..1099 is a frame the instrument sent.
    for (int heldMs : {0, 400}) {
        SCOPED_TRACE(heldMs);
        auto meter = MeterOn(1, std::make_unique<HeldUpMeter>(heldMs));
        Adc adc("Plover");
        ASSERT_TRUE(adc.Test()) << adc.LastError().toStdString();
        std::int16_t index = 0, value = 0;
        adc->GetChannel(&index, &value);
        EXPECT_GE(value, 1000);
        EXPECT_LT(value, 1100);
    }
}

TEST(PloverPlugin, DialogShowsThePortAndWritesTheSettings) {
    cRegistry registry;
    registry.CreateKey(HKEY_CURRENT_USER, kKey);
    registry.SetDWORDValue(HKEY_CURRENT_USER, kKey, "Filter", 50);
    // COM1 is absent and no probe has run, so the port label shows no port.
    SetComPortDevice(1, "/dev/absent-serial-port");
    Adc adc("Plover");
    QString caption, port, filter;
    quilltest::OnNextModal<QDialog>([&](QDialog* dialog) {
        caption = dialog->windowTitle();
        port = dialog->findChild<QLabel*>("lblPort")->text();
        filter = dialog->findChild<QComboBox*>("cboFilter")->currentText();
        dialog->findChild<QCheckBox*>("chkThermo")->setChecked(true);
        dialog->findChild<QComboBox*>("cboBlender")->setCurrentIndex(1);
        dialog->findChild<QPushButton*>("cmdOk")->click();
    });
    // ShowSetting runs the modal dialog. The callback above reads its fields, ticks Thermo, picks
    // blender 1 and presses Ok.
    adc->ShowSetting();
    EXPECT_EQ(caption, "Plover Setup (v1.0.0)");
    EXPECT_EQ(port, "Port:") << "before a successful probe";
    EXPECT_EQ(filter, "50");
    qint32 thermo = 0, blender = 0, stored = 0;
    registry.GetDWORDValue(HKEY_CURRENT_USER, kKey, "Thermo", thermo);
    registry.GetDWORDValue(HKEY_CURRENT_USER, kKey, "Blender", blender);
    registry.GetDWORDValue(HKEY_CURRENT_USER, kKey, "Filter", stored);
    // Ok wrote the ticked Thermo as 1 and the blender index 1, and kept the stored Filter of 50.
    EXPECT_EQ(thermo, 1);
    EXPECT_EQ(blender, 1);
    EXPECT_EQ(stored, 50);
}

}  // namespace
