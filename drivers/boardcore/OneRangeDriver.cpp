/*
 * Answers the range queries of the one-range drivers: the list holds the single name from
 * RangeText, every index reads range 0 and scale UnitScale(0), and setting a range changes
 * nothing.
 */
#include "OneRangeDriver.h"

#include <QLocale>

// Example: sign "±" and unitScale 400 give "±5 V".
QString FullScaleText(const QString& sign, std::int32_t unitScale) {
    return sign + QLocale().toString(2000.0f / float(unitScale)) + " V";
}

HRESULT OneRangeDriver::get_Ranges(SAFEARRAY** value) {
    if (!value) return E_POINTER;
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 1);
    if (!array) return E_OUTOFMEMORY;
    static_cast<BSTR*>(array->pvData)[0] = BstrFromQString(RangeText());
    *value = array;
    return S_OK;
}

HRESULT OneRangeDriver::get_ChannelRange(std::int16_t* Index, std::int16_t* value) {
    if (!Index || !value) return E_POINTER;
    *value = 0;
    return S_OK;
}

HRESULT OneRangeDriver::put_ChannelRange(std::int16_t* Index, std::int16_t* RangeIndex) {
    // Any range index is accepted and ignored; only null pointers fail.
    return Index && RangeIndex ? S_OK : E_POINTER;
}

HRESULT OneRangeDriver::get_ChannelUnitScale(std::int16_t* Index, std::int32_t* value) {
    if (!Index || !value) return E_POINTER;
    // The one scale, whatever the index.
    *value = UnitScale(0);
    return S_OK;
}
