/*
 * Implements the IADC members on top of a BoardState that is shared, so channel tables, rate, Busy
 * and LastError set through one object are seen by every object of the driver. Each member returns
 * E_POINTER for a null argument. An out-of-range channel index gives 0, false or an empty text
 * with S_OK, never an error. StartRecord enters the StartAcquisition hook only when the board is
 * idle and detected. StopRecord clears Busy before the StopAcquisition hook. Terminate ties the
 * stop and the closing of the device to the release of the last object.
 */
#include "BoardDriver.h"

#include <QCoreApplication>

#include <cmath>
#include <cstring>

namespace {

// Returned by put_Channels when the array is not a one-dimensional VT_BOOL array.
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005u);

}  // namespace

// Every object built on the same BoardState hands state.Objects to the base.
BoardDriver::BoardDriver(const DriverIdentity& identity, BoardState& state)
    : DriverComponent(identity, state.Objects), state_(state) {}

QString BoardDriver::VersionText() const {
    // For example, Major 2, Minor 0 and Revision 9 give "2.0.9".
    return QStringLiteral("%1.%2.%3").arg(identity_.Major).arg(identity_.Minor).arg(identity_.Revision);
}

void BoardDriver::Initialize() {
    // The name is stored first because get_ADCName reads it back. The driver key and the device
    // step come before the settings are loaded.
    state_.ADCName = DisplayName(identity_);
    BSTR name = nullptr;
    get_ADCName(&name);
    state_.DriverKey = RegisterDriverKey(state_.Settings, QString::fromUtf8(identity_.Group), QStringFromBstr(name));
    SysFreeString(name);
    CreateDevice();
    LoadDeviceSettings();
}

void BoardDriver::Terminate() {
    // The engine ends (and is joined) before the device's buffers go. A
    // stop that ended the recording has done that: the device's stop (and
    // the settling time of some boards) runs once.
    const bool busy = state_.Busy();
    if (busy) Stop();
    // If Stop cleared Busy, it has already run StopAcquisition, so the second call is skipped. If
    // Busy is still set afterwards, the call runs here. When nothing was recording, it runs once.
    if (!busy || state_.Busy()) StopAcquisition();
    // The objects left share the recording that ended: they learn why.
    if (busy && !LastObject())
        state_.LastError = state_.ADCName + QStringLiteral(" was released by another user: recording stopped!");
    // Only the last live object closes the device.
    if (LastObject()) CloseDevice();
}

// ---- IADC

HRESULT BoardDriver::get_ADCName(BSTR* value) {
    if (!value) return E_POINTER;
    *value = BstrFromQString(state_.ADCName);
    return S_OK;
}

HRESULT BoardDriver::Test(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    // Detected and BasePort read as "not found" while OpenDevice probes, and they stay so when it
    // returns 0.
    state_.Detected = false;
    state_.BasePort = 0;
    state_.BasePort = OpenDevice();
    state_.Detected = state_.BasePort != 0;
    *value = ToVariantBool(state_.Detected);
    return S_OK;
}

void BoardDriver::EndRecordingForProbe() {
    // LastError changes only when a recording actually ends.
    if (!state_.Busy()) return;
    Stop();
    state_.LastError = state_.ADCName + QStringLiteral(" was tested again: recording stopped!");
}

HRESULT BoardDriver::get_Detected(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = ToVariantBool(state_.Detected);
    return S_OK;
}

HRESULT BoardDriver::get_BasePort(std::int16_t* value) {
    if (!value) return E_POINTER;
    *value = state_.BasePort;
    return S_OK;
}

HRESULT BoardDriver::get_Bits(std::uint8_t* value) {
    if (!value) return E_POINTER;
    *value = state_.Bits;
    return S_OK;
}

