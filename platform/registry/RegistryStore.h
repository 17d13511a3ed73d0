// The registry's keys, values and open handles, kept in one SQLite file that
// several processes share. Every Reg* function runs through the one instance.
#pragma once

#include "Registry.h"

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class RegistryStore {
public:
    // Created on first use, never destroyed: plug-ins and worker threads may
    // still call in while the process exits.
    static RegistryStore& Instance();

    LONG CreateKey(HKEY key, const std::string& subKey, DWORD access, HKEY* result, DWORD* disposition);
    LONG OpenKey(HKEY key, const std::string& subKey, DWORD access, HKEY* result);
    LONG CloseKey(HKEY key);
    LONG QueryValue(HKEY key, const std::string& name, DWORD* type, std::uint8_t* data, DWORD* size);
    LONG SetValue(HKEY key, const std::string& name, DWORD type, const std::uint8_t* data, DWORD size);
    LONG DeleteValue(HKEY key, const std::string& name);
    LONG DeleteKey(HKEY key, const std::string& subKey);
    LONG EnumKey(HKEY key, DWORD index, std::string* name);
    LONG EnumValue(HKEY key, DWORD index, std::string* name, DWORD* type, std::vector<std::uint8_t>* data);
    LONG QueryInfoKey(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLen, DWORD* values, DWORD* maxValueNameLen,
                      DWORD* maxValueLen);

    std::string Path();
    void UseStore(const std::string& path);
    void SetRootReadOnly(HKEY root, bool readOnly);

private:
    class Query;

    // An open key as the handle table knows it.
    struct Handle {
        std::int64_t keyId = 0;
        HKEY root = 0;
        DWORD access = 0;
        std::uint64_t generation = 0;
    };

    RegistryStore() = default;
    void Shutdown();

    template <class Operation>
    LONG Run(Operation&& operation);
    LONG Ready();
    LONG Open(const std::string& path);
    // Tells the failure on stderr once per path; the call fails.
    LONG OpenFailed(const std::string& path, const char* reason);
    void Close();
    LONG DatabaseFailure(int code);
    void SetAside();
    void Failed(int code);
    sqlite3_stmt* Prepare(const char* sql);
    bool Exec(const char* sql);

    // Shared while an operation runs, exclusive while a damaged file is moved
    // aside: no process opens the store or works on it during the move.
    class StoreLock;
    int LockFile(const std::string& path);
    void CloseLockFile();

    bool ReadOnly(HKEY root) const { return readOnlyStore_ || readOnlyRoots_.count(root) != 0; }
    LONG Resolve(HKEY key, DWORD need, Handle& handle) const;
    bool KeyExists(std::int64_t id);
    LONG MissingKeyStatus(const Handle& handle, LONG otherwise);
    std::int64_t FindChild(std::int64_t parent, const std::string& name);
    std::int64_t Walk(std::int64_t from, const std::vector<std::string>& parts, std::size_t* found);
    HKEY AddHandle(std::int64_t keyId, HKEY root, DWORD access);

    std::string CurrentPath() const;

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::string openPath_;
    dev_t openDevice_ = 0;
    ino_t openInode_ = 0;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
    // The store file cannot be written by this process: reads only.
    bool readOnlyStore_ = false;
    std::string reportedReadOnly_;  // read-only store already told on stderr
    int lockFd_ = -1;
    std::string lockPath_;
    int dbError_ = 0;

    // A damaged file that could not be moved aside: calls fail until it changes.
    bool damaged_ = false;
    dev_t damagedDevice_ = 0;
    ino_t damagedInode_ = 0;
    std::string reportedPath_;  // open failure already told on stderr

    std::string override_;
    std::set<HKEY> readOnlyRoots_;
    std::unordered_map<HKEY, Handle> handles_;
    HKEY nextHandle_ = 0x100;
    // Bumped whenever the store file changes under the handles.
    std::uint64_t generation_ = 1;
};
