// A driver as a program gets it: the converter manager bound from the
// build's bin/ folder (convsel.so beside Drivers/), the driver created by
// its display name.
#pragma once

#include "ConverterManager.h"
#include "CreateSelector.h"
#include "IADC.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace quilltest {

// Null (with a test failure) when the manager or the driver cannot be had.
inline IADC* DriverThroughConvsel(const QString& name) {
    if (!Selector) CreateSelector(BinDir());
    if (!Selector) {
        ADD_FAILURE() << "convsel.so cannot be bound from " << BinDir().toStdString();
        return nullptr;
    }
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_BSTR;
    index.bstrVal = BstrFromQString(name);
    IADC* driver = nullptr;
    Selector->Item(&index, &driver);
    VariantClear(&index);
    if (!driver) {
        BSTR error = nullptr;
        Selector->get_LastError(&error);
        ADD_FAILURE() << "Convsel cannot create " << name.toStdString() << ": " << QStringFromBstr(error).toStdString();
        SysFreeString(error);
    }
    return driver;
}

}  // namespace quilltest
