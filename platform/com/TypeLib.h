// Reading type libraries: from the ".quill_typelib" section of a plug-in file
// (the file is parsed as ELF; nothing of it is loaded or run), or from an
// image in memory.
#pragma once

#include "ITypeLib.h"
#include "PlatformApi.h"

#include <cstddef>

// TYPE_E_CANTLOADLIBRARY when the file cannot be read or carries no valid image.
QUILL_PLATFORM_API HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** library);
QUILL_PLATFORM_API HRESULT CreateTypeLibFromImage(const char* image, std::size_t size, ITypeLib** library);