HRESULT BoardDriver::get_Ranges(SAFEARRAY** value) {
    if (!value) return E_POINTER;
    // The vector's length follows Ranges, so no ranges give an empty array; each BSTR belongs to
    // the array.
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, ULONG(state_.Ranges.size()));
    if (!array) return E_OUTOFMEMORY;
    auto* items = static_cast<BSTR*>(array->pvData);
    for (qsizetype i = 0; i < state_.Ranges.size(); ++i) items[i] = BstrFromQString(state_.Ranges[i]);
    *value = array;
    return S_OK;
}

HRESULT BoardDriver::get_ChannelsCount(std::int16_t* value) {
    if (!value) return E_POINTER;
    *value = state_.ChannelsCount;
    return S_OK;
}

HRESULT BoardDriver::get_ChannelName(std::int16_t* Index, BSTR* value) {
    if (!Index || !value) return E_POINTER;
    *value = BstrFromQString(state_.ValidIndex(*Index) ? state_.ChannelTitles.value(*Index) : QString());
    return S_OK;
}

HRESULT BoardDriver::get_ChannelRange(std::int16_t* Index, std::int16_t* value) {
    if (!Index || !value) return E_POINTER;
    *value = state_.ValidIndex(*Index) ? state_.ChannelRange[std::size_t(*Index)] : 0;
    return S_OK;
}

HRESULT BoardDriver::put_ChannelRange(std::int16_t* Index, std::int16_t* RangeIndex) {
    if (!Index || !RangeIndex) return E_POINTER;
    // Out-of-table indices are ignored, not clamped.
    if (state_.ValidIndex(*Index) && *RangeIndex >= 0 && *RangeIndex < state_.Ranges.size())
        state_.ChannelRange[std::size_t(*Index)] = *RangeIndex;
    return S_OK;
}

HRESULT BoardDriver::get_ChannelUnitScale(std::int16_t* Index, std::int32_t* value) {
    if (!Index || !value) return E_POINTER;
    *value = state_.ValidIndex(*Index) ? UnitScale(state_.ChannelRange[std::size_t(*Index)]) : 0;
    return S_OK;
}

HRESULT BoardDriver::put_ChannelEnabled(std::int16_t* Index, VARIANT_BOOL* Enabled) {
    if (!Index || !Enabled) return E_POINTER;
    if (state_.ValidIndex(*Index)) state_.ChannelEnabled[std::size_t(*Index)] = *Enabled != VARIANT_FALSE;
    return S_OK;
}

HRESULT BoardDriver::get_ChannelEnabled(std::int16_t* Index, VARIANT_BOOL* value) {
    if (!Index || !value) return E_POINTER;
    *value = ToVariantBool(state_.ValidIndex(*Index) && state_.ChannelEnabled[std::size_t(*Index)]);
    return S_OK;
}

HRESULT BoardDriver::get_Channels(SAFEARRAY** value) {
    if (!value) return E_POINTER;
    // The count is clamped at 0, so a negative ChannelsCount gives an empty array rather than a
    // huge ULONG length.
    SAFEARRAY* array = SafeArrayCreateVector(VT_BOOL, 0, ULONG(std::max<std::int16_t>(state_.ChannelsCount, 0)));
    if (!array) return E_OUTOFMEMORY;
    auto* flags = static_cast<VARIANT_BOOL*>(array->pvData);
    for (std::int16_t i = 0; i < state_.ChannelsCount; ++i) flags[i] = ToVariantBool(state_.ChannelEnabled[std::size_t(i)]);
    *value = array;
    return S_OK;
}

