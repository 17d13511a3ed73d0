// Calls through a function pointer: the target gets the addresses of a and
// b and the value c; a null or non-code address calls nothing.
#include "DllServer.h"

#include <gtest/gtest.h>

namespace {

struct Seen {
    int calls = 0;
    const GUID* a = nullptr;
    const GUID* b = nullptr;
    void** c = nullptr;
} seen;

HRESULT Probe(REFCLSID a, REFIID b, void** c) {
    ++seen.calls;
    seen.a = &a;
    seen.b = &b;
    seen.c = c;
    return 7;
}

TEST(DllServerTest, CallsTheTargetWithItsArguments) {
    const GUID a = MakeGuid("{00000001-0002-0003-0405-060708090A0B}");
    const GUID b = IID_IUnknown;
    void* object = nullptr;
    seen = {};
    EXPECT_EQ(CallFuncPtr(reinterpret_cast<void*>(&Probe), a, b, &object), 7);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.a, &a);
    EXPECT_EQ(seen.b, &b);
    EXPECT_EQ(seen.c, &object);
}

TEST(DllServerTest, NullOrNonCodeAddressGivesOneWithoutACall) {
    static int data = 0;
    void* object = nullptr;
    seen = {};
    for (void* address : {static_cast<void*>(nullptr), static_cast<void*>(&data)}) {
        EXPECT_EQ(CallFuncPtr(address, GUID_NULL, GUID_NULL, &object), 1);
    }
    EXPECT_EQ(seen.calls, 0);
}

}  // namespace
