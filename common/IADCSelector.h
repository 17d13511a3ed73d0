// The converter manager's interface as programs call it: the default dual
// interface "_ADCSelector" of the class ADCSelector in convsel.so, members in
// the order of its function table, values through the last parameter.
#pragma once

#include "Guid.h"
#include "IDispatch.h"
#include "SafeArray.h"
#include "Variant.h"

#include <cstdint>

class IADC;

inline constexpr CLSID CLSID_ADCSelector = MakeGuid("{88415CDB-85E8-11D6-B688-444553540001}");
// "_ADCSelector", and the identifier of its earlier version "ADCSelector___v0".
inline constexpr IID IID_IADCSelector = MakeGuid("{8C637F54-C76A-11D6-8275-00105AA0D80D}");
inline constexpr IID IID_ADCSelectorV0 = MakeGuid("{1A5C1DE2-85F3-11D6-B688-444553540001}");
inline constexpr GUID LIBID_Convsel = MakeGuid("{88415CD7-85E8-11D6-B688-444553540001}");

class IADCSelector : public IDispatch {
public:
    virtual HRESULT get_Major(std::int16_t* value) = 0;
    virtual HRESULT get_Minor(std::int16_t* value) = 0;
    virtual HRESULT get_Revision(std::int16_t* value) = 0;
    // Number of drivers found when the library started.
    virtual HRESULT Count(std::int32_t* value) = 0;
    // Display names, bounds 0 .. Count - 1; a new array owned by the caller.
    virtual HRESULT get_Devices(SAFEARRAY** value) = 0;
    // A new driver object by position or display name (the default member);
    // null on failure, with the reason in LastError.
    virtual HRESULT Item(VARIANT* Index, IADC** value) = 0;
    virtual HRESULT get_LastError(BSTR* value) = 0;

protected:
    ~IADCSelector() = default;
};
