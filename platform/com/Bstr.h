// Length-prefixed wide strings allocated and freed by the component layer:
// whoever receives one from an interface member frees it with SysFreeString.
// A null BSTR is the empty text.
#pragma once

#include "ComTypes.h"
#include "PlatformApi.h"

#include <QString>

#include <memory>

using BSTR = OLECHAR*;

QUILL_PLATFORM_API BSTR SysAllocString(const OLECHAR* text);
QUILL_PLATFORM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
QUILL_PLATFORM_API void SysFreeString(BSTR text);
QUILL_PLATFORM_API UINT SysStringLen(BSTR text);
QUILL_PLATFORM_API UINT SysStringByteLen(BSTR text);

QUILL_PLATFORM_API BSTR BstrFromQString(const QString& text);
QUILL_PLATFORM_API QString QStringFromBstr(BSTR text);
// The text of a string received from an interface member, which it then frees.
QUILL_PLATFORM_API QString TakeText(BSTR text);

inline const OLECHAR* OleStr(const QString& text) { return reinterpret_cast<const OLECHAR*>(text.utf16()); }

struct BstrDeleter {
    void operator()(OLECHAR* text) const { SysFreeString(text); }
};
using BstrPtr = std::unique_ptr<OLECHAR, BstrDeleter>;
