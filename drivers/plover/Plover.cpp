/*
 * Implements the driver for a two-channel serial instrument: channel 0 carries a count and channel
 * 1 a status flag. TestDevice tries COM1 to COM8 and keeps the first port where a tagged frame
 * comes back. StartAcquisition starts the instrument with a control byte and starts a serial tick;
 * its Step hands incoming bytes to the reader, using the averaging factor the rate sets. All
 * objects share PloverModule's state. Thermo, Blender and Filter are stored beside the base
 * settings and go into every control byte.
 */
#include "Plover.h"

#include "DriverServer.h"
#include "Formats.h"
#include "dlgPlover.h"

#include <QLoggingCategory>

#include <cmath>
#include <cstring>

Q_LOGGING_CATEGORY(lcPlover, "drivers.plover")

namespace {

// Division by zero: a rate of 0 has no frames to average.
constexpr HRESULT DISP_E_DIVBYZERO = MakeHResult(0x80020012u);

constexpr DriverIdentity PloverIdentity{
    "Plover",
    "_Plover",
    MakeGuid("{29F3D42B-F457-4A39-9BB9-E1ABC38E78F9}"),
    MakeGuid("{8E6915C7-D5E6-499A-A987-15DB01E12CD9}"),
    "CLM",
    MakeGuid("{83D440B2-EC06-4FA3-86B9-83DB8FC8B67F}"),
    1,
    0,
    "Chemiluminometer driver",
    "\\CLM",
    1,
    0,
    0,
    false,
};

}  // namespace

PloverState& PloverModule() {
    static PloverState state;
    return state;
}

Plover::Plover() : ADCDriver(PloverIdentity, PloverModule()), plover_(PloverModule()) {}

// The tick may hold this object while another of the driver lives on.
Plover::~Plover() { ForgetSerialTick(plover_.Serial); }

// Range 1 is the status range, so channel 1 maps to it, as GetChannelRange also does.
void Plover::InitChannelTable() {
    device_.Bits = 16;
    device_.Ranges = {"V=kPh/s", "1-On/0-Off"};
    device_.UnitScales = {100, 100};
    device_.ChannelsCount = 2;
    device_.ChannelNames = {"Luminescence", "Status"};
    device_.ChannelRanges = {0, 1};
    input_.RateMax = 10;
    input_.Rate = 1;
    input_.InputSize = 1024;
}

void Plover::LoadDeviceSettings() {
    // A stored rate without a whole factor is no rate: the one in force stays.
    const float rate = input_.Rate;
    ADCDriver::LoadDeviceSettings();
    if (!AverageFactorOf(input_.Rate, input_.RateMax)) input_.Rate = rate;
    PloverSettings& s = plover_.Device;
    cRegistry& registry = state_.Settings;
    qint32 value = 0;
    // A stored 0 leaves Thermo as it is. Blender must be 0..2 and Filter 0..50, or the current
    // value stays.
    if (registry.GetDWORDValue(HKEY_CURRENT_USER, state_.DriverKey, "Thermo", value) && value != 0) s.Thermo = true;
    if (registry.GetDWORDValue(HKEY_CURRENT_USER, state_.DriverKey, "Blender", value) && value >= 0 && value <= 2)
        s.Blender = std::uint8_t(value);
    if (registry.GetDWORDValue(HKEY_CURRENT_USER, state_.DriverKey, "Filter", value) && value >= 0 && value <= 50)
        s.Filter = value;
}

void Plover::SaveDeviceSettings() {
    ADCDriver::SaveDeviceSettings();
    const PloverSettings& s = plover_.Device;
    cRegistry& registry = state_.Settings;
    registry.SetDWORDValue(HKEY_CURRENT_USER, state_.DriverKey, "Thermo", s.Thermo ? 1 : 0);
    registry.SetDWORDValue(HKEY_CURRENT_USER, state_.DriverKey, "Blender", s.Blender);
    registry.SetDWORDValue(HKEY_CURRENT_USER, state_.DriverKey, "Filter", s.Filter);
}

