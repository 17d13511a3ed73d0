// The newer driver interface of the system drivers: the same device with
// explicit record lists, sizes in samples and frames, unit offsets and names,
// one-frame readings and a copy into the caller's buffer. Independent of IADC
// (not derived from it); both tables are implemented by the same object.
#pragma once

#include "Bstr.h"
#include "IDispatch.h"
#include "SafeArray.h"

#include <cstdint>

inline constexpr IID IID_IADC3 = MakeGuid("{97B526A8-3B46-11D7-B688-FDAEA8668E28}");
inline constexpr GUID LIBID_ADCInterface3 = MakeGuid("{97B526A7-3B46-11D7-B688-FDAEA8668E28}");

class IADC3 : public IDispatch {
public:
    virtual HRESULT get_ADCName(BSTR* value) = 0;
    virtual HRESULT get_Resolution(std::uint8_t* value) = 0;
    virtual HRESULT get_ChannelsCount(std::int16_t* value) = 0;
    virtual HRESULT get_RateMax(float* value) = 0;
    virtual HRESULT get_Ranges(SAFEARRAY** value) = 0;
    virtual HRESULT get_Detected(VARIANT_BOOL* value) = 0;
    virtual HRESULT Test(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_BasePort(std::int16_t* value) = 0;
    virtual HRESULT get_Busy(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_ChannelName(std::int16_t* Index, BSTR* value) = 0;
    virtual HRESULT get_ChannelRange(std::int16_t* Index, std::int16_t* value) = 0;
    virtual HRESULT put_ChannelRange(std::int16_t* Index, std::int16_t* RangeIndex) = 0;
    virtual HRESULT get_ChannelUnitScale(std::int16_t* Index, float* value) = 0;
    virtual HRESULT get_ChannelUnitOffset(std::int16_t* Index, float* value) = 0;
    virtual HRESULT get_ChannelUnitName(std::int16_t* Index, BSTR* value) = 0;
    virtual HRESULT get_Rate(float* value) = 0;
    virtual HRESULT put_Rate(float* sRate) = 0;
    virtual HRESULT put_InputSizeData(std::int32_t* NewSize) = 0;
    virtual HRESULT get_InputSizeData(std::int32_t* value) = 0;
    virtual HRESULT get_InputCountData(std::int32_t* value) = 0;
    virtual HRESULT get_InputSizeKadrs(std::int32_t* value) = 0;
    virtual HRESULT get_InputCountKadrs(std::int32_t* value) = 0;
    virtual HRESULT get_InputCountChannels(std::int16_t* value) = 0;
    virtual HRESULT get_InputChannels(SAFEARRAY** value) = 0;
    virtual HRESULT put_InputChannels(SAFEARRAY** ChTable) = 0;
    virtual HRESULT GetChannel(std::int16_t* Index, std::int16_t* value) = 0;
    virtual HRESULT GetKadr(SAFEARRAY** value) = 0;
    virtual HRESULT StartRecord(VARIANT_BOOL* value) = 0;
    virtual HRESULT StopRecord() = 0;
    virtual HRESULT get_InputData(SAFEARRAY** value) = 0;
    // Data is the caller's first buffer element; DataSize (in Integers) and
    // InputCountData are in-out; the value is the number of frames copied.
    virtual HRESULT GetData(std::int16_t* Data, std::int32_t* DataSize, std::int32_t* InputCountData,
                            std::int32_t* value) = 0;
    virtual HRESULT get_LastError(BSTR* value) = 0;
    virtual HRESULT ShowSetting(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_Parent(IDispatch** value) = 0;

protected:
    ~IADC3() = default;
};
