/*
 * Adapts the text-line instrument to the serial driver base. Channel 0 is the measured value,
 * whose range follows the unit of the received lines, and channel 1 is the temperature at a fixed
 * scale. During a recording StartDevice prepares the line reader, and each ReadStep hands it the
 * current range and rate and copies back what the lines changed. Outside a recording GetChannel
 * answers with a synthetic reading from the serial tick count.
 */
#include "Egret.h"

#include "DriverServer.h"

#include <QLocale>

namespace {

// Returned by GetChannel when the synthetic reading does not fit in 16 bits.
constexpr HRESULT DISP_E_OVERFLOW = MakeHResult(0x8002000Au);

constexpr DriverIdentity EgretIdentity{
    "Egret",
    "_Egret",
    MakeGuid("{2100D31D-8892-4933-8490-669DC9D62563}"),
    MakeGuid("{2E75F3B4-A445-4B77-8E2E-8EBE90DD3DFC}"),
    "COMPortADC",
    MakeGuid("{902F62B2-7846-4F4C-975A-33ADD39F3DC9}"),
    1,
    0,
    "Text line instrument driver",
    "\\COMPortADC",
    1,
    0,
    0,
    false,
};

EgretState& State() {
    static EgretState state;
    return state;
}

// The user's decimal separator, asked once per recording.
QString GetDecimalSeparator() { return QLocale::system().decimalPoint(); }

}  // namespace

// The base and egret_ are given the same function-static EgretState, so both work on one record.
Egret::Egret() : SerialDriver(EgretIdentity, State()), egret_(State()) {}

void Egret::LoadDeviceSettings() {
    state_.Bits = 16;
    // Seven ranges, indexed like kEgretScales.
    state_.Ranges = {"V = мг/л", "V = PPM", "V = об %", "V = % нас", "mV = мм Hg", "V = кПа", "V = °C"};
    state_.SetChannelsCount(2);
    state_.ChannelTitles = {"O2 [мг/л]", "T [°C]"};
    state_.ChannelRange = {0, 6};
    state_.Input.Rate = 1;
    state_.Input.RateMax = 10;
    state_.Input.InputSize = 65536;
}

std::int32_t Egret::UnitScale(std::int16_t RangeIndex) const {
    // An index outside 0..6 gives a scale of 0.
    return RangeIndex >= 0 && RangeIndex < kEgretRanges ? kEgretScales[RangeIndex] : 0;
}

HRESULT Egret::get_ChannelName(std::int16_t* Index, BSTR* value) {
    if (!Index || !value) return E_POINTER;
    QString name;
    // Channel 0's name carries the text of its current range; an index outside the range list adds
    // empty text, and channels other than 0 and 1 get an empty name.
    if (*Index == 0) name = "O2 [" + state_.Ranges.value(state_.ChannelRange[0]) + "]";
    else if (*Index == 1) name = state_.ChannelTitles.value(1);
    *value = BstrFromQString(name);
    return S_OK;
}

HRESULT Egret::get_ChannelRange(std::int16_t* Index, std::int16_t* value) {
    if (!Index || !value) return E_POINTER;
    if (*Index == 0) {
        // A received line can set range 4 or 5, which this getter resets to 0 before reporting it.
        if (state_.ChannelRange[0] > 3) state_.ChannelRange[0] = 0;
        *value = state_.ChannelRange[0];
    } else {
        *value = *Index == 1 ? 4 : 0;
    }
    return S_OK;
}

HRESULT Egret::put_ChannelRange(std::int16_t* Index, std::int16_t* RangeIndex) {
    if (!Index || !RangeIndex) return E_POINTER;
    // Once a line has come, its unit decides the value's range.
    if (*Index == 0 && *RangeIndex >= 0 && *RangeIndex <= 3 && !egret_.Device.LineReceived)
        state_.ChannelRange[0] = *RangeIndex;
    else if (*Index == 1)
        state_.ChannelRange[1] = 4;
    return S_OK;
}

HRESULT Egret::get_ChannelUnitScale(std::int16_t* Index, std::int32_t* value) {
    if (!Index || !value) return E_POINTER;
    *value = *Index == 0 ? UnitScale(state_.ChannelRange[0]) : *Index == 1 ? kTemperatureScale : 0;
    return S_OK;
}

HRESULT Egret::GetChannel(std::int16_t* Index, std::int16_t* value) {
    if (!Index || !value) return E_POINTER;
    *value = 0;
    // Zero with S_OK while recording, when no device was detected, or for a channel other than 0
    // and 1.
    if (state_.Busy() || !state_.Detected || *Index < 0 || *Index > 1) return S_OK;
    const auto reading =
        SyntheticReading(*Index, state_.ChannelRange[std::size_t(*Index)], state_.ChannelRange[0], serial_.Serial.TickCount());
    if (!reading) return DISP_E_OVERFLOW;
    *value = *reading;
    return S_OK;
}

std::int16_t Egret::ReadChannel(std::int16_t) { return 0; }  // GetChannel answers itself

void Egret::SetUpLine(SerialControl& control) {
    control.SetDTREnable(false);
    control.SetRTSEnable(false);
    control.SetInputMode(1);
    control.SetInBufferSize(1024);
}

// Clearing LineReceived lets put_ChannelRange accept the user's range again.
void Egret::ResetDevice() { egret_.Device.LineReceived = false; }

void Egret::StartDevice() { egret_.Reader.Begin(DecimalLocale(GetDecimalSeparator()), serial_.Serial.TickCount); }

void Egret::ReadStep() {
    EgretDevice& device = egret_.Device;
    // The reader works on a copy of the range and rate, and the values a line sets are written
    // back afterwards.
    device.Range0 = state_.ChannelRange[0];
    device.Rate = state_.Input.Rate;
    egret_.Reader.Step(*serial_.Serial.Control, serial_.Serial.Frames, device);
    state_.ChannelRange[0] = device.Range0;
    state_.Input.Rate = device.Rate;
}

QUILL_DRIVER_SERVER(EgretIdentity, Egret)
