// The converter manager's one creatable class: counts and names the drivers
// found at library start and creates a new driver object on request. Every
// object works on the one driver list and one shared LastError.
#pragma once

#include "IADCSelector.h"

#include <QString>

#include <atomic>

struct DriverEntry;

class ADCSelector final : public IADCSelector {
public:
    ADCSelector();
    ~ADCSelector();

    // Creator of the class factory: a new object queried for iid.
    static HRESULT Create(REFIID iid, void** object);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

    HRESULT get_Major(std::int16_t* value) override;
    HRESULT get_Minor(std::int16_t* value) override;
    HRESULT get_Revision(std::int16_t* value) override;
    HRESULT Count(std::int32_t* value) override;
    HRESULT get_Devices(SAFEARRAY** value) override;
    HRESULT Item(VARIANT* Index, IADC** value) override;
    HRESULT get_LastError(BSTR* value) override;

private:
    // Position of the first entry whose display name is text (case-sensitive), -1 when none.
    static std::int32_t FindDriver(const QString& text);
    IADC* CreateDriver(const DriverEntry& entry);

    std::atomic<ULONG> refs_{1};
};
