/*
 * Windows-style registry entry points: each one forwards its arguments unchanged to the single
 * process-wide RegistryStore and returns that store's status code, so this layer checks nothing
 * itself.
 */
#include "Registry.h"

#include "RegistryStore.h"

// disposition is passed on even when it is null, which is its default.
LONG RegCreateKeyEx(HKEY key, const std::string& subKey, DWORD access, HKEY* result, DWORD* disposition) {
    return RegistryStore::Instance().CreateKey(key, subKey, access, result, disposition);
}

LONG RegOpenKeyEx(HKEY key, const std::string& subKey, DWORD access, HKEY* result) {
    return RegistryStore::Instance().OpenKey(key, subKey, access, result);
}

LONG RegCloseKey(HKEY key) { return RegistryStore::Instance().CloseKey(key); }

LONG RegQueryValueEx(HKEY key, const std::string& name, DWORD* type, std::uint8_t* data, DWORD* size) {
    return RegistryStore::Instance().QueryValue(key, name, type, data, size);
}

LONG RegSetValueEx(HKEY key, const std::string& name, DWORD type, const std::uint8_t* data, DWORD size) {
    return RegistryStore::Instance().SetValue(key, name, type, data, size);
}

LONG RegDeleteValue(HKEY key, const std::string& name) { return RegistryStore::Instance().DeleteValue(key, name); }

LONG RegDeleteKey(HKEY key, const std::string& subKey) { return RegistryStore::Instance().DeleteKey(key, subKey); }

// The index is passed on as given; whether it is past the end is decided by the store.
LONG RegEnumKeyEx(HKEY key, DWORD index, std::string* name) {
    return RegistryStore::Instance().EnumKey(key, index, name);
}

LONG RegEnumValue(HKEY key, DWORD index, std::string* name, DWORD* type, std::vector<std::uint8_t>* data) {
    return RegistryStore::Instance().EnumValue(key, index, name, type, data);
}

LONG RegQueryInfoKey(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLen, DWORD* values, DWORD* maxValueNameLen,
                     DWORD* maxValueLen) {
    return RegistryStore::Instance().QueryInfoKey(key, subKeys, maxSubKeyLen, values, maxValueNameLen, maxValueLen);
}

std::string RegStorePath() { return RegistryStore::Instance().Path(); }

// This goes to the same instance as every other call here, so the switch affects all later
// registry calls in this process.
void RegUseStore(const std::string& path) { RegistryStore::Instance().UseStore(path); }

void RegSetRootReadOnly(HKEY root, bool readOnly) { RegistryStore::Instance().SetRootReadOnly(root, readOnly); }
