/*
 * Serves the one creatable class and its type library. The first DllGetClassObject call for
 * CLSID_ADCSelector runs Main, then hands out a class factory that builds objects through
 * ADCSelector::Create and is counted in ConvselLocks. DllCanUnloadNow reads the same locks.
 * Registration records the class, its ProgId, this library's file and LIBID_Convsel.
 * LoadConvselTypeLib builds the type library from QuillTypeLibImage, which is described by the
 * constant tables below through QUILL_TYPELIB.
 */
#include "Convsel.h"

#include "ADCSelector.h"
#include "ClassRegistry.h"
#include "ComModule.h"
#include "TypeLib.h"
#include "TypeLibDesc.h"
#include "cClassFactory.h"
#include "mDrivers.h"

#include <mutex>

// constinit makes the count statically initialized, so it is valid before any dynamic initializer
// runs.
constinit ServerLocks ConvselLocks;

namespace {

constexpr const char* ItemParams[] = {"Index"};
// Item is listed sixth but carries DISPID 0, so it is the default member; it takes one parameter,
// Index.
constexpr typelib::Member SelectorMembers[] = {
    {DispidMajor, "Major", INVOKE_PROPERTYGET},
    {DispidMinor, "Minor", INVOKE_PROPERTYGET},
    {DispidRevision, "Revision", INVOKE_PROPERTYGET},
    {DispidCount, "Count", INVOKE_FUNC},
    {DispidDevices, "Devices", INVOKE_PROPERTYGET},
    {DispidItem, "Item", INVOKE_FUNC, ItemParams},
    {DispidLastError, "LastError", INVOKE_PROPERTYGET},
};
constexpr typelib::Impl SelectorImpls[] = {{"_ADCSelector", IID_IADCSelector, IMPLTYPEFLAG_FDEFAULT}};
constexpr typelib::Type ConvselTypes[] = {
    typelib::Interface("_ADCSelector", IID_IADCSelector,
                       TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION,
                       SelectorMembers),
    typelib::CoClass("ADCSelector", CLSID_ADCSelector, SelectorImpls),
    typelib::Type{TKIND_ALIAS, "ADCSelector___v0", IID_ADCSelectorV0, TYPEFLAG_FHIDDEN},
};
constexpr typelib::Library ConvselLibrary{"Convsel", LIBID_Convsel, 2, 1, "Converter manager", ConvselTypes};

const QString SelectorProgId = QStringLiteral("Convsel.ADCSelector");

// ConvselLocks lives in this library, so the file found for its address is this library's own
// path, which is then registered as the in-process server.
QString OwnFile() { return ModuleFileNameOfAddress(&ConvselLocks); }

}  // namespace

QUILL_TYPELIB(ConvselLibrary)

void Main() {
    static std::once_flag started;
    // Concurrent first calls wait until one start finishes. The order matters: the paths come
    // first because the key stores them and discovery reads DriversFolder.
    std::call_once(started, [] {
        InitPaths();
        WriteManagerKey();
        EnumDrivers();
    });
}

HRESULT LoadConvselTypeLib(ITypeLib** library) {
    return CreateTypeLibFromImage(QuillTypeLibImage.data(), QuillTypeLibImage.size(), library);
}

#define CONVSEL_EXPORT extern "C" __attribute__((visibility("default")))

CONVSEL_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    // *object is cleared before the class check, so every failure leaves it null.
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_ADCSelector)) return CLASS_E_CLASSNOTAVAILABLE;
    // Main runs before the factory exists, so the driver list is ready for the first object.
    Main();
    auto* factory = new cClassFactory(&ADCSelector::Create, ConvselLocks);
    const HRESULT hr = factory->QueryInterface(iid, object);
    // The factory's starting reference is dropped after the query, so the caller holds the only
    // one and a failed query frees the factory.
    factory->Release();
    return hr;
}

CONVSEL_EXPORT HRESULT DllCanUnloadNow() { return ConvselLocks.CanUnloadNow(); }

CONVSEL_EXPORT HRESULT DllRegisterServer() {
    return RegisterInprocServer(CLSID_ADCSelector, SelectorProgId, OwnFile(), LIBID_Convsel);
}

CONVSEL_EXPORT HRESULT DllUnregisterServer() { return UnregisterInprocServer(CLSID_ADCSelector, SelectorProgId); }
