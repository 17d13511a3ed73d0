// Root of every component interface: identity query and reference counting.
// Slot order: QueryInterface, AddRef, Release.
#pragma once

#include "ComTypes.h"
#include "Guid.h"

class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;  // objects go away through Release only
};
