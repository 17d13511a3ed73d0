// The simulated instruments: the photon-counting head obeys its commands
// and keeps its gate; the text-line instrument writes its lines; the
// chemiluminometer sends its frames while it runs; all also run on a
// pseudo-terminal pair, and in process on the wall clock.
#include "Ansi.h"
#include "ChemiluminometerSimulator.h"
#include "PhotonHeadSimulator.h"
#include "PtyInstrument.h"
#include "SerialControl.h"
#include "ComPortMap.h"
#include "LiveInstrument.h"
#include "TextLineSimulator.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace {

QByteArray Command(std::uint8_t code, std::uint32_t v) {
    return QByteArray(1, char(code)) + char(v >> 24) + char(v >> 16) + char(v >> 8) + char(v);
}

TEST(PhotonHeadSimulator, CountsPerGateOnlyWhileStarted) {
    PhotonHeadSimulator head;
    head.SetCountSource([](std::int64_t n) { return std::int32_t(n * 1000); });
    EXPECT_TRUE(head.Advance(1000).isEmpty()) << "silent until started";
    head.HostBytes(Command(0x80, 5) + Command(0x81, 1));
    head.HostBytes(Command(0x84, 1).left(2));  // commands may arrive in pieces
    head.HostBytes(Command(0x84, 1).mid(2));
    EXPECT_EQ(head.Gate(), 5);
    EXPECT_TRUE(head.Counting());
    EXPECT_TRUE(head.Advance(49).isEmpty());
    EXPECT_EQ(head.Advance(1), PhotonHeadSimulator::Record('A', 1000));
    head.SetOverflowEvery(2);
    head.InjectJunk("\x07");
    EXPECT_EQ(head.Advance(100), QByteArray("\x07") + PhotonHeadSimulator::Record('B', 0) +
                                     PhotonHeadSimulator::Record('A', 3000));
    head.HostBytes(Command(0x84, 0));
    EXPECT_TRUE(head.Advance(1000).isEmpty());
}

TEST(PhotonHeadSimulator, LoopbackReturnsTheHostsBytes) {
    PhotonHeadSimulator head;
    head.SetLoopback(true);
    EXPECT_EQ(head.HostBytes(Command(0x41, 42)), Command(0x41, 42));
}

TEST(TextLineSimulator, WritesOneWindows1251LinePerPeriod) {
    TextLineSimulator meter;
    meter.SetValueSource([](std::int64_t) { return 8.25; });
    meter.SetTemperatureSource([](std::int64_t) { return -2.0; });
    meter.SetPeriodSeconds(2);
    meter.SetStartTime(12 * 3600 + 1);
    EXPECT_TRUE(meter.Advance(1999).isEmpty());
    const QByteArray lines = meter.Advance(2001);
    EXPECT_EQ(FromAnsi(lines), QStringLiteral("8.25 мг/л -2.0 760 OK 12:00:01\r\n8.25 мг/л -2.0 760 OK 12:00:03\r\n"));
    EXPECT_TRUE(lines.contains(char(0xEC))) << "the unit goes out in Windows-1251";
}

// At its own pace a frame every 100 ms; a quick run sends them closer, the
// count going on from where the run byte found it.
TEST(ChemiluminometerSimulator, SendsAFramePerPeriodWhileRunning) {
    ChemiluminometerSimulator meter;
    meter.SetCountSource([](std::int64_t n) { return std::int32_t(500 + n); });
    EXPECT_TRUE(meter.Advance(1000).isEmpty()) << "silent until run";
    meter.HostBytes(QByteArray(1, char(0x80)));
    EXPECT_TRUE(meter.Advance(99).isEmpty());
    EXPECT_EQ(meter.Advance(1), ChemiluminometerSimulator::Frame(500, false));
    meter.SetFramePeriodMs(10);
    EXPECT_EQ(meter.Advance(20), ChemiluminometerSimulator::Frame(501, false) + ChemiluminometerSimulator::Frame(502, false));
    meter.HostBytes(QByteArray(1, char(0x00)));
    EXPECT_TRUE(meter.Advance(1000).isEmpty()) << "stopped";
}

