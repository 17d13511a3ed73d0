/*
 * Gives each interface member of the skeleton its COM form: it checks the pointers (E_POINTER),
 * forwards to a virtual member and wraps the result as a BSTR, VARIANT_BOOL or SAFEARRAY. The
 * record list, rate and buffer sizes live in the shared DriverState; the list and rate setters
 * return S_OK without change while Busy is set. A recording goes BeginRecord, then
 * StartAcquisition (start checks, ring size, ring allocation, engine start), and ends through
 * EndRecord and StopAcquisition, which applies sizes set meanwhile. Initialize and Terminate
 * bracket an object's life and load and save the stored rate.
 */
#include "ADCDriver.h"

#include "Formats.h"
#include "mUtils.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

// Why a driver refused what a caller asked of it, for the people who run the programs.
Q_LOGGING_CATEGORY(lcDriver, "drivers.core")

namespace {

constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005u);

// Nearest integer, halves to even, kept inside the target type.
template <class T>
T RoundHalfEven(double x) {
    // NaN has no integer; it becomes 0.
    if (std::isnan(x)) return 0;
    // nearbyint follows the current rounding mode; in the default mode halves go to the even
    // neighbour: 2.5 gives 2, 3.5 gives 4.
    const double r = std::nearbyint(x);
    // Out-of-range values stick at the type's ends: 1e10 as int32 gives 2147483647, and -1e10
    // gives -2147483648.
    if (r <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (r >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return T(r);
}

// A null array counts as a failed allocation; *value is then left as it was.
HRESULT ReturnArray(SAFEARRAY* array, SAFEARRAY** value) {
    if (!array) return E_OUTOFMEMORY;
    *value = array;
    return S_OK;
}

SAFEARRAY* Int16Array(const std::vector<std::int16_t>& items) {
    // Lower bound 0, one element per item; an empty vector gives an empty array, and the copy is
    // skipped.
    SAFEARRAY* array = SafeArrayCreateVector(VT_I2, 0, ULONG(items.size()));
    if (array && !items.empty()) std::memcpy(array->pvData, items.data(), items.size() * sizeof(std::int16_t));
    return array;
}

// A 1-D array of the given element type; false for anything else.
bool VectorOf(SAFEARRAY* array, VARTYPE vt, std::int32_t* lower, std::int32_t* upper) {
    // Each check runs only if the one before it passed, so the bounds are read only from a
    // one-dimensional array of the right type.
    VARTYPE type = 0;
    return array && SafeArrayGetDim(array) == 1 && SUCCEEDED(SafeArrayGetVartype(array, &type)) && type == vt &&
           SUCCEEDED(SafeArrayGetLBound(array, 1, lower)) && SUCCEEDED(SafeArrayGetUBound(array, 1, upper));
}

}  // namespace

ADCDriver::ADCDriver(const DriverIdentity& identity, DriverState& state)
    : DriverComponent(identity, state.Objects), state_(state), device_(state.Device), input_(state.Input) {}

void ADCDriver::Initialize() {
    // The name comes first: the registry key below is built from it.
    device_.ADCName = DisplayName(identity_);
    state_.DriverKey = RegisterDriverKey(state_.Settings, QString::fromUtf8(identity_.Group), device_.ADCName);
    // The channel table sets RateMax, which LoadDeviceSettings checks against, so it runs before
    // the settings are loaded.
    InitChannelTable();
    OpenDevice();
    LoadDeviceSettings();
}

void ADCDriver::Terminate() {
    // Read before EndRecord stops the engine, so it still says whether a recording was running.
    const bool busy = input_.Busy.load(std::memory_order_acquire);
    EndRecord();
    // The objects left share the recording that ended: they learn why.
    if (busy && !LastObject())
        device_.LastError = device_.ADCName + QStringLiteral(" was released by another user: recording stopped!");
    // The device is closed before the rate is saved; a rate outside 0 < x <= RateMax is not
    // written.
    CloseDevice();
    SaveDeviceSettings();
}

// ---- Members shared by both interfaces

HRESULT ADCDriver::get_ADCName(BSTR* value) {
    if (!value) return E_POINTER;
    *value = BstrFromQString(device_.ADCName);
    return S_OK;
}

HRESULT ADCDriver::Test(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = ToVariantBool(TestDevice());
    return S_OK;
}

HRESULT ADCDriver::get_Detected(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = ToVariantBool(device_.Detected);
    return S_OK;
}

HRESULT ADCDriver::get_BasePort(std::int16_t* value) {
    if (!value) return E_POINTER;
    *value = device_.BasePort;
    return S_OK;
}

HRESULT ADCDriver::get_Bits(std::uint8_t* value) {
    if (!value) return E_POINTER;
    *value = device_.Bits;
    return S_OK;
}

HRESULT ADCDriver::get_Resolution(std::uint8_t* value) { return get_Bits(value); }

HRESULT ADCDriver::get_Ranges(SAFEARRAY** value) {
    if (!value) return E_POINTER;
    // One BSTR per range name, in the order of device_.Ranges.
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, ULONG(device_.Ranges.size()));
    if (!array) return E_OUTOFMEMORY;
    auto* items = static_cast<BSTR*>(array->pvData);
    for (qsizetype i = 0; i < device_.Ranges.size(); ++i) items[i] = BstrFromQString(device_.Ranges[i]);
    *value = array;
    return S_OK;
}

