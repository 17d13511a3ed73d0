/*
 * Implements the array functions on a calloc-allocated SAFEARRAY header whose pvData holds the
 * product of all cElements times cbElements bytes, zeroed at creation. Creation checks the element
 * type, the dimension count, bound overflow and a 1 GiB cap before allocating. Copy, element
 * access and destroy recompute the element count from the stored bounds. BSTR arrays own their
 * strings: copy, get and put duplicate them, and destroy frees them. cLocks is raised by
 * AccessData and lowered by UnaccessData, and while it is nonzero Destroy refuses the array.
 */
#include "SafeArray.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Refuse arrays above 1 GiB: a corrupt size never turns into a huge allocation.
constexpr std::size_t MaxArrayBytes = std::size_t(1) << 30;

// Returns 0 for any unsupported type, which SafeArrayCreate rejects.
ULONG ElementSize(VARTYPE vt) {
    switch (vt) {
        case VT_I2: return 2;
        case VT_I4: return 4;
        case VT_R4: return 4;
        case VT_UI1: return 1;
        case VT_BOOL: return 2;
        case VT_BSTR: return sizeof(BSTR);
        default: return 0;
    }
}

// A dimension with 0 elements makes the count 0. Arrays from SafeArrayCreate passed the 1 GiB cap,
// so their product fits.
std::size_t ElementCount(const SAFEARRAY* array) {
    std::size_t count = 1;
    for (UINT d = 0; d < array->cDims; ++d) count *= array->rgsabound[d].cElements;
    return count;
}

// rgsabound has two slots, so only 1 or 2 dimensions can be indexed.
bool ValidArray(const SAFEARRAY* array) { return array && array->cDims >= 1 && array->cDims <= 2; }

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
    const ULONG size = ElementSize(vt);
    if (!size || dims < 1 || dims > 2 || !bounds) return nullptr;
    std::size_t count = 1;
    for (UINT d = 0; d < dims; ++d) {
        // The upper bound lLbound + cElements - 1 must stay a 32-bit number, both ways.
        const std::int64_t upper = std::int64_t(bounds[d].lLbound) + bounds[d].cElements - 1;
        if (upper > std::numeric_limits<std::int32_t>::max() || upper < std::numeric_limits<std::int32_t>::min())
            return nullptr;
        // Dividing first keeps the product from overflowing. With count 65536 and cElements 32768,
        // the limit 2^30 / 32768 = 32768 is exceeded, so the array is refused.
        if (bounds[d].cElements && count > MaxArrayBytes / bounds[d].cElements) return nullptr;
        count *= bounds[d].cElements;
    }
    // A 2^28-element VT_I4 array is exactly 1 GiB and passes. One element more is refused.
    if (count > MaxArrayBytes / size) return nullptr;
    // calloc leaves cLocks, fFeatures and an unused second bound at zero.
    auto* array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!array) return nullptr;
    array->cDims = static_cast<USHORT>(dims);
    array->cbElements = size;
    array->vt = vt;
    for (UINT d = 0; d < dims; ++d) array->rgsabound[d] = bounds[d];
    // An empty array keeps pvData null. Every index then fails the bounds check, and destroy and
    // copy handle zero elements.
    if (count) {
        array->pvData = std::calloc(count, size);
        if (!array->pvData) {
            std::free(array);
            return nullptr;
        }
    }
    return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, std::int32_t lowerBound, ULONG count) {
    const SAFEARRAYBOUND bound{count, lowerBound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array) return S_OK;
    // The data may still be in use through SafeArrayAccessData, so a locked array is left as it
    // is.
    if (array->cLocks) return DISP_E_ARRAYISLOCKED;
    if (array->vt == VT_BSTR && array->pvData) {
        auto* strings = static_cast<BSTR*>(array->pvData);
        const std::size_t count = ElementCount(array);
        for (std::size_t i = 0; i < count; ++i) SysFreeString(strings[i]);
    }
    std::free(array->pvData);
    std::free(array);
    return S_OK;
}