TEST(PtyInstrument, AnswersOverARealPseudoTerminalAndHangsUpOnClose) {
    auto head = std::make_unique<PhotonHeadSimulator>();
    PtyInstrument pty(std::move(head));
    QString error;
    ASSERT_TRUE(pty.Start(&error)) << error.toStdString();
    ASSERT_TRUE(SetComPortDevice(1, pty.SlavePath()));
    SerialControl control;
    ASSERT_TRUE(control.SetPortOpen(true)) << control.LastError().toStdString();
    control.Output(Command(0x80, 1) + Command(0x84, 1));
    for (int i = 0; i < 100 && control.InBufferCount() < 5; ++i) control.WaitForData(100);
    ASSERT_GE(control.InBufferCount(), 5);
    EXPECT_EQ(control.Input().at(0), 'A');
    pty.Close();
    for (int i = 0; i < 100 && !control.Unplugged(); ++i) control.WaitForData(100);
    EXPECT_TRUE(control.Unplugged());
    EXPECT_EQ(pty.HostBytes().left(10), Command(0x80, 1) + Command(0x84, 1));

    // Unplugged for good, also once the port is closed: its name is gone,
    // and a pseudo-terminal opened meanwhile gets another, so nothing
    // answers in its place.
    control.SetPortOpen(false);
    const QString path = pty.SlavePath();
    EXPECT_FALSE(QFile::exists(path));
    PtyInstrument other(std::make_unique<PhotonHeadSimulator>());
    ASSERT_TRUE(other.Start(&error)) << error.toStdString();
    EXPECT_NE(other.SlavePath(), path);
    EXPECT_FALSE(control.SetPortOpen(true));
}

// The host's own thread keeps the instrument's time: a host held up after
// its command finds every frame of the time it was away, with no other
// thread to run; while no program holds the port the instrument idles; an
// unplugged instrument reads as gone and does not open again. The test keeps
// the time itself, so the host is away exactly as long as it says.
TEST(LiveInstrument, TheHostFindsWhatTheTimeMadeAndNothingWhileThePortIsFree) {
    std::atomic<std::int64_t> nowMs{0};
    auto meter = std::make_unique<ChemiluminometerSimulator>();
    meter->SetCountSource([](std::int64_t n) { return std::int32_t(700 + n); });
    meter->SetFramePeriodMs(20);
    LiveInstrument live(std::move(meter), [&nowMs] {
        return LiveInstrument::Clock::time_point(std::chrono::milliseconds(nowMs.load()));
    });
    ASSERT_TRUE(SetComPortDevice(1, live.Device()));
    SerialControl control;
    ASSERT_TRUE(control.SetPortOpen(true)) << control.LastError().toStdString();
    control.Output(QByteArray(1, char(0x80)));
    nowMs += 250;
    const QByteArray frames = control.Input();
    ASSERT_GE(frames.size(), 12 * 4) << "a frame every 20 ms of the 250 the host was away";
    ASSERT_LE(frames.size(), 13 * 4);
    ASSERT_EQ(frames.size() % 4, 0);
    for (int i = 0; i < frames.size() / 4; ++i)
        EXPECT_EQ(frames.mid(i * 4, 4), ChemiluminometerSimulator::Frame(700 + i, false)) << i;

    // Left running while the port is closed: a reopened port gets only what
    // its own time since the opening made, none yet.
    control.SetPortOpen(false);
    nowMs += 200;
    ASSERT_TRUE(control.SetPortOpen(true));
    EXPECT_EQ(control.InBufferCount(), 0) << "frames of the time nobody held the port";
    nowMs += 40;
    EXPECT_EQ(control.InBufferCount(), 2 * 4) << "the frames of the time since the opening";

    live.Close();
    EXPECT_TRUE(control.Unplugged());
    control.SetPortOpen(false);
    EXPECT_FALSE(control.SetPortOpen(true));
    EXPECT_EQ(live.HostBytes(), QByteArray(1, char(0x80)));
}

}  // namespace
