// The class factory of a server library: creates objects through a creator
// function and keeps the library loaded while it lives.
#pragma once

#include "IClassFactory.h"
#include "ServerLocks.h"

#include <atomic>

class cClassFactory final : public IClassFactory {
public:
    // Creates one object and queries it for iid.
    using Creator = HRESULT (*)(REFIID iid, void** object);

    cClassFactory(Creator creator, ServerLocks& locks) : creator_(creator), locks_(locks) { locks_.Lock(); }
    ~cClassFactory() { locks_.Unlock(); }

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (!left) delete this;
        return left;
    }

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return creator_(iid, object);
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock) locks_.Lock();
        else locks_.Unlock();
        return S_OK;
    }

private:
    std::atomic<ULONG> refs_{1};
    Creator creator_;
    ServerLocks& locks_;
};
