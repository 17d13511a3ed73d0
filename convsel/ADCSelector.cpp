/*
 * Exposes the ADC drivers in DriverList to automation clients and creates a driver object on
 * request. Item turns a variant index into a position, either numeric or by driver name.
 * CreateDriver then instantiates that entry through COM registration or, failing that, straight
 * from its plug-in file. Lookup and creation failures are not reported through the HRESULT: Item
 * returns S_OK with a null driver and leaves a message in LastErrorText, which LastError reads
 * back. Invoke routes late-bound calls to the same methods, and each live object holds a module
 * lock through ConvselLocks.
 */
#include "ADCSelector.h"

#include "ClassRegistry.h"
#include "ComModule.h"
#include "Convsel.h"
#include "DllServer.h"
#include "IADC.h"
#include "IClassFactory.h"
#include "mDrivers.h"

#include <QLocale>

#include <cmath>
#include <exception>
#include <limits>
#include <utility>

namespace {

// These are the dispatch error codes Invoke returns for a wrong argument count or for named
// arguments.
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHResult(0x8002000Eu);
inline constexpr HRESULT DISP_E_NONAMEDARGS = MakeHResult(0x80020007u);

// Shared by every object of the library; set by failures of Item only.
QString LastErrorText;

QString Quoted(const QString& text) { return '"' + text + '"'; }

// What an Item index asks for.
struct DriverIndex {
    enum Kind { Position, Name, Invalid } kind = Invalid;
    double position = 0;
    QString name;
};

DriverIndex PositionIndex(double value) { return {DriverIndex::Position, value, {}}; }

// A text that reads as a number selects by position, never by name.
DriverIndex TextIndex(const QString& text) {
    // The C locale with group separators rejected makes "1.5" a number under any user locale and
    // "1,000" a name. The text is trimmed, so " 3 " selects position 3.
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = numbers.toDouble(text.trimmed(), &ok);
    if (ok && std::isfinite(value)) return PositionIndex(value);
    return {DriverIndex::Name, 0, text};
}

// Numbers of any kind, booleans, the empty value (0) and texts are indexes;
// null, dates, objects and arrays are not. A variant passed by reference
// holds the caller's variable.
DriverIndex ReadIndex(const VARIANT& index, bool nested = false) {
    // VT_BYREF is masked off so one switch handles both direct values and references to them.
    const VARTYPE type = index.vt & ~VT_BYREF;
    const bool byRef = index.vt & VT_BYREF;
    if (byRef && !index.byref) return {};
    // A referenced variant is followed one level only; a second level of nesting is rejected.
    if (index.vt == (VT_BYREF | VT_VARIANT)) return nested ? DriverIndex{} : ReadIndex(*index.pvarVal, true);
    // Direct values are read from the variant's union, whose members all begin where iVal does.
    const void* data = byRef ? index.byref : static_cast<const void*>(&index.iVal);
    switch (type) {
        // Empty given directly counts as position 0, but a reference to an empty value is
        // rejected.
        case VT_EMPTY: return byRef ? DriverIndex{} : PositionIndex(0);
        case VT_I2: return PositionIndex(*static_cast<const std::int16_t*>(data));
        // VARIANT_TRUE is -1, so True selects position -1 and is reported out of range, while
        // False selects driver 0.
        case VT_BOOL: return PositionIndex(*static_cast<const VARIANT_BOOL*>(data));
        case VT_I4: return PositionIndex(*static_cast<const std::int32_t*>(data));
        case VT_UI1: return PositionIndex(*static_cast<const std::uint8_t*>(data));
        case VT_R4: return PositionIndex(*static_cast<const float*>(data));
        case VT_R8: return PositionIndex(*static_cast<const double*>(data));
        case VT_BSTR: return TextIndex(QStringFromBstr(*static_cast<const BSTR*>(data)));
        default: return {};
    }
}

// A 16-bit position rounded to the nearest, halves to even; -1 when the
// value lies outside the 16-bit range.
std::int32_t RoundPosition(double value) {
    // The negated test also catches NaN. For example, 2.5 rounds to 2, 3.5 to 4, and 40000 gives
    // -1. Negative values inside the range pass through, and Item rejects them.
    const double rounded = std::nearbyint(value);
    if (!(rounded >= std::numeric_limits<std::int16_t>::min() && rounded <= std::numeric_limits<std::int16_t>::max()))
        return -1;
    return static_cast<std::int32_t>(rounded);
}

// One reference, released when the holder goes out of scope (also when a
// plug-in throws out of its factory).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (object_) object_->Release();
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    // out() hands the slot to a COM out parameter. A pointer already held would be overwritten
    // without Release, so it is used only on empty holders.
    void** out() { return reinterpret_cast<void**>(&object_); }
    T* release() { return std::exchange(object_, nullptr); }
    void reset(T* replacement = nullptr) {
        if (T* old = std::exchange(object_, replacement)) old->Release();
    }

private:
    T* object_ = nullptr;
};

