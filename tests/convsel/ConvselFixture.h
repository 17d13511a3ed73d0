// Helpers of the converter-manager tests: manager folders made of a copy of
// convsel.so and fixture plug-ins, entry-point calls, and a manager object
// taken straight from one folder's convsel.so.
#pragma once

#include "ComModule.h"
#include "EntryPoints.h"
#include "IADC.h"
#include "IADCSelector.h"
#include "IClassFactory.h"
#include "Registry.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace convseltest {

// A built fixture plug-in, by its file name without ".adc".
inline QString Fixture(const QString& name) { return QStringLiteral(CONVSEL_FIXTURES) + '/' + name + ".adc"; }

inline QString ConvselLibrary() { return QStringLiteral(CONVSEL_LIBRARY); }

// A new empty folder below the test's temporary root.
inline QString NewFolder(const QString& stem) {
    static int made = 0;
    const QString path = quilltest::TempRoot() + '/' + stem + QString::number(++made);
    QDir().mkpath(path);
    return path;
}

inline void CopyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString() << " -> " << to.toStdString();
}

// (file name in Drivers, fixture name) pairs.
using DriverFiles = std::vector<std::pair<QString, QString>>;

// A folder holding a copy of convsel.so and, unless withDrivers is false,
// a Drivers folder with the given fixture plug-ins.
inline QString MakeManagerFolder(const DriverFiles& drivers, bool withDrivers = true) {
    const QString folder = NewFolder(QStringLiteral("manager"));
    CopyFile(ConvselLibrary(), folder + "/convsel.so");
    if (withDrivers) {
        QDir().mkpath(folder + "/Drivers");
        for (const auto& [file, fixture] : drivers) CopyFile(Fixture(fixture), folder + "/Drivers/" + file);
    }
    return folder;
}

// Calls an entry point without arguments (DllRegisterServer, ...) of a library.
inline HRESULT CallExport(const QString& library, const char* name) {
    HMODULE module = LoadLibrary(library);
    if (!module) return CO_E_DLLNOTFOUND;
    const HRESULT hr = CallEntryPoint(GetProcAddress(module, name));
    FreeLibrary(module);
    return hr;
}

// A manager object from the class factory of folder's convsel.so, without
// the component registry.
inline IADCSelector* OpenManager(const QString& folder) {
    HMODULE module = CoLoadLibrary(folder + "/convsel.so", true);
    if (!module) return nullptr;
    IClassFactory* factory = nullptr;
    if (CallGetClassObject(GetProcAddress(module, "DllGetClassObject"), CLSID_ADCSelector, IID_IClassFactory,
                           reinterpret_cast<void**>(&factory)) != S_OK)
        return nullptr;
    IADCSelector* selector = nullptr;
    factory->CreateInstance(nullptr, IID_IADCSelector, reinterpret_cast<void**>(&selector));
    factory->Release();
    return selector;
}

inline QString TakeBstr(BSTR text) {
    QString result = QStringFromBstr(text);
    SysFreeString(text);
    return result;
}

inline QStringList Devices(IADCSelector* selector) {
    SAFEARRAY* names = nullptr;
    EXPECT_EQ(selector->get_Devices(&names), S_OK);
    QStringList result;
    std::int32_t low = 0, high = -1;
    SafeArrayGetLBound(names, 1, &low);
    SafeArrayGetUBound(names, 1, &high);
    EXPECT_EQ(low, 0);
    for (std::int32_t i = low; i <= high; ++i) {
        BSTR name = nullptr;
        SafeArrayGetElement(names, &i, &name);
        result << TakeBstr(name);
    }
    SafeArrayDestroy(names);
    return result;
}

inline std::int32_t Count(IADCSelector* selector) {
    std::int32_t count = -1;
    EXPECT_EQ(selector->Count(&count), S_OK);
    return count;
}

inline QString LastError(IADCSelector* selector) {
    BSTR text = nullptr;
    EXPECT_EQ(selector->get_LastError(&text), S_OK);
    return TakeBstr(text);
}

// ADCName of a driver, and the plug-in file it was created from (the
// fixture drivers report it in LastError).
inline QString DriverName(IADC* driver) {
    BSTR text = nullptr;
    driver->get_ADCName(&text);
    return TakeBstr(text);
}
inline QString DriverFile(IADC* driver) {
    BSTR text = nullptr;
    driver->get_LastError(&text);
    return TakeBstr(text);
}

// Each test works on a registry store of its own, so registrations made by
// one test never reach another run in the same process.
class ConvselTest : public ::testing::Test {
protected:
    void SetUp() override { RegUseStore((NewFolder(QStringLiteral("registry")) + "/registry.db").toStdString()); }
    void TearDown() override { CoFreeUnusedLibraries(); }
};

}  // namespace convseltest
