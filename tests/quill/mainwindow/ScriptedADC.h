// A driver for the recording tests: IADC whose channel list, scales, rate and
// polled frames the test sets, and which records what the program asked of it.
// Owned by the test.
#pragma once

#include "../../support/StubADC.h"

#include <QString>

#include <algorithm>
#include <deque>
#include <vector>

// A StubADC whose every answer comes from the public fields below. Tests set the fields before the
// program reads them and check the counters afterwards. Each override returns S_OK, so a failure
// is signalled through values such as StartResult or BusyValue.
class ScriptedADC final : public StubADC {
public:
    QString Name = QStringLiteral("Scripted");
    QString Error = QStringLiteral("Device refused");
    std::uint8_t BitsValue = 12;
    // ChannelNames, ChannelRanges, UnitScales and Enabled are parallel, one entry per channel.
    // Valid bounds-checks only against ChannelNames, so a test that resizes one must resize all
    // four.
    std::vector<QString> ChannelNames;
    std::vector<std::int16_t> ChannelRanges;
    std::vector<std::int32_t> UnitScales;  // per channel, for every range
    std::vector<bool> Enabled;
    // get_Ranges returns this many entries, and put_ChannelRange clamps to 0..RangeCount-1; with
    // 4, a request for range 7 stores 3 and -2 stores 0.
    int RangeCount = 4;
    // put_Rate caps writes here: with 100000, a request of 250000 is stored as 100000.
    float RateMaxValue = 100000;
    float RateValue = 100;
    bool RateFixed = false;  // Rate writes are ignored (a rate read back as set)
    bool BusyValue = false;
    // StartRecord returns this and copies it into BusyValue, so a refused start also leaves the
    // driver not busy.
    bool StartResult = true;
    int Starts = 0;
    int Stops = 0;
    int InputCalls = 0;
    int SettingsShown = 0;  // the driver's own settings dialog
    // Each poll hands over the next array; an empty queue gives no frames.
    std::deque<SAFEARRAY*> Polls;
    // Arrays handed over after StopRecord (the driver's last frames).
    std::deque<SAFEARRAY*> AfterStop;

    // Only counts calls; no dialog is shown.
    HRESULT ShowSetting() override {
        ++SettingsShown;
        return S_OK;
    }

    // Channel i gets name "In<i+1>", range 0, unit scale 100*(i+1) and is disabled; with 4
    // channels the names run In1..In4 and the scales 100, 200, 300, 400.
    explicit ScriptedADC(int channels = 4) {
        for (int i = 0; i < channels; ++i) {
            ChannelNames.push_back(QStringLiteral("In%1").arg(i + 1));
            ChannelRanges.push_back(0);
            UnitScales.push_back(100 * (i + 1));
            Enabled.push_back(false);
        }
    }
    // Only arrays still queued are destroyed here; each array handed out by get_InputData has
    // already left its queue.
    ~ScriptedADC() {
        for (SAFEARRAY* a : Polls) SafeArrayDestroy(a);
        for (SAFEARRAY* a : AfterStop) SafeArrayDestroy(a);
    }

