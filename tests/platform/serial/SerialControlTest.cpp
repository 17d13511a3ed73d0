// The serial stand-in on real pseudo-terminals and on the in-process
// simulated port: data both ways, the settings string, modem lines absent
// on a pty, a port in use, the far side closing, the COMn mapping.
#include "ComPortMap.h"
#include "LineSettings.h"
#include "SerialControl.h"
#include "SimulatedLine.h"
#include "TermiosLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal whose master the test plays as the instrument.
struct Pty {
    // Opens a master and slave pair and puts the slave in raw mode, so binary bytes such as 0x00
    // and 0x86 pass unchanged and are not echoed back. The slave's device name becomes the path
    // that a COM number is mapped to.
    Pty() {
        char name[256] = {};
        EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        path = name;
    }
    // Closes only descriptors that are still open. The hang-up test closes both ends itself and
    // sets them to -1, so they are not closed a second time.
    ~Pty() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    void Send(const QByteArray& b) { ASSERT_EQ(write(master, b.constData(), b.size()), b.size()); }
    // Switches the master to non-blocking and polls it at most 50 times. It sleeps 1 ms only while
    // nothing has arrived, and the first empty read after some bytes ends the loop. When nothing
    // comes, it returns empty after about 50 ms.
    QByteArray Receive() {
        QByteArray out;
        char buf[256];
        fcntl(master, F_SETFL, O_NONBLOCK);
        for (int i = 0; i < 50; ++i) {
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) out.append(buf, n);
            else if (!out.isEmpty()) break;
            else usleep(1000);
        }
        return out;
    }
    int master = -1, slave = -1;
    QString path;
};