void Plover::SendControlByte(bool run) {
    SerialControl* control = plover_.Serial.Control.get();
    // ControlByte also gets BlenderRunning to update; the byte is sent only while the port is
    // open.
    const std::uint8_t byte = ControlByte(run, plover_.Device, &plover_.BlenderRunning);
    if (control && control->PortOpen()) control->Output(QByteArray(1, char(byte)));
}

bool Plover::CheckDeviceFrames() {
    SerialControl& control = *plover_.Serial.Control;
    // The instrument is stopped before draining, so no stale bytes remain. InputLen 0 lets the
    // next read take everything buffered. A tagged frame among the 8 bytes awaited (limit 300)
    // marks the instrument.
    SendControlByte(false);
    DrainInput(control);
    control.SetInputLen(0);
    SendControlByte(true);
    if (!WaitForInput(control, 8, 300)) return false;
    SendControlByte(false);
    return FindTaggedFrame(control.Input(), false) >= 0;
}

std::int16_t Plover::OpenPort() {
    SerialState& s = plover_.Serial;
    // Stops the instrument on a port still open before the control is reconfigured.
    StopInstrument();
    if (!PrepareSerialControl(s)) {
        device_.LastError = QStringLiteral("Unable load COM port driver!");
        return 0;
    }
    SerialControl& control = *s.Control;
    // 9600 baud, no parity, 8 data bits, 2 stop bits.
    control.SetSettings("9600,N,8,2");
    control.SetDTREnable(false);
    control.SetRTSEnable(false);
    control.SetInBufferSize(16384);
    control.SetInputMode(1);
    control.SetHandshaking(0);
    control.SetParityReplace(char(64));
    for (int port = 1; port <= 8; ++port) {
        // The first port that opens and answers wins; each failing port is closed before the next
        // is tried.
        if (control.SetCommPort(port) && control.SetPortOpen(true) && CheckDeviceFrames()) {
            s.Port = std::int16_t(port);
            return ComPortBase(port, true);
        }
        control.SetPortOpen(false);
    }
    device_.LastError = "No found " + device_.ADCName + " on COM ports!";
    return 0;
}

bool Plover::TestDevice() {
    // The probe takes the port: a recording ends, and says so.
    EndRecordingForProbe();
    // Cleared first, so a failed probe leaves the device undetected with base 0.
    device_.BasePort = 0;
    device_.Detected = false;
    device_.BasePort = OpenPort();
    device_.Detected = device_.BasePort != 0;
    return device_.Detected;
}

std::int16_t Plover::GetChannelRange(std::int16_t Index) { return Index == 1 ? 1 : 0; }

bool Plover::BeginRecord() { return !Busy() && device_.Detected && StartAcquisition(); }

void Plover::EndRecord() {
    if (device_.Detected && Busy()) {
        input_.Busy.store(false, std::memory_order_release);
        StopAcquisition();
    }
}

HRESULT Plover::put_Rate(float* sRate) {
    // A zero rate while idle is refused with the division error; in every other case the base
    // class decides.
    if (sRate && *sRate == 0 && !Busy()) return DISP_E_DIVBYZERO;
    return ADCDriver::put_Rate(sRate);
}

void Plover::SetRate(float sRate) {
    // A rate of 0 (or below), or one so low that its factor does not fit,
    // has no whole factor: it is refused.
    if (Busy() || !(sRate > 0)) return;
    // The fitted rate is taken only if it has a whole averaging factor.
    const float fitted = FitPloverRate(sRate, input_.RateMax);
    if (AverageFactorOf(fitted, input_.RateMax)) input_.Rate = fitted;
}

