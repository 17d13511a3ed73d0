/*
 * Binds the global Selector to a converter manager, first through the registry. Failing that, it
 * loads convsel.so from the program's folder, finds the class named ADCSelector in its type
 * library and asks the library's DllGetClassObject for a class factory. A manager that lists no
 * driver is released, leaving Selector null, and SelectorItem then asks the bound manager for a
 * driver by name.
 */
#include "CreateSelector.h"

#include "ClassRegistry.h"
#include "ComModule.h"
#include "DllServer.h"
#include "IClassFactory.h"
#include "TypeLib.h"

#include <QDir>
#include <QFileInfo>

IADCSelector* Selector = nullptr;

namespace {

const QString ManagerFile = QStringLiteral("convsel.so");
const QString ManagerClass = QStringLiteral("ADCSelector");

// The class identifier of the first class named ADCSelector in the library.
bool FindManagerClass(ITypeLib* library, CLSID* clsid) {
    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        TYPEKIND kind = TKIND_ENUM;
        if (FAILED(library->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS) continue;
        BSTR name = nullptr;
        if (FAILED(library->GetDocumentation(std::int32_t(i), &name, nullptr, nullptr, nullptr))) continue;
        const bool found = QStringFromBstr(name) == ManagerClass;
        SysFreeString(name);
        // The first coclass of that name settles the result: if its type information or attributes
        // cannot be had, false is returned without looking at later classes.
        if (!found) continue;
        ITypeInfo* info = nullptr;
        if (FAILED(library->GetTypeInfo(i, &info)) || !info) return false;
        TYPEATTR* attributes = nullptr;
        const bool ok = SUCCEEDED(info->GetTypeAttr(&attributes)) && attributes;
        if (ok) {
            *clsid = attributes->guid;
            info->ReleaseTypeAttr(attributes);
        }
        info->Release();
        return ok;
    }
    return false;
}

// A manager object from the class factory that the library's entry point gives.
IADCSelector* CreateFromEntryPoint(void* entry, const CLSID& clsid) {
    IUnknown* object = nullptr;
    if (CallFuncPtr(entry, clsid, IID_IUnknown, reinterpret_cast<void**>(&object)) != S_OK || !object)
        return nullptr;
    // Every interface obtained on the way is released; only the IADCSelector reference survives,
    // and the caller owns it.
    IADCSelector* result = nullptr;
    IClassFactory* factory = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory))) && factory) {
        IUnknown* instance = nullptr;
        if (factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&instance)) == S_OK && instance) {
            // A failed query leaves result null rather than whatever the call wrote.
            if (FAILED(instance->QueryInterface(IID_IADCSelector, reinterpret_cast<void**>(&result)))) result = nullptr;
        }
        if (instance) instance->Release();
        factory->Release();
    }
    object->Release();
    return result;
}

}  // namespace

void CreateSelectorFromFile(const QString& programFolder) {
    // Only the file beside the program, by its absolute path: never a search path.
    const QString path = QFileInfo(QDir(programFolder), ManagerFile).absoluteFilePath();
    // A module already loaded from that path is reused before it is loaded anew.
    HMODULE module = GetModuleHandle(path);
    if (!module) module = CoLoadLibrary(path, true);
    if (!module) return;
    const QString file = GetModuleFileName(module);
    if (file.size() < 5) return;

    ITypeLib* library = nullptr;
    if (FAILED(LoadTypeLib(OleStr(file), &library)) || !library) return;
    CLSID clsid;
    const bool found = FindManagerClass(library, &clsid);
    library->Release();
    if (!found) return;

    void* entry = GetProcAddress(module, "DllGetClassObject");
    if (!entry) return;
    if (IADCSelector* created = CreateFromEntryPoint(entry, clsid)) Selector = created;
}

void CreateSelector(const QString& programFolder) {
    IADCSelector* created = nullptr;
    // A failed creation resets created, so no value the call may have written is kept.
    if (FAILED(CoCreateInstance(CLSID_ADCSelector, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                IID_IADCSelector, reinterpret_cast<void**>(&created))))
        created = nullptr;
    Selector = created;
    if (!Selector) CreateSelectorFromFile(programFolder);
    if (Selector) {
        std::int32_t count = 0;
        // A count that cannot be read counts as zero, so the manager is dropped as one with no
        // drivers.
        if (FAILED(Selector->Count(&count))) count = 0;
        if (count < 1) {
            Selector->Release();
            Selector = nullptr;
        }
    }
    // This runs on every path, including after a fallback load that found nothing.
    CoFreeUnusedLibraries();
}

IADC* SelectorItem(const QString& name, QString& error) {
    if (!Selector) return nullptr;
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_BSTR;
    index.bstrVal = BstrFromQString(name);
    IADC* driver = nullptr;
    if (FAILED(Selector->Item(&index, &driver))) driver = nullptr;
    // Frees the BSTR made from name.
    VariantClear(&index);
    if (!driver) {
        BSTR text = nullptr;
        // Error is changed only when the manager's last error can be read; otherwise it keeps what
        // the caller put there.
        if (SUCCEEDED(Selector->get_LastError(&text))) error = TakeText(text);
    }
    return driver;
}
