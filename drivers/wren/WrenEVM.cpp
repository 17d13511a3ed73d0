#include "WrenEVM.h"

#include "DriverServer.h"
#include "dlgWren.h"
#include "mSerial.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

#include <thread>

Q_LOGGING_CATEGORY(lcWren, "drivers.wren")

namespace {

constexpr DriverIdentity WrenIdentity{
    "WrenEVM",
    "_WrenEVM",
    MakeGuid("{3B7D180D-E827-4F63-9DE2-A07DE6E45066}"),
    MakeGuid("{D1D73EE9-D32A-4EF7-864A-0B6199558735}"),
    "WRENCOM",
    MakeGuid("{A946B1EE-993D-4847-8953-A7C015478343}"),
    1,
    0,
    "I2C converter module driver",
    "\\WRENCOM",
    1,
    0,
    0,
    false,
};

// A module that has not acknowledged for a second of frames, by the
// recording's own pacing, has stopped answering.
constexpr double kSilenceSeconds = 1;

}  // namespace

WrenState& WrenModule() {
    static WrenState state;
    if (!state.Device.Sleep)
        state.Device.Sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    return state;
}

WrenEVM::WrenEVM() : ADCDriver(WrenIdentity, WrenModule()), wren_(WrenModule()) {}

void WrenEVM::InitChannelTable() {
    device_.Bits = 16;
    device_.Ranges = WrenRanges();
    device_.UnitScales.assign(3, 0);
    device_.ChannelsCount = 1;
    device_.ChannelNames = {"ADCh"};
    device_.ChannelRanges = {0};
    input_.Rate = 8;
    input_.RateMax = 100;
    input_.InputSize = 16384;
}

std::int16_t WrenEVM::FindModule() {
    CloseBus();
    for (int index = 0; index < 8; ++index) {
        if (!OpenAndPowerCycle(wren_.Bus, wren_.Device, index)) continue;
        if (ProbeConverter(wren_.Bus, wren_.Device)) {
            wren_.Device.Port = std::int16_t(index + 1);
            if (ConfigureConverter(wren_.Bus, wren_.Device, input_.Rate, device_.ChannelRanges[0]))
                return ComPortBase(wren_.Device.Port, true);
            break;
        }
        wren_.Bus.ClosePort();
    }
    wren_.Bus.ClosePort();
    device_.LastError = "No found " + device_.ADCName + " on COM ports!";
    return 0;
}

bool WrenEVM::TestDevice() {
    // The probe takes the port: a recording ends, and says so.
    EndRecordingForProbe();
    device_.BasePort = 0;
    device_.Detected = false;
    device_.BasePort = FindModule();
    device_.Detected = device_.BasePort != 0;
    return device_.Detected;
}

void WrenEVM::CloseDevice() {
    // Another object of the driver goes on with the device as it is.
    if (!LastObject()) return;
    CloseBus();
    device_.Detected = false;
    device_.BasePort = 0;
}

void WrenEVM::CloseBus() {
    StopAcquisition();
    wren_.Bus.ClosePort();
    wren_.Device.Port = 0;
}

void WrenEVM::SetChannelRange(std::int16_t, std::int16_t RangeIndex) {
    if (RangeIndex < 0 || RangeIndex > 2) return;
    device_.ChannelRanges[0] = RangeIndex;
    if (!device_.Detected) return;
    // The recording's thread owns the bus: it configures before its next read.
    if (Busy()) wren_.ReconfigurePending = true;
    else ConfigureConverter(wren_.Bus, wren_.Device, input_.Rate, RangeIndex);
}

void WrenEVM::SetRate(float sRate) {
    // Not a number is no rate: the one in force stays.
    if (Busy() || std::isnan(sRate)) return;
    input_.Rate = sRate > input_.RateMax ? input_.RateMax : sRate;
    if (device_.Detected) ConfigureConverter(wren_.Bus, wren_.Device, input_.Rate, device_.ChannelRanges[0]);
}

bool WrenEVM::BeginRecord() { return !Busy() && device_.Detected && StartAcquisition(); }

bool WrenEVM::StartAcquisition() {
    if (!CheckStart()) return false;
    ComputeBufferSizes(input_, false);  // the ring holds InputSize frames
    // A failed configuration refuses the start without a message.
    if (!ConfigureConverter(wren_.Bus, wren_.Device, input_.Rate, device_.ChannelRanges[0])) return false;
    wren_.ReconfigurePending = false;
    wren_.LastAnswerFrame = -1;
    wren_.SilenceFrames = std::max<std::int64_t>(1, std::int64_t(std::ceil(kSilenceSeconds * double(input_.Rate))));
    return ADCDriver::StartAcquisition();
}

void WrenEVM::AcquireFrame(std::int64_t c, const std::int16_t*, std::int32_t count, std::int16_t* frame) {
    if (wren_.ReconfigurePending.exchange(false))
        ConfigureConverter(wren_.Bus, wren_.Device, input_.Rate, device_.ChannelRanges[0]);
    const auto value = ReadValue(wren_.Bus, wren_.Device);
    if (value) {
        wren_.LastAnswerFrame = c;
    } else if (c - wren_.LastAnswerFrame >= wren_.SilenceFrames) {
        // A single missed acknowledge records 0; a second's frames of them in
        // a row end the recording, however late a busy machine takes them.
        device_.LastError = QStringLiteral("%1 on COM%2 does not answer!").arg(device_.ADCName).arg(wren_.Device.Port);
        qCWarning(lcWren) << device_.LastError;
        input_.Busy.store(false, std::memory_order_release);
    }
    std::fill(frame, frame + count, value.value_or(0));
}

std::int16_t WrenEVM::ReadChannel(std::int16_t) {
    // While recording the bus belongs to the thread.
    if (Busy()) return 0;
    return ReadValue(wren_.Bus, wren_.Device).value_or(0);
}

bool WrenEVM::ShowSettingsDialog() {
    dlgWren dialog(device_.ADCName, device_.Detected, wren_.Device.Port);
    dialog.exec();
    return false;
}

QUILL_DRIVER_SERVER(WrenIdentity, WrenEVM)
