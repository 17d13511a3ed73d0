// What makes a driver plug-in an in-process component server: its type
// library in the file, the class factory and the four exported entry points.
// A driver writes, in one source file:
//   constexpr DriverIdentity UsageIdentity{...};
//   QUILL_DRIVER_SERVER(UsageIdentity, Usage)
#pragma once

#include "ADCDriver.h"
#include "ClassRegistry.h"
#include "ComModule.h"
#include "DriverComponent.h"
#include "DriverIdentity.h"
#include "ServerLocks.h"
#include "TypeLibDesc.h"
#include "cClassFactory.h"
#include "mUtils.h"

#include <new>

// Makes one driver object for the class factory: DriverMain runs first, then T is built and its
// Initialize runs before any interface is handed out. For a DriverComponent, whose count starts at
// 1, the Release drops that creation reference: on success the caller's reference from
// QueryInterface is the one left; on failure it is the last one, so Terminate runs and the object
// is deleted.
template <class T>
HRESULT CreateDriverObject(REFIID iid, void** object) {
    DriverMain();
    // The nothrow form yields null instead of throwing, so running out of memory becomes
    // E_OUTOFMEMORY rather than an exception leaving the exported entry point.
    T* driver = new (std::nothrow) T();
    if (!driver) return E_OUTOFMEMORY;
    driver->Initialize();
    const HRESULT hr = driver->QueryInterface(iid, object);
    driver->Release();
    return hr;
}

// The body of DllGetClassObject. *object is cleared first, so every failure leaves null. Each call
// makes a new cClassFactory that builds objects with creator and counts itself in the plug-in's
// ServerLocks.
inline HRESULT DriverGetClassObject(const DriverIdentity& identity, cClassFactory::Creator creator, REFCLSID clsid,
                                    REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Any class id other than the identity's is refused before anything is allocated.
    if (!(clsid == identity.ClassId)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) cClassFactory(creator, DriverServerLocks());
    if (!factory) return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

// The path is that of the module file holding addressInPlugin. The macro passes
// DllGetClassObject's address, so the plug-in's own file is registered, not the host program's.
// The ProgId is "LibraryName.ClassName".
inline HRESULT DriverRegisterServer(const DriverIdentity& identity, const void* addressInPlugin) {
    return RegisterInprocServer(identity.ClassId, ProgId(identity), ModuleFileNameOfAddress(addressInPlugin),
                                identity.LibraryId);
}

// C names with default visibility let a host find the four entry points by their plain names, even
// when the rest of the plug-in is built hidden.
#define QUILL_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

// Expands, once per plug-in source file, to the type library, the plug-in's ServerLocks and the
// four entry points. identity must be a constant expression because it feeds constexpr tables. The
// default interface takes GetADC (id 1), plus GetADC3 (id 2) only when HasIADC3 is set. The
// coclass takes the default interface and IADC, plus IADC3 under the same flag, by cutting the
// fixed arrays to 1 or 2 members and 2 or 3 impls. The DriverServerLocks defined here replaces the
// weak one, so DllCanUnloadNow sees every DriverComponent's Lock.
#define QUILL_DRIVER_SERVER(identity, ClassType)                                                                   \
    namespace {                                                                                                    \
    constexpr typelib::Member QuillDriverMembers[] = {{1, "GetADC"}, {2, "GetADC3"}};                              \
    constexpr typelib::Impl QuillDriverImpls[] = {                                                                 \
        {(identity).DefaultInterfaceName, (identity).DefaultInterfaceId, IMPLTYPEFLAG_FDEFAULT},                   \
        {"IADC", IID_IADC, 0},                                                                                     \
        {"IADC3", IID_IADC3, 0}};                                                                                  \
    constexpr typelib::Type QuillDriverTypes[] = {                                                                 \
        typelib::Interface((identity).DefaultInterfaceName, (identity).DefaultInterfaceId,                         \
                           TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION,  \
                           std::span<const typelib::Member>(QuillDriverMembers, (identity).HasIADC3 ? 2 : 1)),     \
        typelib::CoClass((identity).ClassName, (identity).ClassId,                                                 \
                         std::span<const typelib::Impl>(QuillDriverImpls, (identity).HasIADC3 ? 3 : 2))};         \
    constexpr typelib::Library QuillDriverLibrary{(identity).LibraryName,  (identity).LibraryId,                   \
                                                  (identity).LibraryMajor, (identity).LibraryMinor,                \
                                                  (identity).LibraryHelp,  QuillDriverTypes};                      \
    QUILL_TYPELIB(QuillDriverLibrary)                                                                              \
    constinit ServerLocks QuillDriverLocks;                                                                        \
    HRESULT QuillCreateDriver(REFIID iid, void** object) { return CreateDriverObject<ClassType>(iid, object); }    \
    }                                                                                                              \
    ServerLocks& DriverServerLocks() { return QuillDriverLocks; }                                                  \
    QUILL_DRIVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {                     \
        return DriverGetClassObject((identity), QuillCreateDriver, clsid, iid, object);                            \
    }                                                                                                              \
    QUILL_DRIVER_EXPORT HRESULT DllCanUnloadNow() { return QuillDriverLocks.CanUnloadNow(); }                      \
    QUILL_DRIVER_EXPORT HRESULT DllRegisterServer() {                                                              \
        return DriverRegisterServer((identity), reinterpret_cast<const void*>(&DllGetClassObject));                \
    }                                                                                                              \
    QUILL_DRIVER_EXPORT HRESULT DllUnregisterServer() {                                                            \
        return UnregisterInprocServer((identity).ClassId, ProgId(identity));                                       \
    }