// A new object from the plug-in file itself, for classes that are not
// registered (or whose registration is broken).
IUnknown* CreateFromFile(const DriverEntry& entry) {
    // A module already loaded in the process is reused; otherwise CoLoadLibrary loads it with
    // automatic freeing allowed.
    HMODULE module = GetModuleHandle(entry.Path);
    if (!module) module = CoLoadLibrary(entry.Path, true);
    if (!module) return nullptr;
    void* entryPoint = GetProcAddress(module, "DllGetClassObject");
    if (!entryPoint) return nullptr;
    Ref<IUnknown> classObject;
    // Any result other than S_OK counts as failure.
    if (CallFuncPtr(entryPoint, entry.Clsid, IID_IUnknown, classObject.out()) != S_OK || !classObject.get())
        return nullptr;
    Ref<IClassFactory> factory;
    if (FAILED(classObject->QueryInterface(IID_IClassFactory, factory.out())) || !factory.get()) return nullptr;
    // The class object is released as soon as the factory is in hand.
    classObject.reset();
    Ref<IUnknown> object;
    if (factory->CreateInstance(nullptr, IID_IUnknown, object.out()) != S_OK) return nullptr;
    return object.release();
}

}  // namespace

// The module lock keeps the library loaded while this object lives; the destructor releases it.
ADCSelector::ADCSelector() { ConvselLocks.Lock(); }

ADCSelector::~ADCSelector() { ConvselLocks.Unlock(); }

HRESULT ADCSelector::Create(REFIID iid, void** object) {
    auto* selector = new ADCSelector;
    const HRESULT hr = selector->QueryInterface(iid, object);
    selector->Release();
    return hr;
}

HRESULT ADCSelector::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    // All four interface ids are answered with the same IADCSelector pointer.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IADCSelector || iid == IID_ADCSelectorV0) {
        *object = static_cast<IADCSelector*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ADCSelector::AddRef() { return ++refs_; }

ULONG ADCSelector::Release() {
    const ULONG left = --refs_;
    // The count is returned from a local because the object may already be deleted.
    if (!left) delete this;
    return left;
}

HRESULT ADCSelector::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT ADCSelector::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    ITypeLib* library = nullptr;
    // The type library is loaded on every call and released once the type information has been
    // taken from it.
    HRESULT hr = LoadConvselTypeLib(&library);
    if (FAILED(hr)) return hr;
    hr = library->GetTypeInfoOfGuid(IID_IADCSelector, info);
    library->Release();
    return hr;
}

HRESULT ADCSelector::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) {
    ITypeInfo* info = nullptr;
    HRESULT hr = GetTypeInfo(0, lcid, &info);
    if (FAILED(hr)) return hr;
    hr = info->GetIDsOfNames(names, count, ids);
    info->Release();
    return hr;
}

HRESULT ADCSelector::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                            UINT*) {
    // Only method calls and property reads are served; property puts get DISP_E_MEMBERNOTFOUND.
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
    const UINT args = params ? params->cArgs : 0;
    if (params && params->cNamedArgs) return DISP_E_NONAMEDARGS;
    // Item takes exactly one argument and every other member takes none. A wrong count on an id
    // from DispidItem to DispidLastError is a parameter-count error; an id outside that range is
    // unknown.
    if (args != (id == DispidItem ? 1u : 0u)) {
        if (id < DispidItem || id > DispidLastError) return DISP_E_MEMBERNOTFOUND;
        return DISP_E_BADPARAMCOUNT;
    }
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = S_OK;
    switch (id) {
        case DispidItem: {
            IADC* driver = nullptr;
            hr = Item(&params->rgvarg[0], &driver);
            // Item returns S_OK even when lookup fails, so the caller may receive VT_DISPATCH
            // holding null and must consult LastError.
            value.vt = VT_DISPATCH;
            value.pdispVal = driver;
            break;
        }
        case DispidMajor: value.vt = VT_I2; hr = get_Major(&value.iVal); break;
        case DispidMinor: value.vt = VT_I2; hr = get_Minor(&value.iVal); break;
        case DispidRevision: value.vt = VT_I2; hr = get_Revision(&value.iVal); break;
        case DispidCount: value.vt = VT_I4; hr = Count(&value.lVal); break;
        case DispidDevices: value.vt = VT_ARRAY | VT_BSTR; hr = get_Devices(&value.parray); break;
        case DispidLastError: value.vt = VT_BSTR; hr = get_LastError(&value.bstrVal); break;
        default: return DISP_E_MEMBERNOTFOUND;
    }
    // The caller's previous result is cleared before being overwritten. On failure, the partly
    // filled value is freed instead.
    if (result && SUCCEEDED(hr)) {
        VariantClear(result);
        *result = value;
    } else {
        VariantClear(&value);
    }
    return hr;
}

