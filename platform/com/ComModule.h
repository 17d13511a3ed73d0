// The process's table of component-server libraries: loading by absolute
// path with dlopen, export lookup, and freeing the servers that say they can
// be unloaded.
#pragma once

#include "ComTypes.h"
#include "PlatformApi.h"

#include <QString>

using HMODULE = void*;

// Loads (or adds a reference to) the library at path; null on failure, with
// the loader's text in ModuleLoadError().
QUILL_PLATFORM_API HMODULE LoadLibrary(const QString& path);
QUILL_PLATFORM_API bool FreeLibrary(HMODULE module);
// As LoadLibrary; with autoFree the library is unloaded by CoFreeUnusedLibraries
// once its DllCanUnloadNow returns S_OK.
QUILL_PLATFORM_API HMODULE CoLoadLibrary(const QString& path, bool autoFree);
QUILL_PLATFORM_API void CoFreeUnusedLibraries();
// A library already loaded in the process, by absolute path or by file name
// alone; null when none. No reference is added.
QUILL_PLATFORM_API HMODULE GetModuleHandle(const QString& nameOrPath);
QUILL_PLATFORM_API void* GetProcAddress(HMODULE module, const char* name);
QUILL_PLATFORM_API QString GetModuleFileName(HMODULE module);
// The file of the library that holds this address (code or data).
QUILL_PLATFORM_API QString ModuleFileNameOfAddress(const void* address);
QUILL_PLATFORM_API QString ModuleLoadError();
