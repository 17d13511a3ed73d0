/*
 * Checks, through the mappings listed in /proc/self/maps, that an address lies in an executable
 * mapping before calling it as a server entry point; any other address gives 1 and no call is
 * made.
 */
#include "EntryPoints.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

bool IsCodeAddress(const void* address) {
    if (!address) return false;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return false;
    bool code = false;
    char* line = nullptr;
    std::size_t capacity = 0;
    while (getline(&line, &capacity, maps) > 0) {
        std::uintptr_t low = 0, high = 0;
        char perms[5] = {};
        // Each line begins "low-high perms"; lines that do not parse are skipped.
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4s", &low, &high, perms) != 3) continue;
        if (at >= low && at < high) {
            // The third permission character is 'x' for an executable mapping; the first mapping
            // containing the address decides.
            code = perms[2] == 'x';
            break;
        }
    }
    std::free(line);
    std::fclose(maps);
    return code;
}

HRESULT CallEntryPoint(void* address) {
    // 1 equals S_FALSE, so a caller testing for S_OK treats an address that is not code as a
    // refusal.
    if (!IsCodeAddress(address)) return 1;
    return reinterpret_cast<DllCanUnloadNowProc>(address)();
}

HRESULT CallGetClassObject(void* address, REFCLSID clsid, REFIID iid, void** object) {
    if (!IsCodeAddress(address)) return 1;
    return reinterpret_cast<DllGetClassObjectProc>(address)(clsid, iid, object);
}