HRESULT BoardDriver::put_Channels(SAFEARRAY** Enabled) {
    if (!Enabled) return E_POINTER;
    SAFEARRAY* array = *Enabled;
    VARTYPE type = 0;
    std::int32_t lower = 0, upper = 0;
    if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &type)) || type != VT_BOOL ||
        FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)))
        return DISP_E_TYPEMISMATCH;
    // Entries count from 0 whatever the array's lower bound.
    const auto* flags = static_cast<const VARIANT_BOOL*>(array->pvData);
    // The length is computed in 64 bits so that upper minus lower cannot overflow. For bounds
    // 1..3, last is 2 and flags[0..2] set channels 0..2; with 8 channels, channels 3..7 are then
    // cleared. An empty array has last -1 and clears every channel.
    const std::int64_t last = std::int64_t(upper) - lower;
    for (std::int64_t i = 0; i <= last; ++i) {
        // Entries past the channel table are ignored; returning here skips the clearing loop,
        // which has nothing left to clear.
        if (i > state_.ChannelsCount - 1) return S_OK;
        state_.ChannelEnabled[std::size_t(i)] = flags[i] != VARIANT_FALSE;
    }
    for (std::int64_t i = std::max<std::int64_t>(last + 1, 0); i < state_.ChannelsCount; ++i)
        state_.ChannelEnabled[std::size_t(i)] = false;
    return S_OK;
}

HRESULT BoardDriver::get_RateMax(float* value) {
    if (!value) return E_POINTER;
    *value = state_.Input.RateMax;
    return S_OK;
}

HRESULT BoardDriver::put_Rate(float* sRate) {
    if (!sRate) return E_POINTER;
    // Not a number is no rate: the one in force stays.
    if (!state_.Busy() && !std::isnan(*sRate)) SetRate(*sRate);
    return S_OK;
}

HRESULT BoardDriver::get_Rate(float* value) {
    if (!value) return E_POINTER;
    *value = state_.Input.Rate;
    return S_OK;
}

HRESULT BoardDriver::get_Busy(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = ToVariantBool(state_.Busy());
    return S_OK;
}

HRESULT BoardDriver::StartRecord(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = ToVariantBool(!state_.Busy() && state_.Detected && StartAcquisition());
    return S_OK;
}

HRESULT BoardDriver::StopRecord() {
    // Busy is cleared before the hook, which relies on it being cleared already. Pending Qt events
    // are processed before returning.
    state_.Input.Busy.store(false, std::memory_order_release);
    StopAcquisition();
    QCoreApplication::processEvents();
    return S_OK;
}

HRESULT BoardDriver::get_InputData(SAFEARRAY** value) {
    if (!value) return E_POINTER;
    SAFEARRAY* array = TakeInputData(state_.Input);
    // A null array from TakeInputData is reported as out of memory.
    if (!array) return E_OUTOFMEMORY;
    *value = array;
    return S_OK;
}

HRESULT BoardDriver::get_InputCount(std::int32_t* value) {
    if (!value) return E_POINTER;
    *value = CountWaitingFrames(state_.Input);
    return S_OK;
}

HRESULT BoardDriver::get_InputSize(std::int32_t* value) {
    if (!value) return E_POINTER;
    *value = state_.Input.InputSize;
    return S_OK;
}

HRESULT BoardDriver::put_InputSize(std::int32_t* NewSize) {
    if (!NewSize) return E_POINTER;
    // A negative size is refused; the upper bound is checked at the next start.
    if (*NewSize < 0) return E_INVALIDARG;
    // A size of 0 is accepted here; CreateRing refuses it at the next start.
    state_.Input.InputSize = *NewSize;
    return S_OK;
}

HRESULT BoardDriver::GetChannel(std::int16_t* Index, std::int16_t* value) {
    if (!Index || !value) return E_POINTER;
    *value = state_.Detected && !state_.Busy() && state_.ValidIndex(*Index) ? ReadChannel(*Index) : 0;
    return S_OK;
}

HRESULT BoardDriver::get_LastError(BSTR* value) {
    if (!value) return E_POINTER;
    *value = BstrFromQString(state_.LastError);
    return S_OK;
}

HRESULT BoardDriver::ShowSetting() {
    // The settings form is not shown during a recording.
    if (!state_.Busy()) ShowSettingsDialog();
    return S_OK;
}
