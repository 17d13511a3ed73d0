// The component registry under HKEY_CLASSES_ROOT: "<ProgID>\CLSID" names a
// class, "CLSID\{...}\InprocServer32" the absolute path of its server.
// Objects are created from the registered server library.
#pragma once

#include "Guid.h"
#include "IUnknown.h"
#include "PlatformApi.h"

#include <QString>

QUILL_PLATFORM_API HRESULT CLSIDFromProgID(const QString& progId, CLSID* clsid);
// REGDB_E_CLASSNOTREG when the class has no server path; CO_E_DLLNOTFOUND
// when the server cannot be loaded; CO_E_ERRORINDLL without DllGetClassObject.
QUILL_PLATFORM_API HRESULT CoGetClassObject(REFCLSID clsid, std::uint32_t context, void* reserved, REFIID iid,
                                            void** object);
QUILL_PLATFORM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t context, REFIID iid,
                                            void** object);

// What a server's DllRegisterServer writes and DllUnregisterServer removes.
QUILL_PLATFORM_API HRESULT RegisterInprocServer(REFCLSID clsid, const QString& progId, const QString& serverPath,
                                                REFGUID typeLib);
QUILL_PLATFORM_API HRESULT UnregisterInprocServer(REFCLSID clsid, const QString& progId);