HRESULT ADCDriver::get_ChannelsCount(std::int16_t* value) {
    if (!value) return E_POINTER;
    *value = device_.ChannelsCount;
    return S_OK;
}

HRESULT ADCDriver::get_ChannelName(std::int16_t* Index, BSTR* value) {
    if (!Index || !value) return E_POINTER;
    *value = BstrFromQString(GetChannelName(*Index));
    return S_OK;
}

HRESULT ADCDriver::get_ChannelRange(std::int16_t* Index, std::int16_t* value) {
    if (!Index || !value) return E_POINTER;
    *value = GetChannelRange(*Index);
    return S_OK;
}

HRESULT ADCDriver::put_ChannelRange(std::int16_t* Index, std::int16_t* RangeIndex) {
    if (!Index || !RangeIndex) return E_POINTER;
    SetChannelRange(*Index, *RangeIndex);
    return S_OK;
}

HRESULT ADCDriver::get_ChannelUnitScale(std::int16_t* Index, std::int32_t* value) {
    // The float scale rounded half to even: 0.5 gives 0, 1.5 gives 2.
    if (!Index || !value) return E_POINTER;
    *value = RoundHalfEven<std::int32_t>(GetUnitScale(*Index));
    return S_OK;
}

HRESULT ADCDriver::get_ChannelUnitScale(std::int16_t* Index, float* value) {
    if (!Index || !value) return E_POINTER;
    *value = GetUnitScale(*Index);
    return S_OK;
}

HRESULT ADCDriver::get_ChannelUnitOffset(std::int16_t* Index, float* value) {
    if (!Index || !value) return E_POINTER;
    *value = GetChannelUnitOffset(*Index);
    return S_OK;
}

HRESULT ADCDriver::get_ChannelUnitName(std::int16_t* Index, BSTR* value) {
    if (!Index || !value) return E_POINTER;
    *value = BstrFromQString(GetChannelUnitName(*Index));
    return S_OK;
}

// ---- Record list

void ADCDriver::AfterListChange() {
    if (RecomputesSizes()) ComputeBufferSizes(input_, false);
}

