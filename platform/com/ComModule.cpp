/*
 * Wraps dlopen, dlsym and dlclose as module functions. CoLoadLibrary with autoFree records each
 * handle and the number of loads it holds in a table guarded by a mutex. CoFreeUnusedLibraries
 * asks each recorded library's DllCanUnloadNow and closes those that answer S_OK once per recorded
 * load. Load errors are kept per thread, and GetModuleHandle looks through the loaded objects
 * without keeping a reference.
 */
#include "ComModule.h"

#include "EntryPoints.h"

#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>

#include <mutex>
#include <vector>

namespace {

struct AutoFreeModule {
    HMODULE handle;
    int loads;  // CoLoadLibrary references still held
};

// Function-local statics are built on first use, whatever the order of static initialization.
std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

std::vector<AutoFreeModule>& AutoFreeTable() {
    static std::vector<AutoFreeModule> table;
    return table;
}

// Per thread, so one thread's failed load does not overwrite another's message.
thread_local QString lastLoadError;

}  // namespace

HMODULE LoadLibrary(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    if (file.isEmpty()) {
        lastLoadError = QStringLiteral("No file name");
        return nullptr;
    }
    // RTLD_NOW resolves every symbol at load, so unresolved symbols fail here and not at a later
    // call; RTLD_LOCAL keeps the library's symbols out of the global scope.
    HMODULE module = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* text = dlerror();
        lastLoadError = text ? QString::fromLocal8Bit(text) : QString();
    }
    return module;
}

bool FreeLibrary(HMODULE module) { return module && dlclose(module) == 0; }

HMODULE CoLoadLibrary(const QString& path, bool autoFree) {
    HMODULE module = LoadLibrary(path);
    if (!module || !autoFree) return module;
    std::lock_guard guard(TableLock());
    for (AutoFreeModule& entry : AutoFreeTable()) {
        // dlopen returns the same handle for a library already loaded, so a repeated load raises
        // the count.
        if (entry.handle == module) {
            ++entry.loads;
            return module;
        }
    }
    AutoFreeTable().push_back({module, 1});
    return module;
}

void CoFreeUnusedLibraries() {
    std::vector<AutoFreeModule> unload;
    {
        std::lock_guard guard(TableLock());
        auto& table = AutoFreeTable();
        for (auto it = table.begin(); it != table.end();) {
            void* canUnload = dlsym(it->handle, "DllCanUnloadNow");
            // CallEntryPoint gives 1 for an address that is not code, which differs from S_OK, so
            // such a library stays.
            if (canUnload && CallEntryPoint(canUnload) == S_OK) {
                unload.push_back(*it);
                it = table.erase(it);
            } else {
                ++it;
            }
        }
    }
    // dlclose runs outside the lock, so a library's teardown may call these functions again
    // without blocking on TableLock.
    for (const AutoFreeModule& entry : unload)
        for (int i = 0; i < entry.loads; ++i) dlclose(entry.handle);
}

HMODULE GetModuleHandle(const QString& nameOrPath) {
    if (nameOrPath.isEmpty()) return nullptr;
    struct Search {
        QByteArray wanted;
        bool byName;
        QByteArray found;
    } search{QFile::encodeName(nameOrPath), !nameOrPath.contains('/'), {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            // The main program's entry has an empty name and is skipped.
            if (!info->dlpi_name || !*info->dlpi_name) return 0;
            QByteArray name(info->dlpi_name);
            // A name without '/' is compared with the part after the last slash; a path is
            // compared with the whole name the loader reports.
            const QByteArray compared = s->byName ? name.mid(name.lastIndexOf('/') + 1) : name;
            if (compared != s->wanted) return 0;
            s->found = name;
            return 1;
        },
        &search);
    if (search.found.isEmpty()) return nullptr;
    // RTLD_NOLOAD returns a handle only for a library already loaded; that handle adds a
    // reference, which the dlclose drops.
    HMODULE module = dlopen(search.found.constData(), RTLD_NOW | RTLD_NOLOAD);
    if (module) dlclose(module);  // only a look-up: the library stays as it was
    return module;
}

void* GetProcAddress(HMODULE module, const char* name) {
    if (!module || !name) return nullptr;
    return dlsym(module, name);
}

QString GetModuleFileName(HMODULE module) {
    if (!module) return {};
    link_map* map = nullptr;
    // The loader's name of the library, made absolute against the current directory.
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
    return QFileInfo(QFile::decodeName(map->l_name)).absoluteFilePath();
}

QString ModuleFileNameOfAddress(const void* address) {
    Dl_info info;
    if (!address || !dladdr(address, &info) || !info.dli_fname) return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
}

QString ModuleLoadError() { return lastLoadError; }
