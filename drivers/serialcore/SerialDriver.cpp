/*
 * Implements the IADC calls shared by the serial instruments on top of a device-specific subclass.
 * OpenDevice probes for a free COM port; StartAcquisition sizes the frame buffer, opens the port,
 * sets Busy and starts the serial tick, and Step, the recorder's per-tick hook, runs the
 * subclass's ReadStep. Busy in the shared state separates recording from idle: while it is set
 * single readings return 0, and a recording ends through StopAcquisition, which clears it and
 * closes the port.
 */
#include "SerialDriver.h"

#include "dlgCOM.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSerialDriver, "drivers.serial")

SerialDriver::SerialDriver(const DriverIdentity& identity, SerialDriverState& state)
    : BoardDriver(identity, state), serial_(state) {}

// The tick may hold this object while another of the driver lives on.
SerialDriver::~SerialDriver() { ForgetSerialTick(serial_.Serial); }

HRESULT SerialDriver::get_BasePort(std::int16_t* value) {
    if (!value) return E_POINTER;
    *value = ComPortBase(serial_.Serial.Port);
    return S_OK;
}

HRESULT SerialDriver::StopRecord() {
    // Busy is cleared before the port closes, so the tick's Recording check turns false first.
    if (state_.Detected && state_.Busy()) {
        state_.Input.Busy.store(false, std::memory_order_release);
        StopAcquisition();
    }
    return S_OK;
}

HRESULT SerialDriver::get_InputData(SAFEARRAY** value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    // Before any probe, or before the first recording allocates the buffer, the result is S_OK
    // with a null array.
    if (!state_.Detected || !serial_.Serial.Frames.Allocated()) return S_OK;  // no array
    *value = serial_.Serial.Frames.Take();
    return *value ? S_OK : E_OUTOFMEMORY;
}

HRESULT SerialDriver::get_InputCount(std::int32_t* value) {
    if (!value) return E_POINTER;
    *value = serial_.Serial.Frames.Waiting();
    return S_OK;
}

HRESULT SerialDriver::GetChannel(std::int16_t* Index, std::int16_t* value) {
    if (!Index || !value) return E_POINTER;
    *value = !state_.Busy() && state_.Detected ? ReadChannel(*Index) : 0;
    return S_OK;
}

std::int16_t SerialDriver::OpenDevice() {
    SerialState& s = serial_.Serial;
    // The probe takes the port: a recording ends, and says so.
    if (state_.Busy()) EndRecording(state_.ADCName + QStringLiteral(" was tested again: recording stopped!"));
    ResetDevice();
    if (!PrepareSerialControl(s)) {
        state_.LastError = QStringLiteral("Unable load COM port driver!");
        return 0;
    }
    SetUpLine(*s.Control);
    if (!FindFreeComPort(s)) {
        state_.LastError = QStringLiteral("No free COM ports found!");
        CloseSerialControl(s);
        return 0;
    }
    LoadSerialSettings(s, state_.Settings, state_.DriverKey);
    // A saved port that is no longer free falls back to the first free one of COM1..COM4; if none
    // is marked free, the saved port stays.
    if (!s.FreePorts[std::size_t(s.Port - 1)])
        for (int i = 0; i < 4; ++i)
            if (s.FreePorts[std::size_t(i)]) {
                s.Port = std::int16_t(i + 1);
                break;
            }
    s.Control->SetCommPort(s.Port);
    s.Control->SetSettings(s.Settings);
    s.Control->SetHandshaking(s.Handshaking);
    return ComPortBase(s.Port);
}

void SerialDriver::CloseDevice() {
    CloseSerialControl(serial_.Serial);
    state_.Detected = false;
    state_.BasePort = 0;
    serial_.Serial.Port = 0;
}

bool SerialDriver::StartAcquisition() {
    SerialState& s = serial_.Serial;
    BuildRecordList(state_);
    if (state_.Input.ListCount == 0) {
        state_.LastError = QStringLiteral("No one channel selected!");
        state_.Input.Busy.store(false);
        return false;
    }
    const std::int32_t size = state_.Input.InputSize;
    // The +1 counts column 0, which holds the channel numbers: 1000 frames of 3 channels need 1001
    // * 3 * 2 = 6006 bytes.
    if (size < 1 || size > MaxRingFrames ||
        (std::int64_t(size) + 1) * state_.Input.ListCount * 2 > MaxRingBytes) {
        state_.LastError = QStringLiteral("Buffer size must be 1 to %1 frames!").arg(MaxRingFrames);
        return false;
    }
    s.Frames.Reset(state_.Input.ChannelList, size);
    s.Control->SetSettings(s.Settings);
    s.Control->SetHandshaking(s.Handshaking);
    if (!OpenComPort(*s.Control, s.Port)) {
        qCDebug(lcSerialDriver) << s.Control->LastError();
        state_.LastError = QStringLiteral("Unable open COM%1!").arg(s.Port);
        state_.Input.Busy.store(false);
        return false;
    }
    // Busy is set before StartDevice and the tick start, so the tick's Recording check sees it
    // from the first tick.
    state_.Input.Busy.store(true, std::memory_order_release);
    StartDevice();
    if (!StartSerialTick(s, *this)) {
        state_.LastError = QStringLiteral("Unable set timer!");
        state_.Input.Busy.store(false);
        return false;
    }
    // Port settings are saved only after the port opened and the tick started.
    SaveSerialSettings(s, state_.Settings, state_.DriverKey);
    return true;
}

QString SerialDriver::Step() {
    ReadStep();
    if (NotTheProtocol())
        return QStringLiteral("COM%1 does not send %2 data: recording stopped!")
            .arg(serial_.Serial.Port)
            .arg(state_.ADCName);
    return {};
}

void SerialDriver::EndRecording(const QString& reason) {
    if (!reason.isEmpty()) {
        qCWarning(lcSerialDriver) << reason;
        state_.LastError = reason;
    }
    StopAcquisition();
}

void SerialDriver::StopAcquisition() {
    state_.Input.Busy.store(false, std::memory_order_release);
    StopSerialTick(serial_.Serial);
    // Closes the port only when a control exists and its port is open, so a second stop does
    // nothing.
    if (serial_.Serial.Control && serial_.Serial.Control->PortOpen()) serial_.Serial.Control->SetPortOpen(false);
}

void SerialDriver::ShowSettingsDialog() {
    dlgCOM dialog(serial_.Serial, DialogCaption());
    dialog.exec();
}
