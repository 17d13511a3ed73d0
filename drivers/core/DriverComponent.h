// The component side every driver class shares, whichever skeleton it is
// built on: the reference count, the plug-in's object count and the count of
// live objects of the driver, the interfaces it answers, the IDispatch
// members, GetADC, GetADC3 and Parent. The skeleton above it writes the
// device side and what the last release of an object does (Terminate).
#pragma once

#include "DriverIdentity.h"
#include "IADC.h"
#include "IADC3.h"
#include "IDriverClass.h"
#include "ServerLocks.h"

#include <atomic>
#include <type_traits>

// The object and lock count of this plug-in (defined by QUILL_DRIVER_SERVER).
ServerLocks& DriverServerLocks();

// DeviceInterfaces: IADC, or IADC and IADC3.
template <class... DeviceInterfaces>
class DriverComponent : public DeviceInterfaces..., public IDriverClass {
public:
    // objects: the live objects of this driver in the process (its state's count).
    DriverComponent(const DriverIdentity& identity, std::atomic<int>& objects)
        : identity_(identity), objects_(objects) {
        DriverServerLocks().Lock();
        ++objects_;
    }
    virtual ~DriverComponent() {
        --objects_;
        DriverServerLocks().Unlock();
    }
    DriverComponent(const DriverComponent&) = delete;
    DriverComponent& operator=(const DriverComponent&) = delete;

    // IUnknown
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == identity_.DefaultInterfaceId)
            *object = static_cast<IDriverClass*>(this);
        else if (iid == IID_IADC)
            *object = static_cast<IADC*>(this);
        else if (iid == IID_IADC3 && HasIADC3Table() && identity_.HasIADC3)
            *object = IADC3Table();
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (!left) {
            Terminate();
            delete this;
        }
        return left;
    }

    // IDispatch: programs call the function tables; late binding is not offered.
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
        for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

    // Default interface: GetADC3 hands out the object only where it has the IADC3 table.
    HRESULT GetADC(IUnknown** value) override {
        if (!value) return E_POINTER;
        *value = static_cast<IDriverClass*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT GetADC3(IUnknown** value) override {
        if (HasIADC3Table()) return GetADC(value);
        if (value) *value = nullptr;
        return E_NOINTERFACE;
    }

    // Parent of every device interface: the object's default interface.
    HRESULT get_Parent(IDispatch** value) override {
        if (!value) return E_POINTER;
        *value = static_cast<IDriverClass*>(this);
        AddRef();
        return S_OK;
    }

protected:
    // The last reference to this object goes: the skeleton's destruction
    // steps (stop a recording, close the device when LastObject, save).
    virtual void Terminate() = 0;
    // This object is the only live one of its driver: the device may close.
    bool LastObject() const { return objects_.load() <= 1; }

    const DriverIdentity& identity_;

private:
    static constexpr bool HasIADC3Table() { return (std::is_same_v<DeviceInterfaces, IADC3> || ...); }
    void* IADC3Table() {
        if constexpr (HasIADC3Table()) return static_cast<IADC3*>(this);
        else return nullptr;
    }

    std::atomic<ULONG> refs_{1};
    std::atomic<int>& objects_;
};