HRESULT ADCDriver::put_ChannelEnabled(std::int16_t* Index, VARIANT_BOOL* Enabled) {
    if (!Index || !Enabled) return E_POINTER;
    if (input_.Busy.load(std::memory_order_acquire)) return S_OK;
    if (ValidIndex(*Index)) {
        // The list is rebuilt from one flag per channel, so it comes out ascending, without
        // duplicates and without out-of-range entries. With ChannelsCount 4, list {3, 1, 3} and
        // Index 0 enabled, it becomes {0, 1, 3}.
        std::vector<bool> flags(std::size_t(device_.ChannelsCount), false);
        for (std::int16_t channel : input_.ChannelList)
            if (channel >= 0 && channel < device_.ChannelsCount) flags[std::size_t(channel)] = true;
        flags[std::size_t(*Index)] = *Enabled != VARIANT_FALSE;
        input_.ChannelList.clear();
        for (std::int16_t i = 0; i < device_.ChannelsCount; ++i)
            if (flags[std::size_t(i)]) input_.ChannelList.push_back(i);
        input_.ListCount = std::int16_t(input_.ChannelList.size());
    }
    // Also runs for an invalid Index, which leaves the list as it was.
    AfterListChange();
    return S_OK;
}

HRESULT ADCDriver::get_ChannelEnabled(std::int16_t* Index, VARIANT_BOOL* value) {
    if (!Index || !value) return E_POINTER;
    bool listed = false;
    // An invalid index is reported as not enabled, whatever the list holds.
    if (ValidIndex(*Index))
        for (std::int16_t channel : input_.ChannelList) listed = listed || channel == *Index;
    *value = ToVariantBool(listed);
    return S_OK;
}

HRESULT ADCDriver::get_Channels(SAFEARRAY** value) {
    if (!value) return E_POINTER;
    // A negative channel count gives an empty array; only listed channels that are valid are set
    // to true.
    SAFEARRAY* array = SafeArrayCreateVector(VT_BOOL, 0, ULONG(std::max<std::int16_t>(device_.ChannelsCount, 0)));
    if (!array) return E_OUTOFMEMORY;
    auto* flags = static_cast<VARIANT_BOOL*>(array->pvData);
    for (std::int16_t channel : input_.ChannelList)
        if (ValidIndex(channel)) flags[channel] = VARIANT_TRUE;
    *value = array;
    return S_OK;
}

HRESULT ADCDriver::put_Channels(SAFEARRAY** Enabled) {
    if (!Enabled) return E_POINTER;
    std::int32_t lower = 0, upper = 0;
    // The flags are read from index 0 on; an array that starts above 0, even
    // an empty one, has no flag 0.
    if (!VectorOf(*Enabled, VT_BOOL, &lower, &upper) || lower > 0) return DISP_E_TYPEMISMATCH;
    if (input_.Busy.load(std::memory_order_acquire)) return S_OK;
    const auto* flags = static_cast<const VARIANT_BOOL*>((*Enabled)->pvData);
    input_.ChannelList.clear();
    // The element at bound i becomes flag i; elements below bound 0 and flags past ChannelsCount
    // are ignored. With bounds -1..2, channel 0 reads flags[1].
    for (std::int32_t i = 0; i <= upper && i < device_.ChannelsCount; ++i)
        if (flags[i - lower] != VARIANT_FALSE) input_.ChannelList.push_back(std::int16_t(i));
    input_.ListCount = std::int16_t(input_.ChannelList.size());
    AfterListChange();
    return S_OK;
}

HRESULT ADCDriver::get_InputChannels(SAFEARRAY** value) {
    if (!value) return E_POINTER;
    return ReturnArray(Int16Array(input_.ChannelList), value);
}

