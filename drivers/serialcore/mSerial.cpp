/*
 * Manages one serial control per SerialState and the timer that drives a recording.
 * CreateSerialControl and PrepareSerialControl make or reuse the control, and CloseSerialControl
 * tears down the timer first and the control last. StartSerialTick wires a 10 ms QTimer to Tick,
 * which runs one recorder step per timeout and ends the recording on the step's reason, on a
 * disconnect, or when the recorder or port has stopped. The free-port search, the bounded waits
 * and the input drain work on a SerialControl passed in directly. The settings go to and from the
 * registry under the caller's key, and the port and handshaking are checked on load.
 */
#include "mSerial.h"

#include "cRegistry.h"

#include <QRegularExpression>

#include <thread>

bool CreateSerialControl(SerialState& s) {
    // An existing control is kept as it is, and the return reports whether one is now present.
    if (!s.Control) s.Control = std::make_unique<SerialControl>();
    return s.Control != nullptr;
}

bool PrepareSerialControl(SerialState& s) {
    if (s.Control) {
        // An existing control is reused, but its port is closed so every probe starts from a
        // closed port.
        if (s.Control->PortOpen()) s.Control->SetPortOpen(false);
        return true;
    }
    return CreateSerialControl(s);
}

void CloseSerialControl(SerialState& s) {
    // The timer is destroyed before the control, so its connection to Tick, which reads s.Control,
    // is gone before the control is.
    s.Timer.reset();
    if (s.Control && s.Control->PortOpen()) s.Control->SetPortOpen(false);
    s.Control.reset();
}

namespace {

void Tick(SerialState& s, cSerialRecorder& recorder) {
    SerialControl* control = s.Control.get();
    // When the recorder has stopped, there is no control, or the port is closed, the recording
    // ends without a reason. By the recorder's contract that also stops the device and this tick.
    if (!recorder.Recording() || !control || !control->PortOpen()) {
        recorder.EndRecording({});
        return;
    }
    QString reason = recorder.Step();
    // What came before the peer went is in the buffer; then the recording ends.
    if (reason.isEmpty() && control->Unplugged() && recorder.HasRoom())
        reason = QStringLiteral("COM%1 disconnected!").arg(s.Port);
    if (!reason.isEmpty()) recorder.EndRecording(reason);
}

}  // namespace

bool StartSerialTick(SerialState& s, cSerialRecorder& recorder) {
    if (!s.Timer) {
        s.Timer = std::make_unique<QTimer>();
        s.Timer->setInterval(10);
    }
    // The timer is made once and reused. Disconnecting first drops any earlier lambda, so after
    // each start exactly one Tick is connected, bound to this recorder.
    s.Timer->disconnect();
    // Both s and recorder are captured by reference and must outlive the connection, which
    // ForgetSerialTick or CloseSerialControl ends.
    QObject::connect(s.Timer.get(), &QTimer::timeout, [&s, &recorder] { Tick(s, recorder); });
    s.Timer->start();
    return s.Timer->isActive();
}

void StopSerialTick(SerialState& s) {
    if (s.Timer) s.Timer->stop();
}

void ForgetSerialTick(SerialState& s) {
    // Only the connection goes, and with it the lambda's reference to the recorder. The timer
    // stays for the next start.
    if (s.Timer) s.Timer->disconnect();
}

std::int16_t ComPortBase(int port, bool upTo8) {
    static constexpr std::int16_t kBases[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    // For example, port 6 with upTo8 becomes 2 and gives 0x2F8. Port 6 without upTo8 gives 0.
    if (upTo8 && port >= 5 && port <= 8) port -= 4;
    return port >= 1 && port <= 4 ? kBases[port - 1] : 0;
}

bool OpenComPort(SerialControl& control, int port) {
    if (control.PortOpen()) control.SetPortOpen(false);
    // The port is closed before its number is changed. The result is false when either the number
    // or the open fails.
    return control.SetCommPort(port) && control.SetPortOpen(true);
}

bool FindFreeComPort(SerialState& s) {
    SerialControl& control = *s.Control;
    const int remembered = control.CommPort();
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        // Each OpenComPort closes the port left open by the previous attempt, so after the loop at
        // most the last success is still open, and it is closed below.
        s.FreePorts[std::size_t(i)] = OpenComPort(control, i + 1);
        any = any || s.FreePorts[std::size_t(i)];
    }
    if (control.PortOpen()) control.SetPortOpen(false);
    control.SetCommPort(remembered);
    return any;
}