// *copy is cleared first, so every failure leaves it null. A null source gives S_OK with a null
// copy.
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    if (!array) return S_OK;
    if (!ValidArray(array)) return E_INVALIDARG;
    SAFEARRAY* result = SafeArrayCreate(array->vt, array->cDims, array->rgsabound);
    if (!result) return E_OUTOFMEMORY;
    const std::size_t count = ElementCount(array);
    if (array->vt == VT_BSTR) {
        auto* from = static_cast<BSTR*>(array->pvData);
        auto* to = static_cast<BSTR*>(result->pvData);
        for (std::size_t i = 0; i < count; ++i) {
            // A null string stays null, since calloc already zeroed the new slot.
            if (!from[i]) continue;
            to[i] = SysAllocStringLen(from[i], SysStringLen(from[i]));
            if (!to[i]) {
                // The new array has no locks, so Destroy frees the strings copied so far.
                SafeArrayDestroy(result);
                return E_OUTOFMEMORY;
            }
        }
    } else if (count) {
        std::memcpy(result->pvData, array->pvData, count * array->cbElements);
    }
    *copy = result;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array ? array->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
    if (!array || !vt) return E_INVALIDARG;
    *vt = array->vt;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, std::int32_t* bound) {
    if (!ValidArray(array) || !bound) return E_INVALIDARG;
    if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
    *bound = array->rgsabound[dim - 1].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, std::int32_t* bound) {
    if (!ValidArray(array) || !bound) return E_INVALIDARG;
    if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& b = array->rgsabound[dim - 1];
    *bound = static_cast<std::int32_t>(std::int64_t(b.lLbound) + b.cElements - 1);
    return S_OK;
}

// Each call adds a lock that needs a matching SafeArrayUnaccessData before SafeArrayDestroy
// succeeds.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!array || !data) return E_INVALIDARG;
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    // An unbalanced unaccess is refused, so cLocks never wraps below 0.
    if (!array->cLocks) return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const std::int32_t* indices, void** element) {
    if (!ValidArray(array) || !indices || !element) return E_INVALIDARG;
    std::size_t offset = 0;
    std::size_t stride = 1;
    // Dimension 1 varies fastest. With bounds {3 elements from 0} and {4 elements from 1}, indices
    // (2, 3) give offset 2 + (3 - 1) * 3 = 8.
    for (UINT d = 0; d < array->cDims; ++d) {
        const SAFEARRAYBOUND& b = array->rgsabound[d];
        const std::int64_t i = std::int64_t(indices[d]) - b.lLbound;
        if (i < 0 || i >= std::int64_t(b.cElements)) return DISP_E_BADINDEX;
        offset += std::size_t(i) * stride;
        stride *= b.cElements;
    }
    *element = static_cast<std::uint8_t*>(array->pvData) + offset * array->cbElements;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, const std::int32_t* indices, void* value) {
    if (!value) return E_INVALIDARG;
    void* element = nullptr;
    const HRESULT hr = SafeArrayPtrOfIndex(array, indices, &element);
    if (FAILED(hr)) return hr;
    // The element is duplicated, so the caller owns the result and the array keeps its own string.
    // A null element yields null.
    if (array->vt == VT_BSTR) {
        const BSTR text = *static_cast<BSTR*>(element);
        BSTR copy = text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
        if (text && !copy) return E_OUTOFMEMORY;
        *static_cast<BSTR*>(value) = copy;
    } else {
        std::memcpy(value, element, array->cbElements);
    }
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const std::int32_t* indices, const void* value) {
    void* element = nullptr;
    const HRESULT hr = SafeArrayPtrOfIndex(array, indices, &element);
    if (FAILED(hr)) return hr;
    // The old string is freed only after the copy succeeds, so on E_OUTOFMEMORY the element is
    // unchanged. A null value stores an empty (null) element.
    if (array->vt == VT_BSTR) {
        // value is the string itself, as for the other element types' values
        const auto text = static_cast<BSTR>(const_cast<void*>(value));
        BSTR copy = text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
        if (text && !copy) return E_OUTOFMEMORY;
        SysFreeString(*static_cast<BSTR*>(element));
        *static_cast<BSTR*>(element) = copy;
    } else {
        // A null value is only rejected here, for the non-string types.
        if (!value) return E_INVALIDARG;
        std::memcpy(element, value, array->cbElements);
    }
    return S_OK;
}

QStringList TakeStrings(SAFEARRAY* array, std::int32_t* lowerBound) {
    QStringList texts;
    if (!array) return texts;
    // If the bound queries fail, for example on a 3-D array, these defaults make the loop empty.
    std::int32_t lower = 0;
    std::int32_t upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    for (std::int32_t i = lower; i <= upper; ++i) {
        BSTR text = nullptr;
        // Elements that fail to read are skipped, so the list can be shorter than the bound range.
        if (SUCCEEDED(SafeArrayGetElement(array, &i, &text))) texts.append(TakeText(text));
    }
    // The array is destroyed whatever the reads returned, so the caller gives up ownership.
    SafeArrayDestroy(array);
    if (lowerBound) *lowerBound = lower;
    return texts;
}