HRESULT ADCDriver::put_InputChannels(SAFEARRAY** ChTable) {
    if (!ChTable) return E_POINTER;
    std::int32_t lower = 0, upper = 0;
    // Any lower bound is accepted here; the elements are copied in order.
    if (!VectorOf(*ChTable, VT_I2, &lower, &upper)) return DISP_E_TYPEMISMATCH;
    // An empty array has upper = lower - 1, so count is 0, and the max below keeps the copy empty.
    const std::int64_t count = std::int64_t(upper) - lower + 1;
    if (count > std::numeric_limits<std::int16_t>::max()) return E_INVALIDARG;
    if (input_.Busy.load(std::memory_order_acquire)) return S_OK;
    const auto* items = static_cast<const std::int16_t*>((*ChTable)->pvData);
    // Copied as given: duplicates and out-of-range channels stay in the list.
    input_.ChannelList.assign(items, items + std::max<std::int64_t>(count, 0));
    input_.ListCount = std::int16_t(input_.ChannelList.size());
    AfterListChange();
    return S_OK;
}

HRESULT ADCDriver::get_InputCountChannels(std::int16_t* value) {
    if (!value) return E_POINTER;
    *value = input_.ListCount;
    // Running this here means reading the count can also recompute the buffer sizes when
    // RecomputesSizes allows it.
    AfterListChange();
    return S_OK;
}

// ---- Rate, state, recording

HRESULT ADCDriver::get_RateMax(float* value) {
    if (!value) return E_POINTER;
    *value = input_.RateMax;
    return S_OK;
}

HRESULT ADCDriver::put_Rate(float* sRate) {
    if (!sRate) return E_POINTER;
    SetRate(*sRate);
    return S_OK;
}

HRESULT ADCDriver::get_Rate(float* value) {
    if (!value) return E_POINTER;
    *value = GetRate();
    return S_OK;
}

HRESULT ADCDriver::get_Busy(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = ToVariantBool(input_.Busy.load(std::memory_order_acquire));
    return S_OK;
}

HRESULT ADCDriver::StartRecord(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = ToVariantBool(BeginRecord());
    return S_OK;
}

HRESULT ADCDriver::StopRecord() {
    EndRecord();
    return S_OK;
}

HRESULT ADCDriver::get_InputData(SAFEARRAY** value) {
    if (!value) return E_POINTER;
    return ReturnArray(TakeInputData(input_), value);
}

HRESULT ADCDriver::GetData(std::int16_t* Data, std::int32_t* DataSize, std::int32_t* InputCountData,
                           std::int32_t* value) {
    if (!Data || !DataSize || !InputCountData || !value) return E_POINTER;
    // Local copies: the caller's counts change only when CopyDataOut succeeds.
    std::int32_t size = *DataSize, waiting = *InputCountData, copied = 0;
    if (!CopyDataOut(input_, Data, size, waiting, &copied)) return E_FAIL;
    *DataSize = size;
    *InputCountData = waiting;
    *value = copied;
    return S_OK;
}

HRESULT ADCDriver::get_InputCount(std::int32_t* value) { return get_InputCountKadrs(value); }

// The counts are taken when asked: a count left by one side while the other
// moved on could stay wrong for good once the producer waits on a full ring.
HRESULT ADCDriver::get_InputCountKadrs(std::int32_t* value) {
    if (!value) return E_POINTER;
    *value = CountWaitingFrames(input_);
    return S_OK;
}

HRESULT ADCDriver::get_InputCountData(std::int32_t* value) {
    if (!value) return E_POINTER;
    *value = std::int32_t(std::int64_t(input_.ListCount) * CountWaitingFrames(input_));
    return S_OK;
}

HRESULT ADCDriver::get_InputSize(std::int32_t* value) {
    if (!value) return E_POINTER;
    *value = input_.ListCount > 0 ? RoundHalfEven<std::int32_t>(double(input_.InputSize) / input_.ListCount)
                                  : input_.InputSize;
    return S_OK;
}

// A negative size is refused and the stored one kept; a size too large for
// the ring is kept and refused by the next start, which says why.
HRESULT ADCDriver::put_InputSize(std::int32_t* NewSize) {
    if (!NewSize) return E_POINTER;
    // The size is stored as given, without recomputing the buffer sizes; put_InputSizeData below
    // also recomputes them.
    if (*NewSize < 0) return E_INVALIDARG;
    input_.InputSize = *NewSize;
    return S_OK;
}

