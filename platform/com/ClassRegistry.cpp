/*
 * Implements class lookup and registration on the HKEY_CLASSES_ROOT registry store. A ProgID leads
 * to a CLSID through "<ProgID>\CLSID", and a CLSID to a server path through its InprocServer32
 * key. Creation loads that server with CoLoadLibrary and calls its DllGetClassObject.
 * CoCreateInstance asks CoGetClassObject for an IClassFactory, creates one object and releases the
 * factory. Values are stored as ANSI bytes through ToAnsi and FromAnsi.
 */
#include "ClassRegistry.h"

#include "Ansi.h"
#include "ComModule.h"
#include "EntryPoints.h"
#include "IClassFactory.h"
#include "Registry.h"

namespace {

std::string KeyText(const QString& text) { return text.toStdString(); }

// Default value of a key below HKEY_CLASSES_ROOT, as text (ANSI in the store).
bool ReadDefault(const QString& subKey, QString* text) {
    HKEY key = 0;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, KeyText(subKey), KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD size = 0;
    // The first query only asks for the size; only string types with a nonzero size are read.
    bool ok = RegQueryValueEx(key, "", &type, nullptr, &size) == ERROR_SUCCESS && size > 0 &&
              (type == REG_SZ || type == REG_EXPAND_SZ);
    QByteArray data;
    if (ok) {
        data.resize(qsizetype(size));
        ok = RegQueryValueEx(key, "", &type, reinterpret_cast<std::uint8_t*>(data.data()), &size) == ERROR_SUCCESS;
        // The second query reports how many bytes it wrote, and the buffer is cut to that.
        data.truncate(qsizetype(size));
    }
    RegCloseKey(key);
    if (!ok) return false;
    // A stored value may end with a NUL; the text stops at the first one.
    const qsizetype nul = data.indexOf('\0');
    if (nul >= 0) data.truncate(nul);
    *text = FromAnsi(data);
    return true;
}

// Creates the key and writes a string value (without a terminating NUL, as
// the settings class writes them).
bool WriteString(const QString& subKey, const char* name, const QString& text) {
    HKEY key = 0;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, KeyText(subKey), KEY_WRITE, &key) != ERROR_SUCCESS) return false;
    const QByteArray data = ToAnsi(text);
    const bool ok = RegSetValueEx(key, name, REG_SZ, reinterpret_cast<const std::uint8_t*>(data.constData()),
                                  DWORD(data.size())) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// Deletes a key and everything below it.
void DeleteTree(const QString& subKey) {
    HKEY key = 0;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, KeyText(subKey), KEY_READ, &key) != ERROR_SUCCESS) return;
    std::vector<std::string> children;
    std::string name;
    // Children are collected before any deletion so the enumeration indices do not shift
    // underneath the loop.
    for (DWORD i = 0; RegEnumKeyEx(key, i, &name) == ERROR_SUCCESS; ++i) children.push_back(name);
    RegCloseKey(key);
    // Each child subtree is deleted first, so every key is empty when RegDeleteKey reaches it.
    for (const std::string& child : children) DeleteTree(subKey + '\\' + QString::fromStdString(child));
    RegDeleteKey(HKEY_CLASSES_ROOT, KeyText(subKey));
}

// Characters outside the ANSI code page do not survive the round trip and make this false.
bool Representable(const QString& text) { return FromAnsi(ToAnsi(text)) == text; }

}  // namespace

HRESULT CLSIDFromProgID(const QString& progId, CLSID* clsid) {
    if (!clsid) return E_INVALIDARG;
    QString text;
    // An empty ProgID, a missing key and an unparsable GUID all give CO_E_CLASSSTRING.
    if (progId.isEmpty() || !ReadDefault(progId + "\\CLSID", &text)) return CO_E_CLASSSTRING;
    return GuidFromString(text, clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CoGetClassObject(REFCLSID clsid, std::uint32_t context, void*, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Only in-process servers can be found; a context without that bit gets REGDB_E_CLASSNOTREG.
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    QString path;
    if (!ReadDefault("CLSID\\" + GuidToString(clsid) + "\\InprocServer32", &path) || path.isEmpty())
        return REGDB_E_CLASSNOTREG;
    // With autoFree the library joins the table that CoFreeUnusedLibraries unloads from.
    HMODULE module = CoLoadLibrary(path, true);
    if (!module) return CO_E_DLLNOTFOUND;
    void* entry = GetProcAddress(module, "DllGetClassObject");
    if (!entry) return CO_E_ERRORINDLL;
    return CallGetClassObject(entry, clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t context, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    // Guards against a server that reports success but returns no factory.
    if (!factory) return E_UNEXPECTED;
    hr = factory->CreateInstance(outer, iid, object);
    // The factory is released whether CreateInstance succeeded or not.
    factory->Release();
    return hr;
}

HRESULT RegisterInprocServer(REFCLSID clsid, const QString& progId, const QString& serverPath, REFGUID typeLib) {
    // A path the store's code page cannot hold would register another file.
    if (progId.isEmpty() || serverPath.isEmpty() || !Representable(serverPath)) return SELFREG_E_CLASS;
    const QString clsidText = GuidToString(clsid);
    const QString classKey = "CLSID\\" + clsidText;
    // The && chain stops at the first failed write; keys written before it stay, and the result is
    // SELFREG_E_CLASS.
    const bool ok = WriteString(progId, "", progId) && WriteString(progId + "\\CLSID", "", clsidText) &&
                    WriteString(classKey, "", progId) && WriteString(classKey + "\\InprocServer32", "", serverPath) &&
                    WriteString(classKey + "\\InprocServer32", "ThreadingModel", "Apartment") &&
                    WriteString(classKey + "\\ProgID", "", progId) &&
                    WriteString(classKey + "\\TypeLib", "", GuidToString(typeLib));
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterInprocServer(REFCLSID clsid, const QString& progId) {
    const QString clsidText = GuidToString(clsid);
    QString registered;
    // The ProgID goes only when it still names this class.
    if (!progId.isEmpty() && ReadDefault(progId + "\\CLSID", &registered) &&
        registered.compare(clsidText, Qt::CaseInsensitive) == 0)
        DeleteTree(progId);
    // The CLSID tree goes in every case, and the result is S_OK even when nothing was registered.
    DeleteTree("CLSID\\" + clsidText);
    return S_OK;
}
