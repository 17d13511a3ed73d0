#include "mDrivers.h"

#include "ClassRegistry.h"
#include "ComModule.h"
#include "TypeLib.h"
#include "cRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

QString ManagerFolder;
QString DriversFolder;
std::vector<DriverEntry> DriverList;

// Why a file in Drivers gives no driver, and which drivers share a name: a
// missing driver is otherwise a mystery to whoever installed it.
Q_LOGGING_CATEGORY(lcDiscovery, "convsel.discovery")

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

// Tells one finding about a file, once per process: discovery runs at every
// selection, and the same file says the same again.
void Report(const QString& path, const QString& finding) {
    static std::set<std::pair<QString, QString>> told;
    if (told.emplace(path, finding).second) qCWarning(lcDiscovery).noquote() << path + ": " + finding;
}

// Why a file gave no type library: unreadable, not a library, or a library without one.
QString FileSkipReason(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return QStringLiteral("skipped, cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    unsigned char magic[SELFMAG] = {};
    const ssize_t got = ::read(fd, magic, sizeof magic);
    ::close(fd);
    if (got != SELFMAG || std::memcmp(magic, ELFMAG, SELFMAG) != 0)
        return QStringLiteral("skipped, not a plug-in library");
    return QStringLiteral("skipped, the library carries no readable type library");
}

// The entry of a driver class; an empty text, or the reason the class is
// left out: no driver, or a name or identifier that cannot be read.
QString ReadDriverClass(ITypeLib* library, ITypeInfo* info, const QString& path, DriverEntry& entry) {
    if (!HasDriverMark(info)) return QStringLiteral("it has no member GetADC");
    BSTR text = nullptr;
    if (FAILED(info->GetDocumentation(MEMBERID_NIL, &text, nullptr, nullptr, nullptr)))
        return QStringLiteral("its name cannot be read");
    entry.ClassName = TakeBstr(text);
    text = nullptr;
    if (FAILED(library->GetDocumentation(-1, &text, nullptr, nullptr, nullptr)))
        return QStringLiteral("the name of its type library cannot be read");
    entry.LibName = TakeBstr(text);
    entry.Path = path;
    entry.Name = QString(entry.ClassName).replace('_', '-');
    entry.ProgId = entry.LibName + '.' + entry.ClassName;

    // A registered class is created as registered; an unregistered one keeps
    // the identifier its type library declares. Discovery never runs a
    // plug-in's self-registration: that would execute every file dropped
    // into Drivers and rewrite the class registry at each start.
    if (SUCCEEDED(CLSIDFromProgID(entry.ProgId, &entry.Clsid))) return {};
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetTypeAttr(&attributes)) || !attributes) return QStringLiteral("its identifier cannot be read");
    entry.Clsid = attributes->guid;
    info->ReleaseTypeAttr(attributes);
    return {};
}

// Entries that look alike in a list of names; the first is the one a name selects.
void ReportSharedNames() {
    std::map<QString, std::vector<const DriverEntry*>> byName;
    for (const DriverEntry& entry : DriverList) byName[entry.Name].push_back(&entry);
    for (const auto& [name, entries] : byName) {
        if (entries.size() < 2) continue;
        QStringList sources;
        for (const DriverEntry* entry : entries) sources << entry->Path + " (" + entry->ProgId + ")";
        Report(name, QStringLiteral("display name shown %1 times, from %2; selecting it by name gives the first")
                         .arg(entries.size())
                         .arg(sources.join(", ")));
    }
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
        else Report(path, FileSkipReason(path));
        if (library) library->Release();
    }
    ReportSharedNames();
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
    if (FAILED(library->GetTypeInfo(index, &info)) || !info) {
        Report(path, QStringLiteral("class %1 skipped, its description cannot be read").arg(index));
        return;
    }
    DriverEntry entry;
    const QString skipped = ReadDriverClass(library, info, path, entry);
    if (!skipped.isEmpty()) {
        BSTR name = nullptr;
        const QString className =
            SUCCEEDED(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr)) ? TakeBstr(name)
                                                                                               : QString::number(index);
        Report(path, QStringLiteral("class %1 skipped, %2").arg(className, skipped));
    }
    info->Release();
    if (skipped.isEmpty()) DriverList.push_back(std::move(entry));
}