HRESULT ADCDriver::put_InputSizeData(std::int32_t* NewSize) {
    if (!NewSize) return E_POINTER;
    if (*NewSize < 0) return E_INVALIDARG;
    input_.InputSize = *NewSize;
    if (RecomputesSizes()) ComputeBufferSizes(input_, false);
    return S_OK;
}

HRESULT ADCDriver::get_InputSizeData(std::int32_t* value) {
    if (!value) return E_POINTER;
    *value = input_.InputSizeData;
    return S_OK;
}

HRESULT ADCDriver::get_InputSizeKadrs(std::int32_t* value) {
    if (!value) return E_POINTER;
    *value = input_.InputSizeKadrs;
    return S_OK;
}

HRESULT ADCDriver::GetChannel(std::int16_t* Index, std::int16_t* value) {
    if (!Index || !value) return E_POINTER;
    *value = ReadChannel(*Index);
    return S_OK;
}

HRESULT ADCDriver::GetKadr(SAFEARRAY** value) {
    if (!value) return E_POINTER;
    return ReturnArray(Int16Array(ReadFrame()), value);
}

HRESULT ADCDriver::get_LastError(BSTR* value) {
    if (!value) return E_POINTER;
    *value = BstrFromQString(device_.LastError);
    return S_OK;
}

HRESULT ADCDriver::ShowSetting() {
    ShowSetup();
    return S_OK;
}

HRESULT ADCDriver::ShowSetting(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = ToVariantBool(ShowSetup());
    return S_OK;
}

// ---- Skeleton members

void ADCDriver::LoadDeviceSettings() {
    qint32 bits = 0;
    // A missing value leaves the current rate.
    if (!state_.Settings.GetDWORDValue(HKEY_CURRENT_USER, state_.DriverKey, "Rate", bits)) return;
    float rate;
    // The DWORD holds the float's bit pattern, so it is copied bit for bit and not converted.
    std::memcpy(&rate, &bits, sizeof rate);
    // NaN, zero, negative values and values above RateMax all fail this test and are ignored.
    if (rate > 0 && rate <= input_.RateMax) input_.Rate = rate;
}

void ADCDriver::SaveDeviceSettings() {
    const float rate = input_.Rate;
    // An invalid rate is not saved, so the stored value stays as it was.
    if (!(rate > 0 && rate <= input_.RateMax)) return;
    qint32 bits;
    std::memcpy(&bits, &rate, sizeof bits);
    state_.Settings.SetDWORDValue(HKEY_CURRENT_USER, state_.DriverKey, "Rate", bits);
}

bool ADCDriver::TestDevice() { return device_.Detected; }

QString ADCDriver::GetChannelName(std::int16_t Index) {
    return ValidIndex(Index) ? device_.ChannelNames.value(Index) : QString();
}

std::int16_t ADCDriver::GetChannelRange(std::int16_t Index) {
    if (!ValidIndex(Index) || std::size_t(Index) >= device_.ChannelRanges.size()) return 0;
    return device_.ChannelRanges[std::size_t(Index)];
}

void ADCDriver::SetChannelRange(std::int16_t Index, std::int16_t RangeIndex) {
    if (!ValidIndex(Index) || std::size_t(Index) >= device_.ChannelRanges.size()) return;
    // Clamps the index into [0, Ranges.size() - 1]: with 3 ranges, 7 gives 2 and -1 gives 0. With
    // no ranges, upper is -1 and the result is 0.
    const auto upper = std::int16_t(device_.Ranges.size() - 1);
    device_.ChannelRanges[std::size_t(Index)] = std::max<std::int16_t>(0, std::min(RangeIndex, upper));
}

float ADCDriver::GetUnitScale(std::int16_t Index) {
    if (!ValidIndex(Index)) return 0;
    const std::int16_t range = GetChannelRange(Index);
    // The scale belongs to the channel's range, not to the channel; a range with no scale gives 0.
    return std::size_t(range) < device_.UnitScales.size() ? device_.UnitScales[std::size_t(range)] : 0;
}