bool Plover::StartAcquisition() {
    if (!CheckStart()) return false;
    // Buffer sizes are checked before the port is touched.
    ComputeBufferSizes(input_, false);
    if (const QString tooLarge = RingSizeError(input_); !tooLarge.isEmpty()) {
        device_.LastError = tooLarge;
        return false;
    }
    SerialControl& control = *plover_.Serial.Control;
    // The port stays open from the probe; an instrument gone since cannot start.
    if (!control.PortOpen() || control.Unplugged()) {
        device_.LastError = QStringLiteral("Unable open COM%1!").arg(plover_.Serial.Port);
        return false;
    }
    if (!AllocateRingBuffer(input_)) {
        device_.LastError = SystemErrorText(ENOMEM);
        return false;
    }
    SendControlByte(false);
    DrainInput(control);
    // From here on, each read takes at most four bytes.
    control.SetInputLen(4);
    // A rate without a factor starts with factor 1.
    plover_.Reader.Begin(AverageFactorOf(input_.Rate, input_.RateMax).value_or(1), plover_.Device.Filter);
    SendControlByte(true);
    WaitForInput(control, 8, 300);
    control.Input();  // the first frame may be cut: one read's worth goes
    // Busy is set before the tick starts, so its first Step already runs as a recording. On
    // failure Busy is undone and the instrument is stopped.
    input_.Busy.store(true, std::memory_order_release);
    if (!StartSerialTick(plover_.Serial, *this)) {
        device_.LastError = QStringLiteral("Unable set timer!");
        input_.Busy.store(false);
        SendControlByte(false);
        return false;
    }
    return true;
}

QString Plover::Step() {
    // Step never returns a reason; the reader sends control bytes through the callback.
    plover_.Reader.Step(*plover_.Serial.Control, input_, [this](bool run) { SendControlByte(run); },
                        plover_.BlenderRunning);
    return {};
}

void Plover::EndRecording(const QString& reason) {
    // An empty reason stops without recording an error.
    if (!reason.isEmpty()) {
        device_.LastError = reason;
        qCWarning(lcPlover) << reason;
    }
    StopAcquisition();
}

void Plover::StopAcquisition() {
    // Busy goes off and the tick stops first, so no Step runs while the instrument is stopped and
    // its leftover bytes are drained.
    input_.Busy.store(false, std::memory_order_release);
    StopSerialTick(plover_.Serial);
    SendControlByte(false);
    if (plover_.Serial.Control) DrainInput(*plover_.Serial.Control);
}

std::int16_t Plover::ReadChannel(std::int16_t Index) {
    SerialControl* control = plover_.Serial.Control.get();
    // A reading would stop the instrument in the middle of a recording.
    if (Index < 0 || Index > 3 || Busy() || !control || !control->PortOpen()) return 0;
    // Starts the instrument, drains older bytes and waits for four new ones (limit 180).
    SendControlByte(true);
    DrainInput(*control);
    std::int16_t reading = 0;
    if (WaitForInput(*control, 4, 180)) {
        const int length = control->InputLen();
        // InputLen 0 takes everything buffered in one read; the previous length is restored for
        // recording.
        control->SetInputLen(0);
        const QByteArray bytes = control->Input();
        control->SetInputLen(length);
        const int at = FindTaggedFrame(bytes, true);
        if (at >= 0) {
            std::array<std::uint8_t, 4> frame;
            for (int k = 0; k < 4; ++k) frame[std::size_t(k)] = std::uint8_t(bytes[at + k]);
            bool status = false;
            const std::int32_t count = DecodeCount(frame, &status);
            // Channel 1 gives kPloverStatusCode when the frame's status is set, else 0; any other
            // channel gives the count.
            reading = Index == 1 ? (status ? kPloverStatusCode : 0) : std::int16_t(count);
        }
    }
    SendControlByte(false);
    return reading;
}

void Plover::StopInstrument() {
    const SerialControl* control = plover_.Serial.Control.get();
    if (control && control->PortOpen()) SendControlByte(false);
}

void Plover::CloseDevice() {
    // Another object of the driver goes on with the device as it is.
    if (!LastObject()) return;
    device_.Detected = false;
    device_.BasePort = 0;
    StopInstrument();
    CloseSerialControl(plover_.Serial);
}

bool Plover::ShowSettingsDialog() {
    const QString caption = QStringLiteral("%1 Setup (v%2.%3.%4)")
                                .arg(device_.ADCName)
                                .arg(identity_.Major)
                                .arg(identity_.Minor)
                                .arg(identity_.Revision);
    dlgPlover dialog(caption, plover_.Device, device_.Detected, plover_.Serial.Port,
                     [this] { SaveDeviceSettings(); });
    dialog.exec();
    // The dialog saves through its callback; false is returned whatever the user did.
    return false;
}

QUILL_DRIVER_SERVER(PloverIdentity, Plover)
