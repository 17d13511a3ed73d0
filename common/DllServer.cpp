#include "DllServer.h"

#include "EntryPoints.h"

HRESULT CallFuncPtr(void* address, const GUID& a, const GUID& b, void** c) {
    // The only entry point called this way is DllGetClassObject; the layer
    // checks the address before it calls.
    return CallGetClassObject(address, a, b, c);
}
