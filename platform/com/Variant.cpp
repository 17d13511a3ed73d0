/*
 * Creates, frees and copies tagged values. VariantInit zeroes the value and marks it empty.
 * VariantClear releases whatever the value owns and then reinitialises it. VariantCopy builds the
 * copy first (a new array, a new string or an extra object reference) and clears the target only
 * after that. By-reference values own nothing, so they are neither freed nor duplicated.
 */
#include "Variant.h"

#include "IUnknown.h"

#include <cstring>

void VariantInit(VARIANT* value) {
    if (!value) return;
    std::memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* value) {
    if (!value) return E_INVALIDARG;
    if (!(value->vt & VT_BYREF)) {
        if (value->vt & VT_ARRAY) SafeArrayDestroy(value->parray);
        else if (value->vt == VT_BSTR) SysFreeString(value->bstrVal);
        else if ((value->vt == VT_UNKNOWN || value->vt == VT_DISPATCH) && value->punkVal) value->punkVal->Release();
    }
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* target, const VARIANT* source) {
    if (!target || !source) return E_INVALIDARG;
    if (target == source) return S_OK;
    VARIANT copy = *source;
    if (!(source->vt & VT_BYREF)) {
        if (source->vt & VT_ARRAY) {
            const HRESULT hr = SafeArrayCopy(source->parray, &copy.parray);
            if (FAILED(hr)) return hr;
        } else if (source->vt == VT_BSTR && source->bstrVal) {
            copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
            if (!copy.bstrVal) return E_OUTOFMEMORY;
        } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
            source->punkVal->AddRef();
        }
    }
    // The target is cleared only after every allocation has succeeded, so a failed copy leaves it
    // as it was.
    VariantClear(target);
    *target = copy;
    return S_OK;
}
