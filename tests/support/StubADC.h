// A driver object for tests: the IUnknown and IDispatch plumbing with a
// reference count, and every IADC member answering a harmless default
// (S_OK with zero, false, an empty text or no array; StartRecord refuses).
// A test driver derives from it and overrides what it needs. Header-only, so
// that fixture plug-ins can carry it too.
#pragma once

#include "IADC.h"

#include <atomic>
#include <cstdint>

// Every IADC member is virtual, so a test driver overrides only the answers it needs.
class StubADC : public IADC {
public:
    StubADC() = default;
    StubADC(const StubADC&) = delete;
    StubADC& operator=(const StubADC&) = delete;
    // The destructor is virtual so that a derived driver deleted through a StubADC pointer, for
    // example from its own Released, runs its own destructor.
    virtual ~StubADC() = default;

    // References held; a new object starts with its creator's one.
    std::atomic<ULONG> References{1};

    // All three interface IDs yield the same IADC pointer. A null out-pointer gets E_POINTER and
    // is left untouched, and an unknown ID gets E_NOINTERFACE with *object set to null.
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IADC) {
            *object = static_cast<IADC*>(this);
            // A successful query hands the caller a reference of its own, which it must Release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count is atomic, so AddRef and Release from different threads neither lose nor double a
    // step. Each returns the new count.
    ULONG AddRef() override { return ++References; }
    ULONG Release() override {
        // left is taken from the decrement itself rather than reread, so only the call that
        // reaches zero calls Released.
        const ULONG left = --References;
        if (left == 0) Released();
        return left;
    }

    // With no type information and E_NOTIMPL for the dispatch calls, a caller can reach the driver
    // only through the vtable.
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

    HRESULT get_ADCName(BSTR* value) override { return Empty(value); }
    HRESULT Test(VARIANT_BOOL* value) override { return False(value); }
    HRESULT get_Detected(VARIANT_BOOL* value) override { return False(value); }
    HRESULT get_BasePort(std::int16_t* value) override { return Zero(value); }
    HRESULT get_Bits(std::uint8_t* value) override { return Zero(value); }
    HRESULT get_Ranges(SAFEARRAY** value) override { return None(value); }
    HRESULT get_ChannelsCount(std::int16_t* value) override { return Zero(value); }
    HRESULT get_ChannelName(std::int16_t*, BSTR* value) override { return Empty(value); }
    HRESULT get_ChannelRange(std::int16_t*, std::int16_t* value) override { return Zero(value); }
    HRESULT put_ChannelRange(std::int16_t*, std::int16_t*) override { return S_OK; }
    HRESULT get_ChannelUnitScale(std::int16_t*, std::int32_t* value) override { return Zero(value); }
    HRESULT put_ChannelEnabled(std::int16_t*, VARIANT_BOOL*) override { return S_OK; }
    HRESULT get_ChannelEnabled(std::int16_t*, VARIANT_BOOL* value) override { return False(value); }
    HRESULT get_Channels(SAFEARRAY** value) override { return None(value); }
    HRESULT put_Channels(SAFEARRAY**) override { return S_OK; }
    HRESULT get_RateMax(float* value) override { return Zero(value); }
    HRESULT put_Rate(float*) override { return S_OK; }
    HRESULT get_Rate(float* value) override { return Zero(value); }
    HRESULT get_Busy(VARIANT_BOOL* value) override { return False(value); }
    // StartRecord returns S_OK but writes VARIANT_FALSE, which reports the recording as refused
    // rather than the call as failed.
    HRESULT StartRecord(VARIANT_BOOL* value) override { return False(value); }
    HRESULT StopRecord() override { return S_OK; }
    HRESULT get_InputData(SAFEARRAY** value) override { return None(value); }
    HRESULT get_InputCount(std::int32_t* value) override { return Zero(value); }
    HRESULT get_InputSize(std::int32_t* value) override { return Zero(value); }
    HRESULT put_InputSize(std::int32_t*) override { return S_OK; }
    HRESULT GetChannel(std::int16_t*, std::int16_t* value) override { return Zero(value); }
    HRESULT get_LastError(BSTR* value) override { return Empty(value); }
    HRESULT ShowSetting() override { return S_OK; }
    // The stub is its own parent, and the reference added here must be released by the caller.
    HRESULT get_Parent(IDispatch** value) override {
        *value = this;
        AddRef();
        return S_OK;
    }

protected:
    // The last reference went; an object the test owns stays.
    virtual void Released() {}

    // Zero value-initialises any out type: 0 for the integer counts and ports, 0.0f for rates.
    template <typename T>
    static HRESULT Zero(T* value) {
        *value = T{};
        return S_OK;
    }
    static HRESULT False(VARIANT_BOOL* value) {
        *value = VARIANT_FALSE;
        return S_OK;
    }
    static HRESULT Empty(BSTR* value) {
        *value = nullptr;  // the empty text
        return S_OK;
    }
    // No array is reported as a null SAFEARRAY, not as an array with zero elements.
    static HRESULT None(SAFEARRAY** value) {
        *value = nullptr;
        return S_OK;
    }
};
