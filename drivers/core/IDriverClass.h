// The default interface of a driver class ("_" + class name, one identifier
// per driver): GetADC and GetADC3 hand out the driver object itself; Convsel
// recognises a driver by GetADC.
#pragma once

#include "IDispatch.h"

class IDriverClass : public IDispatch {
public:
    virtual HRESULT GetADC(IUnknown** value) = 0;
    virtual HRESULT GetADC3(IUnknown** value) = 0;

protected:
    ~IDriverClass() = default;
};