    // An InputData array: rows = channels.size(), frames[k][r] = code of row r in frame k + 1.
    static SAFEARRAY* Frames(const std::vector<std::int16_t>& channels,
                             const std::vector<std::vector<std::int16_t>>& frames) {
        // The first dimension is the rows (one per channel) and the second is the frames plus one
        // leading column. Rows vary fastest in memory. Column 0 holds the channel numbers and
        // frame k sits in column k+1. Channels {0,2} with frames {{5,6},{7,8}} give the codes
        // 0,2,5,6,7,8.
        SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(channels.size()), 0},
                                    {static_cast<ULONG>(frames.size() + 1), 0}};
        SAFEARRAY* array = SafeArrayCreate(VT_I2, 2, bounds);
        auto* codes = static_cast<std::int16_t*>(array->pvData);
        const std::size_t rows = channels.size();
        for (std::size_t r = 0; r < rows; ++r) codes[r] = channels[r];
        for (std::size_t k = 0; k < frames.size(); ++k)
            for (std::size_t r = 0; r < rows; ++r) codes[(k + 1) * rows + r] = frames[k][r];
        return array;
    }
    // n frames of the given channels; row r of frame k (from 1) holds value(r, k).
    template <typename F>
    static SAFEARRAY* Generated(const std::vector<std::int16_t>& channels, int n, F value) {
        // Frames are numbered from 1 for value: two channels, n = 3 and value(r,k) = 10*r + k give
        // frame 1 = {1,11} and frame 3 = {3,13}.
        std::vector<std::vector<std::int16_t>> frames(n, std::vector<std::int16_t>(channels.size()));
        for (int k = 0; k < n; ++k)
            for (std::size_t r = 0; r < channels.size(); ++r)
                frames[k][r] = static_cast<std::int16_t>(value(static_cast<int>(r), k + 1));
        return Frames(channels, frames);
    }
    // The channels enabled, in ascending order (the record list).
    std::vector<std::int16_t> RecordList() const {
        std::vector<std::int16_t> list;
        for (std::size_t i = 0; i < Enabled.size(); ++i)
            if (Enabled[i]) list.push_back(static_cast<std::int16_t>(i));
        return list;
    }

    HRESULT get_ADCName(BSTR* value) override {
        *value = BstrFromQString(Name);
        return S_OK;
    }
    HRESULT Test(VARIANT_BOOL* value) override {
        *value = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT get_Detected(VARIANT_BOOL* value) override {
        *value = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT get_BasePort(std::int16_t* value) override {
        *value = -1;
        return S_OK;
    }
    HRESULT get_Bits(std::uint8_t* value) override {
        *value = BitsValue;
        return S_OK;
    }
    HRESULT get_Ranges(SAFEARRAY** value) override {
        *value = SafeArrayCreateVector(VT_BSTR, 0, RangeCount);
        return S_OK;
    }
    HRESULT get_ChannelsCount(std::int16_t* value) override {
        *value = static_cast<std::int16_t>(ChannelNames.size());
        return S_OK;
    }
    HRESULT get_ChannelName(std::int16_t* Index, BSTR* value) override {
        *value = BstrFromQString(Valid(*Index) ? ChannelNames[*Index] : QString());
        return S_OK;
    }
    HRESULT get_ChannelRange(std::int16_t* Index, std::int16_t* value) override {
        *value = Valid(*Index) ? ChannelRanges[*Index] : 0;
        return S_OK;
    }
    HRESULT put_ChannelRange(std::int16_t* Index, std::int16_t* RangeIndex) override {
        if (Valid(*Index))
            ChannelRanges[*Index] = static_cast<std::int16_t>(std::clamp<int>(*RangeIndex, 0, RangeCount - 1));
        return S_OK;
    }
    HRESULT get_ChannelUnitScale(std::int16_t* Index, std::int32_t* value) override {
        *value = Valid(*Index) ? UnitScales[*Index] : 0;
        return S_OK;
    }
    HRESULT put_ChannelEnabled(std::int16_t* Index, VARIANT_BOOL* value) override {
        // Any value other than VARIANT_FALSE counts as enabled.
        if (Valid(*Index)) Enabled[*Index] = *value != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_ChannelEnabled(std::int16_t* Index, VARIANT_BOOL* value) override {
        *value = ToVariantBool(Valid(*Index) && Enabled[*Index]);
        return S_OK;
    }
    HRESULT get_Channels(SAFEARRAY** value) override {
        SAFEARRAY* array = SafeArrayCreateVector(VT_BOOL, 0, static_cast<ULONG>(Enabled.size()));
        auto* flags = static_cast<VARIANT_BOOL*>(array->pvData);
        for (std::size_t i = 0; i < Enabled.size(); ++i) flags[i] = ToVariantBool(Enabled[i]);
        *value = array;
        return S_OK;
    }
    HRESULT put_Channels(SAFEARRAY** value) override {
        // Only as many channels as the array has elements (high - low + 1) can be enabled; the
        // rest are disabled. A two-element array on four channels always clears channels 2 and 3.
        std::int32_t low = 0, high = -1;
        SafeArrayGetLBound(*value, 1, &low);
        SafeArrayGetUBound(*value, 1, &high);
        const auto* flags = static_cast<const VARIANT_BOOL*>((*value)->pvData);
        for (std::size_t i = 0; i < Enabled.size(); ++i)
            Enabled[i] = static_cast<std::int32_t>(i) <= high - low && flags[i] != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_RateMax(float* value) override {
        *value = RateMaxValue;
        return S_OK;
    }
    HRESULT put_Rate(float* value) override {
        // With RateFixed the write is dropped, so a later get_Rate returns the earlier RateValue.
        if (!RateFixed) RateValue = std::min(*value, RateMaxValue);
        return S_OK;
    }
    HRESULT get_Rate(float* value) override {
        *value = RateValue;
        return S_OK;
    }
    HRESULT get_Busy(VARIANT_BOOL* value) override {
        *value = ToVariantBool(BusyValue);
        return S_OK;
    }
    HRESULT StartRecord(VARIANT_BOOL* value) override {
        ++Starts;
        BusyValue = StartResult;
        *value = ToVariantBool(StartResult);
        return S_OK;
    }
    HRESULT StopRecord() override {
        ++Stops;
        BusyValue = false;
        // The last frames go behind any arrays not yet polled, so they are read after those.
        for (SAFEARRAY* a : AfterStop) Polls.push_back(a);
        AfterStop.clear();
        return S_OK;
    }
    HRESULT get_InputData(SAFEARRAY** value) override {
        ++InputCalls;
        if (Polls.empty()) {
            // With nothing queued, the program gets a header-only array: one row per enabled
            // channel (at least one) and a single column, that is, no frames. Channels 1 and 3
            // enabled give a 2×1 array.
            SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(std::max<std::size_t>(RecordList().size(), 1)), 0}, {1, 0}};
            *value = SafeArrayCreate(VT_I2, 2, bounds);
            return S_OK;
        }
        *value = Polls.front();
        Polls.pop_front();
        return S_OK;
    }
    HRESULT get_LastError(BSTR* value) override {
        *value = BstrFromQString(Error);
        return S_OK;
    }

private:
    bool Valid(std::int16_t index) const { return index >= 0 && index < static_cast<int>(ChannelNames.size()); }
};
