/*
 * Heron driver: a photon-counting head on a serial port, handled through SerialDriver. It has one
 * channel, so the channel properties ignore Index and answer for channel 0. That channel's range
 * sets the power of ten the counts are divided by. StartDevice derives the head's gate from the
 * rate, starts counting and resets the reader, and each ReadStep then hands the port to
 * cHeadReader. ReadChannel opens the port for a single reading and closes it again.
 */
#include "Heron.h"

#include "DriverServer.h"

#include <random>

namespace {

constexpr DriverIdentity HeronIdentity{
    "Heron",
    "_Heron",
    MakeGuid("{87134B70-2464-46F7-9058-E638817CA947}"),
    MakeGuid("{4751C5B7-82EC-4443-9536-0C167F29FCD4}"),
    "COMPortADC",
    MakeGuid("{A6BC6933-C764-4228-8298-9FBBBF1E18B1}"),
    1,
    0,
    "Photon counting head driver",
    "\\COMPortADC",
    1,
    0,
    0,
    false,
};

// This one static state is shared by every Heron object.
HeronState& State() {
    static HeronState state;
    return state;
}

}  // namespace

Heron::Heron() : SerialDriver(HeronIdentity, State()), heron_(State()) {}

void Heron::LoadDeviceSettings() {
    state_.Bits = 16;
    // Range index r divides each count by 10^r.
    state_.Ranges = {"1/mV", "10/mV", "100/mV", "1000/mV"};
    state_.SetChannelsCount(1);
    state_.ChannelTitles = {"Ph"};
    state_.Input.Rate = 10;
    state_.Input.RateMax = 100;
    state_.Input.InputSize = 65536;
}

// The one channel answers for any Index.
HRESULT Heron::get_ChannelName(std::int16_t* Index, BSTR* value) {
    if (!Index || !value) return E_POINTER;
    *value = BstrFromQString("Ph ," + state_.Ranges.value(state_.ChannelRange[0]));
    return S_OK;
}

HRESULT Heron::get_ChannelRange(std::int16_t* Index, std::int16_t* value) {
    if (!Index || !value) return E_POINTER;
    *value = state_.ChannelRange[0];
    return S_OK;
}

HRESULT Heron::put_ChannelRange(std::int16_t* Index, std::int16_t* RangeIndex) {
    if (!Index || !RangeIndex) return E_POINTER;
    // Taken while recording: the next record is coded with it.
    if (*RangeIndex >= 0 && *RangeIndex <= 3) state_.ChannelRange[0] = *RangeIndex;
    return S_OK;
}

HRESULT Heron::get_ChannelUnitScale(std::int16_t* Index, std::int32_t* value) {
    if (!Index || !value) return E_POINTER;
    *value = UnitScale(state_.ChannelRange[0]);
    return S_OK;
}

void Heron::SetRate(float sRate) {
    // A NaN rate leaves the current rate unchanged.
    if (const auto rate = FitHeadRate(sRate)) state_.Input.Rate = *rate;
}

void Heron::SetUpLine(SerialControl& control) {
    control.SetDTREnable(true);
    control.SetRTSEnable(true);
    control.SetInputMode(1);
    control.SetInBufferSize(1024);
    // Each head record is five bytes long.
    control.SetInputLen(5);
    control.SetNullDiscard(false);
    control.SetRThreshold(0);
    control.SetSThreshold(0);
}

void Heron::StartDevice() {
    SerialControl& control = *serial_.Serial.Control;
    // Example: rate 10 gives gate 10, and rate 0.5 gives gate 200.
    heron_.Gate = GateOfRate(state_.Input.Rate);
    StartHeadCounting(control, heron_.Gate);
    heron_.Reader.Begin(control, serial_.Serial.TickCount);
}

void Heron::ReadStep() {
    const SerialState& s = serial_.Serial;
    // In test mode the tick modulo ten gates is sent as the test record. With gate 10 this gives
    // 0..99. A value of -1 sends nothing.
    const std::int64_t test = s.Test ? s.TickCount() % (10 * std::int64_t(heron_.Gate)) : -1;
    heron_.Reader.Step(*s.Control, heron_.Serial.Frames, state_.ChannelRange[0], test);
}

std::int16_t Heron::ReadChannel(std::int16_t) {
    SerialState& s = serial_.Serial;
    if (!s.Control) return 0;
    SerialControl& control = *s.Control;
    // The stored line settings are applied before the port is opened for this one reading.
    control.SetSettings(s.Settings);
    control.SetHandshaking(s.Handshaking);
    control.SetInputLen(5);
    if (!OpenComPort(control, s.Port)) return 0;
    std::int32_t testValue = -1;
    if (s.Test) {
        static std::mt19937 random{std::random_device{}()};
        // The test count is drawn between 0 and 10000.
        testValue = std::int32_t(std::lround(10000 * std::uniform_real_distribution<double>(0, 1)(random)));
    }
    const std::int16_t reading = ReadHeadOnce(control, state_.ChannelRange[0], testValue);
    // The port is closed after each single reading.
    control.SetPortOpen(false);
    return reading;
}

QString Heron::DialogCaption() const { return "COM Port Settings for " + state_.ADCName; }

QUILL_DRIVER_SERVER(HeronIdentity, Heron)
