// Bounded 1-D and 2-D arrays that carry their own bounds and element type;
// an array returned by an interface member belongs to the caller, who frees
// it with SafeArrayDestroy. Dimension 1 varies fastest in memory, so a 2-D
// array indexed (list position, frame) keeps each frame contiguous.
#pragma once

#include "Bstr.h"
#include "ComTypes.h"
#include "PlatformApi.h"

#include <QStringList>

#include <memory>

using VARTYPE = std::uint16_t;

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_UI1 = 17,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};

struct SAFEARRAYBOUND {
    ULONG cElements;
    std::int32_t lLbound;
};

// At most two dimensions; rgsabound[0] is dimension 1.
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    VARTYPE vt;
    SAFEARRAYBOUND rgsabound[2];
};

// Element types: VT_I2, VT_I4, VT_R4, VT_UI1, VT_BOOL, VT_BSTR; 1 or 2
// dimensions. Elements start zeroed (BSTR elements null = empty text).
QUILL_PLATFORM_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds);
QUILL_PLATFORM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, std::int32_t lowerBound, ULONG count);
// Frees the array and the strings it holds; a locked array is refused.
QUILL_PLATFORM_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
QUILL_PLATFORM_API HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);
QUILL_PLATFORM_API UINT SafeArrayGetDim(SAFEARRAY* array);
QUILL_PLATFORM_API UINT SafeArrayGetElemsize(SAFEARRAY* array);
QUILL_PLATFORM_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
// dim counts from 1.
QUILL_PLATFORM_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, std::int32_t* bound);
QUILL_PLATFORM_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, std::int32_t* bound);
QUILL_PLATFORM_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
QUILL_PLATFORM_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
// indices: one per dimension, dimension 1 first.
QUILL_PLATFORM_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const std::int32_t* indices, void** element);
// Strings are copied both ways; the caller frees what it gets.
QUILL_PLATFORM_API HRESULT SafeArrayGetElement(SAFEARRAY* array, const std::int32_t* indices, void* value);
QUILL_PLATFORM_API HRESULT SafeArrayPutElement(SAFEARRAY* array, const std::int32_t* indices, const void* value);

// The strings of a one-dimensional array of texts received from an interface
// member, which it then destroys; lowerBound gets the array's first index.
QUILL_PLATFORM_API QStringList TakeStrings(SAFEARRAY* array, std::int32_t* lowerBound = nullptr);

struct SafeArrayDeleter {
    void operator()(SAFEARRAY* array) const { SafeArrayDestroy(array); }
};
using SafeArrayPtr = std::unique_ptr<SAFEARRAY, SafeArrayDeleter>;