// StopBits2 holds twice the stop bits: 1 gives 2, 1.5 gives 3 and 2 gives 4. Parity comes back
// lower-cased ('E' gives 'e'), and spaces around fields are accepted. An unknown parity, 9 data
// bits, 3 stop bits, a speed that is not a number and a missing field are all refused.
TEST(LineSettings, ParsesTheControlsForm) {
    struct Case {
        const char* text;
        bool ok;
        int speed;
        char parity;
        int data;
        int stop2;
    } cases[] = {
        {"9600,n,8,1", true, 9600, 'n', 8, 2},   {"19200,E,7,2", true, 19200, 'e', 7, 4},
        {"1200,o,8,1.5", true, 1200, 'o', 8, 3}, {" 4800 , s , 8 , 1 ", true, 4800, 's', 8, 2},
        {"9600,x,8,1", false, 0, 0, 0, 0},       {"9600,n,9,1", false, 0, 0, 0, 0},
        {"9600,n,8,3", false, 0, 0, 0, 0},       {"fast,n,8,1", false, 0, 0, 0, 0},
        {"9600,n,8", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        LineSettings s;
        EXPECT_EQ(ParseLineSettings(c.text, &s), c.ok) << c.text;
        // A refused parse makes no promise about the fields, so they are not checked.
        if (!c.ok) continue;
        EXPECT_EQ(s.Speed, c.speed) << c.text;
        EXPECT_EQ(s.Parity, c.parity) << c.text;
        EXPECT_EQ(s.DataBits, c.data) << c.text;
        EXPECT_EQ(s.StopBits2, c.stop2) << c.text;
    }
}

// COM2 is mapped to the pty. DTR and RTS are asked for before opening, yet a pty has no modem
// lines, so every holding query reads false.
TEST(SerialControl, CarriesBytesBothWaysOnAPtyWithoutModemLines) {
    Pty pty;
    ASSERT_TRUE(SetComPortDevice(2, pty.path));
    SerialControl control;
    ASSERT_TRUE(control.SetCommPort(2));
    control.SetDTREnable(true);
    control.SetRTSEnable(true);
    ASSERT_TRUE(control.SetPortOpen(true)) << control.LastError().toStdString();
    EXPECT_EQ(control.Device(), pty.path);
    EXPECT_FALSE(control.Line()->HasModemLines());
    EXPECT_FALSE(control.CTSHolding());
    EXPECT_FALSE(control.DSRHolding());
    EXPECT_FALSE(control.CDHolding());
    EXPECT_FALSE(control.SetCommPort(3)) << "the port number is fixed while open";

    // The length is given explicitly so the embedded zero bytes count; without it QByteArray would
    // stop at the first NUL.
    ASSERT_TRUE(control.Output(QByteArray("\x84\x00\x00\x00\x01", 5)));
    EXPECT_EQ(pty.Receive(), QByteArray("\x84\x00\x00\x00\x01", 5));

    // The literal is split because B is a hex digit: written together, "\xA0B" would be one hex
    // escape.
    pty.Send(QByteArray("A\x00\x01\x86\xA0" "B", 6));
    control.WaitForData(1000);
    ASSERT_EQ(control.InBufferCount(), 6);
    // An input length of 5 takes only the first five of the six buffered bytes. Length 0 then
    // takes all that is left, the single "B".
    control.SetInputLen(5);
    EXPECT_EQ(control.Input(), QByteArray("A\x00\x01\x86\xA0", 5));
    control.SetInputLen(0);
    EXPECT_EQ(control.Input(), QByteArray("B"));
    EXPECT_EQ(control.InBufferCount(), 0);
}

TEST(SerialControl, ThePeerClosingIsAnUnpluggedPortAndEarlierBytesStayReadable) {
    Pty pty;
    ASSERT_TRUE(SetComPortDevice(1, pty.path));
    SerialControl control;
    ASSERT_TRUE(control.SetPortOpen(true)) << control.LastError().toStdString();
    pty.Send("xy");
    control.WaitForData(10000);
    ASSERT_EQ(control.InBufferCount(), 2);
    // Closing the master is the hang-up that the control must notice while it waits.
    close(pty.master);
    pty.master = -1;
    close(pty.slave);  // the instrument's own hold on its end
    pty.slave = -1;
    const auto t0 = std::chrono::steady_clock::now();
    // Returns on the hang-up, not after the time-out, however busy the machine.
    control.WaitForData(60000);
    // The bound is half the time-out, so passing it shows the wait ended on the hang-up.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(30000));
    EXPECT_TRUE(control.Unplugged());
    EXPECT_EQ(control.Input(), QByteArray("xy"));
    EXPECT_FALSE(control.Output("z"));
    EXPECT_FALSE(control.LastError().isEmpty());
}

// COM1 and COM2 name the same pty, so the second control is refused while the first holds it. COM3
// names a path that does not exist, and COM4 names /dev/null, which exists but is not a terminal;
// both are refused too.
TEST(SerialControl, APortInUseOrAbsentDoesNotOpen) {
    Pty pty;
    ASSERT_TRUE(SetComPortDevice(1, pty.path));
    ASSERT_TRUE(SetComPortDevice(2, pty.path));
    ASSERT_TRUE(SetComPortDevice(3, "/dev/nonexistent-serial"));
    ASSERT_TRUE(SetComPortDevice(4, "/dev/null"));
    SerialControl first, second;
    ASSERT_TRUE(first.SetPortOpen(true));
    ASSERT_TRUE(second.SetCommPort(2));
    EXPECT_FALSE(second.SetPortOpen(true));
    EXPECT_TRUE(second.LastError().contains("in use")) << second.LastError().toStdString();
    for (int port : {3, 4}) {
        ASSERT_TRUE(second.SetCommPort(port));
        EXPECT_FALSE(second.SetPortOpen(true)) << port;
        EXPECT_FALSE(second.PortOpen());
    }
    first.SetPortOpen(false);
    ASSERT_TRUE(second.SetCommPort(2));
    EXPECT_TRUE(second.SetPortOpen(true)) << "free again once closed";
}

// COM7 and COM8 default to ttyS6 and ttyS7 (number minus one), COM9 has no default, and port 0 is
// refused. The offered list has at least eight entries, starting at ttyS0.
TEST(ComPortMap, DefaultsToTheSerialDevicesAndKeepsTheUsersChoice) {
    EXPECT_EQ(ComPortDevice(7), "/dev/ttyS6");
    EXPECT_EQ(ComPortDevice(8), "/dev/ttyS7");
    EXPECT_EQ(ComPortDevice(9), "");
    ASSERT_TRUE(SetComPortDevice(6, "/dev/ttyUSB0"));
    EXPECT_EQ(ComPortDevice(6), "/dev/ttyUSB0");
    EXPECT_FALSE(SetComPortDevice(0, "/dev/ttyS0"));
    const QStringList offered = OfferedComDevices();
    EXPECT_EQ(offered.mid(0, 8).size(), 8);
    EXPECT_EQ(offered.first(), "/dev/ttyS0");
}

// The peer records what the host sends and the last DTR/RTS pair. Its fixed input lines make CTS
// and CD held and DSR not.
TEST(SimulatedPort, ActsAsADeviceWithModemLinesAndAPeer) {
    struct Peer : SerialPeer {
        void OnHostBytes(const QByteArray& b) override { got += b; }
        void OnModemLines(bool d, bool r) override {
            dtr = d;
            rts = r;
        }
        ModemStatus InputLines() override { return {true, false, true, false}; }
        QByteArray got;
        bool dtr = false, rts = false;
    } peer;
    auto port = std::make_shared<SimulatedPort>();
    port->SetPeer(&peer);
    // The name is what COM5 maps to. It is unregistered with nullptr at the end so later tests do
    // not find it.
    RegisterSimulatedPort("sim:test", port);
    ASSERT_TRUE(SetComPortDevice(5, "sim:test"));
    SerialControl control, other;
    ASSERT_TRUE(control.SetCommPort(5));
    // Set before opening: a NUL the peer sends is then dropped, so "a\0b" reads as "ab".
    control.SetNullDiscard(true);
    ASSERT_TRUE(control.SetPortOpen(true));
    ASSERT_TRUE(other.SetCommPort(5));
    EXPECT_FALSE(other.SetPortOpen(true)) << "one host at a time";
    // The line change reaches the peer at once; RTS was never enabled, so it stays false.
    control.SetDTREnable(true);
    EXPECT_TRUE(peer.dtr);
    EXPECT_FALSE(peer.rts);
    EXPECT_TRUE(control.CTSHolding());
    EXPECT_TRUE(control.CDHolding());
    EXPECT_FALSE(control.DSRHolding());
    // Output and PeerSend are checked straight after the call, with no wait: the simulated port
    // delivers synchronously.
    control.Output("hi");
    EXPECT_EQ(peer.got, "hi");
    port->PeerSend(QByteArray("a\0b", 3));
    EXPECT_EQ(control.Input(), "ab") << "null bytes discarded when asked";
    port->PeerClose();
    EXPECT_TRUE(control.Unplugged());
    RegisterSimulatedPort("sim:test", nullptr);
}

}  // namespace
