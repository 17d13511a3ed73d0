// Late-bound access to an object's members by name and dispatch identifier.
// Slot order after IUnknown: GetTypeInfoCount, GetTypeInfo, GetIDsOfNames, Invoke.
#pragma once

#include "IUnknown.h"
#include "Variant.h"

// A forward declaration is enough, because GetTypeInfo only passes pointers to ITypeInfo.
class ITypeInfo;

// Arguments of one Invoke call: cArgs values in rgvarg, of which cNamedArgs are paired with the
// identifiers in rgdispidNamedArgs.
struct DISPPARAMS {
    VARIANT* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    HRESULT scode;
};

// Values for Invoke's flags parameter. Each is a separate bit.
inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;

class IDispatch : public IUnknown {
public:
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argError) = 0;

protected:
    // The destructor is protected and non-virtual, as in IUnknown, so code outside the class
    // cannot delete an IDispatch pointer and must call Release.
    ~IDispatch() = default;
};
