// The driver interface every converter driver implements and every program
// calls: a dual interface whose members follow IDispatch in this exact order.
// Every parameter is passed by reference; a value comes back through the last
// out-parameter; returned strings and arrays belong to the caller.
#pragma once

#include "Bstr.h"
#include "IDispatch.h"
#include "SafeArray.h"

#include <cstdint>

inline constexpr IID IID_IADC = MakeGuid("{F7388FAE-85F1-11D6-B688-444553540001}");
inline constexpr GUID LIBID_ADCInterface = MakeGuid("{F7388FAD-85F1-11D6-B688-444553540001}");

class IADC : public IDispatch {
public:
    virtual HRESULT get_ADCName(BSTR* value) = 0;
    virtual HRESULT Test(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_Detected(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_BasePort(std::int16_t* value) = 0;
    virtual HRESULT get_Bits(std::uint8_t* value) = 0;
    virtual HRESULT get_Ranges(SAFEARRAY** value) = 0;
    virtual HRESULT get_ChannelsCount(std::int16_t* value) = 0;
    virtual HRESULT get_ChannelName(std::int16_t* Index, BSTR* value) = 0;
    virtual HRESULT get_ChannelRange(std::int16_t* Index, std::int16_t* value) = 0;
    virtual HRESULT put_ChannelRange(std::int16_t* Index, std::int16_t* RangeIndex) = 0;
    virtual HRESULT get_ChannelUnitScale(std::int16_t* Index, std::int32_t* value) = 0;
    virtual HRESULT put_ChannelEnabled(std::int16_t* Index, VARIANT_BOOL* Enabled) = 0;
    virtual HRESULT get_ChannelEnabled(std::int16_t* Index, VARIANT_BOOL* value) = 0;
    virtual HRESULT get_Channels(SAFEARRAY** value) = 0;
    virtual HRESULT put_Channels(SAFEARRAY** Enabled) = 0;
    virtual HRESULT get_RateMax(float* value) = 0;
    virtual HRESULT put_Rate(float* sRate) = 0;
    virtual HRESULT get_Rate(float* value) = 0;
    virtual HRESULT get_Busy(VARIANT_BOOL* value) = 0;
    virtual HRESULT StartRecord(VARIANT_BOOL* value) = 0;
    virtual HRESULT StopRecord() = 0;
    virtual HRESULT get_InputData(SAFEARRAY** value) = 0;
    virtual HRESULT get_InputCount(std::int32_t* value) = 0;
    virtual HRESULT get_InputSize(std::int32_t* value) = 0;
    virtual HRESULT put_InputSize(std::int32_t* NewSize) = 0;
    virtual HRESULT GetChannel(std::int16_t* Index, std::int16_t* value) = 0;
    virtual HRESULT get_LastError(BSTR* value) = 0;
    virtual HRESULT ShowSetting() = 0;
    virtual HRESULT get_Parent(IDispatch** value) = 0;

protected:
    ~IADC() = default;
};
