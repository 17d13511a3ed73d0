#include "Registry.h"
// placeholder until the store lands
LONG RegCreateKeyEx(HKEY, const std::string&, DWORD, HKEY*, DWORD*) { return ERROR_REGISTRY_IO_FAILED; }
