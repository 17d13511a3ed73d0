#include "mDrivers.h"

#include "ClassRegistry.h"
#include "ComModule.h"
#include "TypeLib.h"
#include "cRegistry.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QString ManagerFolder;
QString DriversFolder;
std::vector<DriverEntry> DriverList;

namespace {

const QString DriverMark = QStringLiteral("GetADC");
const QString ManagerMarker = QStringLiteral("Convsel");

QString TakeBstr(BSTR text) {
    QString result = QStringFromBstr(text);
    SysFreeString(text);
    return result;
}

// True when the class answers the name "GetADC" with a member of exactly
// that name (the lookup itself ignores case).
bool HasDriverMark(ITypeInfo* info) {
    MEMBERID id = 0;
    const QString wanted = DriverMark;
    LPOLESTR names[] = {const_cast<LPOLESTR>(OleStr(wanted))};
    info->GetIDsOfNames(names, 1, &id);
    BSTR found = nullptr;
    UINT count = 0;
    if (FAILED(info->GetNames(id, &found, 1, &count)) || count < 1) return false;
    return TakeBstr(found) == DriverMark;
}

// The entry of a driver class; false, with nothing to add, when the class is
// no driver or any of its names or its identifier cannot be read.
bool ReadDriverClass(ITypeLib* library, ITypeInfo* info, const QString& path, DriverEntry& entry) {
    if (!HasDriverMark(info)) return false;
    BSTR text = nullptr;
    if (FAILED(info->GetDocumentation(MEMBERID_NIL, &text, nullptr, nullptr, nullptr))) return false;
    entry.ClassName = TakeBstr(text);
    text = nullptr;
    if (FAILED(library->GetDocumentation(-1, &text, nullptr, nullptr, nullptr))) return false;
    entry.LibName = TakeBstr(text);
    entry.Path = path;
    entry.Name = QString(entry.ClassName).replace('_', '-');
    entry.ProgId = entry.LibName + '.' + entry.ClassName;

    // A registered class is created as registered; an unregistered one keeps
    // the identifier its type library declares. Discovery never runs a
    // plug-in's self-registration: that would execute every file dropped
    // into Drivers and rewrite the class registry at each start.
    if (SUCCEEDED(CLSIDFromProgID(entry.ProgId, &entry.Clsid))) return true;
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetTypeAttr(&attributes)) || !attributes) return false;
    entry.Clsid = attributes->guid;
    info->ReleaseTypeAttr(attributes);
    return true;
}

}  // namespace

std::int32_t DriverCount() { return static_cast<std::int32_t>(DriverList.size()); }

void InitPaths() {
    ManagerFolder = QFileInfo(ModuleFileNameOfAddress(&DriverList)).absolutePath();
    // The root folder: "/" + "Drivers" must not become "//Drivers".
    if (ManagerFolder.endsWith('/')) ManagerFolder.chop(1);
    DriversFolder = ManagerFolder + "/Drivers";
}

void WriteManagerKey() {
    cRegistry registry;
    QString marker;
    if (registry.GetStringValue(HKEY_CURRENT_USER, ManagerKey, "", marker) && marker == ManagerMarker) return;
    registry.CreateKey(HKEY_CURRENT_USER, ManagerKey);
    registry.SetStringValue(HKEY_CURRENT_USER, ManagerKey, "", ManagerMarker);
    registry.SetDWORDValue(HKEY_CURRENT_USER, ManagerKey, "Major", ConvselMajor);
    registry.SetDWORDValue(HKEY_CURRENT_USER, ManagerKey, "Minor", ConvselMinor);
    registry.SetDWORDValue(HKEY_CURRENT_USER, ManagerKey, "Revision", ConvselRevision);
    registry.SetStringValue(HKEY_CURRENT_USER, ManagerKey, "Path", ManagerFolder);
    registry.SetStringValue(HKEY_CURRENT_USER, ManagerKey, "DriversPath", DriversFolder);
}

void ClearDrivers() { DriverList.clear(); }

void EnumDrivers() {
    ClearDrivers();
    // Plain files only: folders, hidden files, sockets and pipes named *.adc
    // are skipped. Sorted by name so every file system gives the same list.
    QDir folder(DriversFolder);
    folder.setNameFilters({QStringLiteral("*.adc")});
    folder.setFilter(QDir::Files | QDir::CaseSensitive);
    folder.setSorting(QDir::Unsorted);
    QStringList names = folder.entryList();
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        const QString path = DriversFolder + '/' + name;
        ITypeLib* library = nullptr;
        if (SUCCEEDED(LoadTypeLib(OleStr(path), &library)) && library) ScanTypeLib(library, path);
        if (library) library->Release();
    }
}

void ScanTypeLib(ITypeLib* library, const QString& path) {
    if (!library) return;
    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        TYPEKIND kind = TKIND_ENUM;
        if (FAILED(library->GetTypeInfoType(i, &kind))) kind = TKIND_ENUM;
        if (kind == TKIND_COCLASS) AddDriverClass(library, i, path);
    }
}

void AddDriverClass(ITypeLib* library, UINT index, const QString& path) {
    ITypeInfo* info = nullptr;
    if (FAILED(library->GetTypeInfo(index, &info)) || !info) return;
    DriverEntry entry;
    const bool found = ReadDriverClass(library, info, path, entry);
    info->Release();
    if (found) DriverList.push_back(std::move(entry));
}
