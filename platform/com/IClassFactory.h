// Creates the objects of one class of an in-process server.
// Slot order after IUnknown: CreateInstance, LockServer.
#pragma once

#include "IUnknown.h"

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};