bool ADCDriver::BeginRecord() {
    if (input_.Busy.load(std::memory_order_acquire)) return false;
    return StartAcquisition();
}

void ADCDriver::EndRecord() { StopAcquisition(); }

float ADCDriver::GetRate() { return input_.Rate; }

void ADCDriver::SetRate(float sRate) {
    if (input_.Busy.load(std::memory_order_acquire)) return;
    // Capped only from above: zero or negative rates are kept and refused by CheckStart.
    input_.Rate = sRate > input_.RateMax ? input_.RateMax : sRate;
}

bool ADCDriver::ShowSetup() {
    if (input_.Busy.load(std::memory_order_acquire)) return false;
    return ShowSettingsDialog();
}

void ADCDriver::EndRecordingForProbe() {
    if (!input_.Busy.load(std::memory_order_acquire)) return;
    // Busy is cleared before the engine is stopped; LastError is set only after the stop.
    input_.Busy.store(false, std::memory_order_release);
    StopAcquisition();
    device_.LastError = device_.ADCName + QStringLiteral(" was tested again: recording stopped!");
}

bool ADCDriver::CheckStart() {
    QString error;
    // Checked in order and only the first failure is reported: rate 0 with no channels gives only
    // "No Sampling Rate selected!". A NaN rate fails the first check.
    if (!(input_.Rate > 0)) error = QStringLiteral("No Sampling Rate selected!");
    else if (input_.ListCount <= 0) error = QStringLiteral("No one channel selected!");
    else if (input_.Rate > input_.RateMax) error = QStringLiteral("Reduce Sampling Rate!");
    if (error.isEmpty()) return true;
    device_.LastError = error;
    input_.Busy.store(false, std::memory_order_release);
    return false;
}

bool ADCDriver::StartAcquisition() {
    if (!CheckStart()) return false;
    // A ring that is too large is logged and refused before any memory is taken.
    if (const QString tooLarge = RingSizeError(input_); !tooLarge.isEmpty()) {
        qCWarning(lcDriver) << device_.ADCName << "refused to start:" << tooLarge;
        device_.LastError = tooLarge;
        return false;
    }
    if (!AllocateRingBuffer(input_)) {
        device_.LastError = SystemErrorText(ENOMEM);
        return false;
    }
    QString error;
    // The engine calls AcquireFrame once for each frame number c, with the record list and the
    // slot to fill.
    const bool started = state_.Engine.Start(
        EngineForm(), input_.Rate,
        [this](std::int64_t c, const std::int16_t* list, std::int32_t count, std::int16_t* frame) {
            AcquireFrame(c, list, count, frame);
        },
        &error);
    if (!started) {
        // The text depends on the engine form: the timer's fixed text, or the system's reason why
        // a thread could not be made.
        device_.LastError = EngineForm() == cAcquisitionEngine::Form::Timer ? TimerFailureText() : ThreadFailureText(error);
        return false;
    }
    return true;
}

void ADCDriver::StopAcquisition() {
    state_.Engine.Stop();
    // No frame is written any more: a size set during the recording applies now.
    if (input_.SizesDeferred && RecomputesSizes()) ComputeBufferSizes(input_, false);
}

void ADCDriver::AcquireFrame(std::int64_t, const std::int16_t*, std::int32_t count, std::int16_t* frame) {
    // The skeleton's frame: count zeros, one for each record-list entry.
    std::fill(frame, frame + count, std::int16_t(0));
}

QString ADCDriver::SetupCaption() const {
    // With name X and version 1.2.3 this gives "X Setup (v.1.2.3)".
    return QStringLiteral("%1 Setup (v.%2.%3.%4)")
        .arg(device_.ADCName)
        .arg(identity_.Major)
        .arg(identity_.Minor)
        .arg(identity_.Revision);
}
