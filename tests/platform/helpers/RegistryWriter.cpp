// A second process for the registry tests: writes values into a shared store.
//   registry_writer <store> <key> <prefix> <count>
// Prints "ready" and waits for a line on its input, then sets <count> texts
// <prefix><i> = "<prefix>:<i>" under HKEY_CURRENT_USER\<key>. A count of 0
// writes forever: each pass sets "Counter" = pass and "Blob" = 64 KiB of the
// pass's low byte, then prints the pass number. A store found damaged is
// moved aside by the call that finds it: that one call is made again.
#include "Registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool Check(LONG status, const char* what) {
    if (status == ERROR_SUCCESS) return true;
    std::fprintf(stderr, "registry_writer: %s failed with %d\n", what, int(status));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: registry_writer <store> <key> <prefix> <count>\n");
        return 1;
    }
    RegUseStore(argv[1]);
    const std::string prefix = argv[3];
    const long count = std::strtol(argv[4], nullptr, 10);

    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) return 1;

    HKEY key = 0;
    LONG created = RegCreateKeyEx(HKEY_CURRENT_USER, argv[2], KEY_ALL_ACCESS, &key);
    if (created == ERROR_REGISTRY_CORRUPT) created = RegCreateKeyEx(HKEY_CURRENT_USER, argv[2], KEY_ALL_ACCESS, &key);
    if (!Check(created, "create")) return 2;
    if (count > 0) {
        for (long i = 0; i < count; ++i) {
            const std::string name = prefix + std::to_string(i);
            const std::string text = prefix + ":" + std::to_string(i);
            if (!Check(RegSetValueEx(key, name, REG_SZ, reinterpret_cast<const std::uint8_t*>(text.data()),
                                     DWORD(text.size())),
                       "set"))
                return 2;
        }
    } else {
        std::vector<std::uint8_t> blob(64 * 1024);
        for (std::uint32_t pass = 1;; ++pass) {
            const std::uint8_t counter[4] = {std::uint8_t(pass), std::uint8_t(pass >> 8), std::uint8_t(pass >> 16),
                                             std::uint8_t(pass >> 24)};
            blob.assign(blob.size(), std::uint8_t(pass));
            if (!Check(RegSetValueEx(key, "Counter", REG_DWORD, counter, 4), "set counter")) return 2;
            if (!Check(RegSetValueEx(key, "Blob", REG_BINARY, blob.data(), DWORD(blob.size())), "set blob")) return 2;
            std::printf("%u\n", pass);
            std::fflush(stdout);
        }
    }
    RegCloseKey(key);
    return 0;
}
