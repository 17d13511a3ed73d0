// Calls of a server library's class-object entry point through its address,
// shared by the programs' binding of the converter manager and by Convsel.
#pragma once

#include "Guid.h"

// Calls the function at address with (address of a, address of b, c) and
// returns its result; 1 without calling when address is 0 or not code.
HRESULT CallFuncPtr(void* address, const GUID& a, const GUID& b, void** c);