namespace {

using Clock = std::chrono::steady_clock;

// Waits until ready() or ms pass, sleeping on the line (or 1 ms at a time
// when the line has nothing to wake us for).
template <class Ready>
bool WaitUntil(SerialControl& control, int ms, Ready ready, bool onInput) {
    // A negative ms counts as zero, so the condition is checked and then checked once more at the
    // deadline.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (;;) {
        if (ready()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // At the deadline, or once the port closes, the condition gets one last check so a late
        // arrival still counts.
        if (left <= 0 || !control.PortOpen()) return ready();
        if (onInput && !control.Unplugged()) {
            const int before = control.InBufferCount();
            // WaitForData blocks for up to the time left. A changed count goes straight back to
            // the check, and otherwise the 1 ms sleep below keeps an immediate return from
            // spinning.
            control.WaitForData(int(left));
            if (control.InBufferCount() != before) continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

bool WaitForInput(SerialControl& control, int count, int ms) {
    return WaitUntil(control, ms, [&] { return control.InBufferCount() >= count; }, true);
}

bool WaitForOutputDrained(SerialControl& control, int count, int ms) {
    return WaitUntil(control, ms, [&] { return control.OutBufferCount() <= count; }, false);
}

void DrainInput(SerialControl& control) {
    if (!control.PortOpen() || control.InBufferCount() == 0) return;
    const int length = control.InputLen();
    // The length is zeroed only for this one Input call and then restored, so later reads keep the
    // caller's length.
    control.SetInputLen(0);
    control.Input();
    control.SetInputLen(length);
}

void LoadSerialSettings(SerialState& s, cRegistry& registry, const QString& key) {
    // Port stays 0 unless the stored text is exactly COM1 to COM4. "COM3" gives 3, while "COM5" or
    // a missing value falls back to 1.
    s.Port = 0;
    QString text;
    if (registry.GetStringValue(HKEY_CURRENT_USER, key, "Port", text) &&
        QRegularExpression("^COM[1-4]$").match(text).hasMatch())
        s.Port = std::int16_t(text[3].digitValue());
    if (s.Port == 0) s.Port = 1;
    // The stored line settings are written for the user to see, never read back.
    s.Settings = QStringLiteral("9600,n,8,1");
    // Only a single digit 0 to 3 is taken. Anything else leaves 0.
    s.Handshaking = 0;
    if (registry.GetStringValue(HKEY_CURRENT_USER, key, "Handshaking", text) &&
        QRegularExpression("^[0-3]$").match(text).hasMatch())
        s.Handshaking = std::int16_t(text[0].digitValue());
    qint32 test = 0;
    // Any nonzero stored DWORD gives 1, and a missing value gives 0.
    s.Test = registry.GetDWORDValue(HKEY_CURRENT_USER, key, "Test", test) && test != 0 ? 1 : 0;
}

void SaveSerialSettings(const SerialState& s, cRegistry& registry, const QString& key) {
    // The port is written as "COM" plus its number, the form the load pattern accepts for 1 to 4.
    registry.SetStringValue(HKEY_CURRENT_USER, key, "Port", "COM" + QString::number(s.Port));
    registry.SetStringValue(HKEY_CURRENT_USER, key, "Settings", s.Settings);
    registry.SetStringValue(HKEY_CURRENT_USER, key, "Handshaking", QString::number(s.Handshaking));
    registry.SetDWORDValue(HKEY_CURRENT_USER, key, "Test", s.Test);
}
