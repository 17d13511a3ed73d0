// A second process for the registry tests: a user who may read the store but
// not write it.
//   registry_reader <store> <key> <name>
// Started as root it first becomes "nobody", for whom the store is as
// foreign as it is to a user who does not own it. Prints the outcome of
// reading <name> under HKEY_CURRENT_USER\<key> twice and of writing it once:
//   read <status> <text>
//   write <status>
//   read <status> <text>
#include "Registry.h"

#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr uid_t kNobody = 65534;

void Read(const char* keyPath, const char* name) {
    HKEY key = 0;
    LONG status = RegOpenKeyEx(HKEY_CURRENT_USER, keyPath, KEY_QUERY_VALUE, &key);
    std::string text;
    if (status == ERROR_SUCCESS) {
        char buffer[256] = {};
        DWORD size = sizeof buffer - 1;
        status = RegQueryValueEx(key, name, nullptr, reinterpret_cast<std::uint8_t*>(buffer), &size);
        if (status == ERROR_SUCCESS) text.assign(buffer, size);
        RegCloseKey(key);
    }
    std::printf("read %d %s\n", int(status), text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: registry_reader <store> <key> <name>\n");
        return 1;
    }
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
        std::perror("registry_reader: cannot become nobody");
        return 1;
    }
    RegUseStore(argv[1]);
    Read(argv[2], argv[3]);

    HKEY key = 0;
    LONG status = RegOpenKeyEx(HKEY_CURRENT_USER, argv[2], KEY_SET_VALUE, &key);
    if (status == ERROR_SUCCESS) {
        const std::uint8_t text[] = "changed";
        status = RegSetValueEx(key, argv[3], REG_SZ, text, sizeof text - 1);
        RegCloseKey(key);
    }
    std::printf("write %d\n", int(status));
    Read(argv[2], argv[3]);
    return 0;
}