HRESULT ADCSelector::get_Major(std::int16_t* value) {
    if (!value) return E_POINTER;
    *value = ConvselMajor;
    return S_OK;
}

HRESULT ADCSelector::get_Minor(std::int16_t* value) {
    if (!value) return E_POINTER;
    *value = ConvselMinor;
    return S_OK;
}

HRESULT ADCSelector::get_Revision(std::int16_t* value) {
    if (!value) return E_POINTER;
    *value = ConvselRevision;
    return S_OK;
}

HRESULT ADCSelector::Count(std::int32_t* value) {
    if (!value) return E_POINTER;
    *value = DriverCount();
    return S_OK;
}

HRESULT ADCSelector::get_Devices(SAFEARRAY** value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    SafeArrayPtr names(SafeArrayCreateVector(VT_BSTR, 0, ULONG(DriverList.size())));
    if (!names) return E_OUTOFMEMORY;
    for (std::int32_t i = 0; i < DriverCount(); ++i) {
        const BstrPtr name(BstrFromQString(DriverList[std::size_t(i)].Name));
        // SafeArrayPutElement stores its own copy of the string, so the local one is freed each
        // pass. On failure the holder frees the array and *value stays null.
        const HRESULT hr = SafeArrayPutElement(names.get(), &i, name.get());
        if (FAILED(hr)) return hr;
    }
    *value = names.release();
    return S_OK;
}

HRESULT ADCSelector::Item(VARIANT* Index, IADC** value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    // Every index or lookup failure returns S_OK with *value null; only a null out pointer yields
    // an error code.
    if (!Index) {
        LastErrorText = QStringLiteral("Invalid driver index!");
        return S_OK;
    }
    const DriverIndex index = ReadIndex(*Index);
    std::int32_t position = -1;
    switch (index.kind) {
        case DriverIndex::Invalid:
            LastErrorText = QStringLiteral("Invalid driver index!");
            return S_OK;
        case DriverIndex::Name:
            // Names compare exactly and case-sensitively, and the first entry with that name wins.
            position = FindDriver(index.name);
            if (position < 0) {
                LastErrorText = "Driver " + Quoted(index.name) + " not found!";
                return S_OK;
            }
            break;
        case DriverIndex::Position:
            // Positions are 0-based. With three drivers, 2.4 selects the last one, while 2.6
            // rounds to 3 and is out of range.
            position = RoundPosition(index.position);
            if (position < 0 || position >= DriverCount()) {
                LastErrorText = QStringLiteral("Driver index out of range!");
                return S_OK;
            }
            break;
    }
    *value = CreateDriver(DriverList[std::size_t(position)]);
    return S_OK;
}

HRESULT ADCSelector::get_LastError(BSTR* value) {
    if (!value) return E_POINTER;
    *value = BstrFromQString(LastErrorText);
    return S_OK;
}

std::int32_t ADCSelector::FindDriver(const QString& text) {
    for (std::int32_t i = 0; i < DriverCount(); ++i)
        if (DriverList[std::size_t(i)].Name == text) return i;
    return -1;
}

IADC* ADCSelector::CreateDriver(const DriverEntry& entry) {
    try {
        Ref<IUnknown> object;
        // Any result other than S_OK from the registered in-process or local server falls back to
        // loading the plug-in file directly.
        if (CoCreateInstance(entry.Clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                             object.out()) != S_OK) {
            object.reset(CreateFromFile(entry));
        }
        if (!object.get()) {
            LastErrorText = "Please reinstall " + Quoted(entry.Name) + " driver!";
        } else {
            Ref<IADC> driver;
            // An object without IADC is reported as a driver of the wrong version.
            if (SUCCEEDED(object->QueryInterface(IID_IADC, driver.out())) && driver.get()) return driver.release();
            LastErrorText = "Incorrect driver version " + Quoted(entry.Name) + "!";
        }
    } catch (const std::exception& failure) {
        // A plug-in that throws out of its entry point or its factory.
        LastErrorText =
            "Error: unable to create " + Quoted(entry.Name) + "!\r\n" + QString::fromLocal8Bit(failure.what());
    } catch (...) {
        LastErrorText = "Error: unable to create " + Quoted(entry.Name) + "!\r\nUnknown error";
    }
    // This is reached only on failure, and lets COM unload libraries that are no longer in use,
    // such as one loaded by the failed attempt.
    CoFreeUnusedLibraries();
    return nullptr;
}
