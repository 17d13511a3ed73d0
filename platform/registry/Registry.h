// Settings registry with the semantics programs expect of the Windows
// registry, kept in one SQLite file per user. Names are UTF-8, compared
// case-insensitively and stored with their case; value data are raw bytes.
#pragma once

#include "PlatformApi.h"

#include <cstdint>
#include <string>
#include <vector>

using HKEY = std::uint32_t;
using LONG = std::int32_t;
using DWORD = std::uint32_t;

// Predefined roots (also the handles callers pass).
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004u;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;
inline constexpr HKEY HKEY_DYN_DATA = 0x80000006u;

// Status codes.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_BAD_PATHNAME = 161;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_REGISTRY_CORRUPT = 1015;
inline constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;
inline constexpr LONG ERROR_KEY_DELETED = 1018;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_MULTI_SZ = 7;

// Access rights.
inline constexpr DWORD KEY_QUERY_VALUE = 0x0001;
inline constexpr DWORD KEY_SET_VALUE = 0x0002;
inline constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr DWORD KEY_READ = 0x20019;
inline constexpr DWORD KEY_WRITE = 0x20006;
inline constexpr DWORD KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Key paths are "\"-separated, relative to the key handle; an empty path
// names the key itself (a predefined root then comes back as itself); an empty
// name inside a path gives ERROR_BAD_PATHNAME. Opened handles must be closed
// with RegCloseKey; predefined roots need not be. A handle whose key was
// deleted gives ERROR_KEY_DELETED. A damaged store file gives
// ERROR_REGISTRY_CORRUPT once: it is moved aside and the next call runs on a
// fresh store; a store that cannot be opened gives ERROR_REGISTRY_IO_FAILED.
QUILL_PLATFORM_API LONG RegCreateKeyEx(HKEY key, const std::string& subKey, DWORD access, HKEY* result,
                                       DWORD* disposition = nullptr);
QUILL_PLATFORM_API LONG RegOpenKeyEx(HKEY key, const std::string& subKey, DWORD access, HKEY* result);
QUILL_PLATFORM_API LONG RegCloseKey(HKEY key);

// A handle allows what it was opened for, as on Windows: queries and value
// enumeration need KEY_QUERY_VALUE, RegEnumKeyEx KEY_ENUMERATE_SUB_KEYS,
// setting and deleting values KEY_SET_VALUE, creating a new subkey
// KEY_CREATE_SUB_KEY; otherwise ERROR_ACCESS_DENIED.
// data == nullptr asks the size only; a buffer smaller than the data gives
// ERROR_MORE_DATA with *size set to the data size. type may be null.
QUILL_PLATFORM_API LONG RegQueryValueEx(HKEY key, const std::string& name, DWORD* type, std::uint8_t* data,
                                        DWORD* size);
QUILL_PLATFORM_API LONG RegSetValueEx(HKEY key, const std::string& name, DWORD type, const std::uint8_t* data,
                                      DWORD size);
QUILL_PLATFORM_API LONG RegDeleteValue(HKEY key, const std::string& name);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED otherwise, as Windows);
// an empty subKey deletes the key of the handle itself (never a root).
QUILL_PLATFORM_API LONG RegDeleteKey(HKEY key, const std::string& subKey);

// Subkeys enumerate in case-insensitive name order, values in creation order
// (an update keeps a value's place); ERROR_NO_MORE_ITEMS past the end; name,
// type and data may be null.
QUILL_PLATFORM_API LONG RegEnumKeyEx(HKEY key, DWORD index, std::string* name);
QUILL_PLATFORM_API LONG RegEnumValue(HKEY key, DWORD index, std::string* name, DWORD* type,
                                     std::vector<std::uint8_t>* data);
// Counts and longest lengths (in characters for names, bytes for data); any pointer may be null.
QUILL_PLATFORM_API LONG RegQueryInfoKey(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLen, DWORD* values,
                                        DWORD* maxValueNameLen, DWORD* maxValueLen);

// The store file: the one given to RegUseStore, else $QUILLMETER_REGISTRY, else
// $XDG_CONFIG_HOME/quillmeter/registry.db, else ~/.config/quillmeter/registry.db.
QUILL_PLATFORM_API std::string RegStorePath();
// Switches this process to another store file (tests; an empty path goes back
// to the default); closes open handles.
QUILL_PLATFORM_API void RegUseStore(const std::string& path);
// Makes a root refuse writes in this process (ERROR_ACCESS_DENIED), as a
// user without rights on it would see.
QUILL_PLATFORM_API void RegSetRootReadOnly(HKEY root, bool readOnly);
