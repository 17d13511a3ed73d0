// Typed calls of a server library's exported entry points. The contract of
// the function-pointer helpers holds: an address of 0, or one that is not
// code, gives the result 1 and nothing is called.
#pragma once

#include "Guid.h"
#include "PlatformApi.h"

using DllGetClassObjectProc = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowProc = HRESULT (*)();
using DllRegisterServerProc = HRESULT (*)();
using DllUnregisterServerProc = HRESULT (*)();

// True when the address lies in an executable mapping of the process.
QUILL_PLATFORM_API bool IsCodeAddress(const void* address);
// An entry point without arguments (DllCanUnloadNow, DllRegisterServer, ...).
QUILL_PLATFORM_API HRESULT CallEntryPoint(void* address);
QUILL_PLATFORM_API HRESULT CallGetClassObject(void* address, REFCLSID clsid, REFIID iid, void** object);
