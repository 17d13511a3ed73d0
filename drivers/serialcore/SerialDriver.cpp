#include "SerialDriver.h"

#include "dlgCOM.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSerialDriver, "drivers.serial")

SerialDriver::SerialDriver(const DriverIdentity& identity, SerialDriverState& state)
    : BoardDriver(identity, state), serial_(state) {
    ++serial_.Objects;
}

SerialDriver::~SerialDriver() { --serial_.Objects; }

HRESULT SerialDriver::get_BasePort(std::int16_t* value) {
    if (!value) return E_POINTER;
    *value = ComPortBase(serial_.Serial.Port);
    return S_OK;
}

HRESULT SerialDriver::StopRecord() {
    if (state_.Detected && state_.Busy()) {
        state_.Input.Busy.store(false, std::memory_order_release);
        StopAcquisition();
    }
    return S_OK;
}

HRESULT SerialDriver::get_InputData(SAFEARRAY** value) {
    if (!value) return E_POINTER;
    *value = nullptr;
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
    if (!s.Control) {
        if (!CreateSerialControl(s)) {
            state_.LastError = QStringLiteral("Unable load COM port driver!");
            return 0;
        }
    } else if (s.Control->PortOpen()) {
        s.Control->SetPortOpen(false);
    }
    SetUpLine(*s.Control);
    if (!FindFreeComPort(s)) {
        state_.LastError = QStringLiteral("No free COM ports found!");
        CloseControl();
        return 0;
    }
    LoadSerialSettings(s, state_.Settings, state_.DriverKey);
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
    // Another object of the driver goes on with the device as it is; the
    // timer no longer calls this one.
    if (serial_.Objects > 1) {
        if (serial_.Timer) serial_.Timer->disconnect();
        return;
    }
    CloseControl();
    state_.Detected = false;
    state_.BasePort = 0;
    serial_.Serial.Port = 0;
}

void SerialDriver::CloseControl() {
    SerialState& s = serial_.Serial;
    serial_.Timer.reset();
    if (s.Control && s.Control->PortOpen()) s.Control->SetPortOpen(false);
    s.Control.reset();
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
    state_.Input.Busy.store(true, std::memory_order_release);
    StartDevice();
    // One timer for the life of the device: a timer left to the event loop
    // to delete could outlive the plug-in's code.
    if (!serial_.Timer) {
        serial_.Timer = std::make_unique<QTimer>();
        serial_.Timer->setInterval(10);
    }
    serial_.Timer->disconnect();
    QObject::connect(serial_.Timer.get(), &QTimer::timeout, [this] { Tick(); });
    serial_.Timer->start();
    if (!serial_.Timer->isActive()) {
        state_.LastError = QStringLiteral("Unable set timer!");
        state_.Input.Busy.store(false);
        return false;
    }
    SaveSerialSettings(s, state_.Settings, state_.DriverKey);
    return true;
}

void SerialDriver::Tick() {
    SerialControl* control = serial_.Serial.Control.get();
    if (!state_.Busy() || !control || !control->PortOpen()) {
        StopAcquisition();
        return;
    }
    ReadStep();
    const int port = serial_.Serial.Port;
    if (NotTheProtocol())
        EndRecording(QStringLiteral("COM%1 does not send %2 data: recording stopped!").arg(port).arg(state_.ADCName));
    // What came before the peer went is in the buffer; then the recording ends.
    else if (control->Unplugged() && !serial_.Serial.Frames.Full())
        EndRecording(QStringLiteral("COM%1 disconnected!").arg(port));
}

void SerialDriver::EndRecording(const QString& error) {
    qCWarning(lcSerialDriver) << error;
    state_.LastError = error;
    state_.Input.Busy.store(false, std::memory_order_release);
    StopAcquisition();
}

void SerialDriver::StopAcquisition() {
    state_.Input.Busy.store(false, std::memory_order_release);
    if (serial_.Timer) serial_.Timer->stop();
    if (serial_.Serial.Control && serial_.Serial.Control->PortOpen()) serial_.Serial.Control->SetPortOpen(false);
}

void SerialDriver::ShowSettingsDialog() {
    dlgCOM dialog(serial_.Serial, DialogCaption());
    dialog.exec();
}
