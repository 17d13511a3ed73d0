// Tagged value of the dispatch interface (arguments such as the manager's
// Item index): the element types of the arrays plus objects and arrays.
#pragma once

#include "Bstr.h"
#include "PlatformApi.h"
#include "SafeArray.h"

class IUnknown;
class IDispatch;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1, wReserved2, wReserved3;
    union {
        std::int16_t iVal;
        std::int32_t lVal;
        float fltVal;
        double dblVal;
        double date;
        VARIANT_BOOL boolVal;
        std::uint8_t bVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        VARIANT* pvarVal;
        void* byref;
    };
};

QUILL_PLATFORM_API void VariantInit(VARIANT* value);
// Frees what the variant owns (string, array, object reference) and empties it.
QUILL_PLATFORM_API HRESULT VariantClear(VARIANT* value);
QUILL_PLATFORM_API HRESULT VariantCopy(VARIANT* target, const VARIANT* source);
