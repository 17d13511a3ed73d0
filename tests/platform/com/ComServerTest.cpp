// In-process servers: registration under HKEY_CLASSES_ROOT, creation through
// the component registry, entry-point calls and freeing unused libraries.
#include "ClassRegistry.h"
#include "ComModule.h"
#include "EntryPoints.h"
#include "IClassFactory.h"
#include "Registry.h"

#include <gtest/gtest.h>

namespace {

// Identifier of the fixture class: SetUp unregisters it before every case, and the second case
// expects the ProgID "FixtureLib.Fixture" to resolve to exactly this value once the fixture's
// DllRegisterServer has run.
constexpr CLSID CLSID_Fixture = MakeGuid("{6E1C6C51-3A0B-4D4E-9D6E-0C1F2A3B4C01}");

// Resolves the export by name and calls it through CallEntryPoint, so a missing export (null
// address) or one that is not code yields 1 instead of a call, as the first case checks.
HRESULT CallExport(HMODULE module, const char* name) { return CallEntryPoint(GetProcAddress(module, name)); }

// The registry lives as long as the test program: every case starts with the
// fixture class unregistered, whatever the case before it left.
class ComServer : public ::testing::Test {
protected:
    // Must return S_OK even when nothing is registered, as in whichever case runs first; otherwise
    // every case stops here.
    void SetUp() override { ASSERT_EQ(UnregisterInprocServer(CLSID_Fixture, "FixtureLib.Fixture"), S_OK); }
};

}  // namespace

TEST_F(ComServer, EntryPointsAtNoAddressOrAtDataAreNotCalled) {
    // A null address is refused with 1 and nothing is called.
    EXPECT_EQ(CallEntryPoint(nullptr), 1);
    HMODULE module = LoadLibrary(COM_FIXTURE_PATH);
    ASSERT_NE(module, nullptr);
    void* data = GetProcAddress(module, "NotCode");
    ASSERT_NE(data, nullptr);
    // "NotCode" resolves to an address outside code, so both the plain call and the class-object
    // call refuse it with 1, and the out pointer stays null.
    EXPECT_FALSE(IsCodeAddress(data));
    EXPECT_EQ(CallEntryPoint(data), 1);
    void* object = nullptr;
    EXPECT_EQ(CallGetClassObject(data, CLSID_Fixture, IID_IClassFactory, &object), 1);
    EXPECT_EQ(object, nullptr);
    EXPECT_TRUE(IsCodeAddress(GetProcAddress(module, "DllCanUnloadNow")));
    // Lookup by base file name alone finds the module loaded from the full path.
    EXPECT_EQ(GetModuleHandle("comfixture.adc"), module);
    EXPECT_EQ(GetModuleFileName(module), QString(COM_FIXTURE_PATH));
    FreeLibrary(module);
}

TEST_F(ComServer, RegisteredClassIsCreatedAndItsLibraryFreedWhenUnused) {
    HMODULE module = LoadLibrary(COM_FIXTURE_PATH);
    ASSERT_NE(module, nullptr);
    // Registration goes through the library's own export; after the single FreeLibrary no handle
    // remains, so the creation below must load it again from the registry.
    ASSERT_EQ(CallExport(module, "DllRegisterServer"), S_OK);
    FreeLibrary(module);
    ASSERT_EQ(GetModuleHandle(COM_FIXTURE_PATH), nullptr);

    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID("FixtureLib.Fixture", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Fixture);
    EXPECT_EQ(CLSIDFromProgID("FixtureLib.Missing", &clsid), CO_E_CLASSSTRING);

    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
              S_OK);
    ASSERT_NE(object, nullptr);
    // Aggregation is refused by the factory.
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    void* inner = nullptr;
    // A non-null outer object asks for aggregation, which the fixture's factory refuses with
    // CLASS_E_NOAGGREGATION.
    EXPECT_EQ(factory->CreateInstance(object, IID_IUnknown, &inner), CLASS_E_NOAGGREGATION);
    factory->Release();

    CoFreeUnusedLibraries();
    EXPECT_NE(GetModuleHandle(COM_FIXTURE_PATH), nullptr) << "freed while an object lives";
    object->Release();
    CoFreeUnusedLibraries();
    EXPECT_EQ(GetModuleHandle(COM_FIXTURE_PATH), nullptr);
}

TEST_F(ComServer, UnregisteredOrUnloadableClassesAreReported) {
    IUnknown* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_Fixture, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    ASSERT_EQ(object, nullptr);

    // A registration that points at a missing file.
    ASSERT_EQ(RegisterInprocServer(CLSID_Fixture, "FixtureLib.Fixture", "/nonexistent/comfixture.adc", GUID_NULL),
              S_OK);
    EXPECT_EQ(CoCreateInstance(CLSID_Fixture, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              CO_E_DLLNOTFOUND);

    // Unregistering removes the ProgID and the class keys.
    HMODULE module = LoadLibrary(COM_FIXTURE_PATH);
    // Unregistering removes the registration made at 84 even though that entry names another path.
    ASSERT_EQ(CallExport(module, "DllUnregisterServer"), S_OK);
    FreeLibrary(module);
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID("FixtureLib.Fixture", &clsid), CO_E_CLASSSTRING);
    HKEY key = 0;
    // The class key is "CLSID\" followed by the upper-case braced form produced by GuidToString.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(CLSID_Fixture).toStdString(), KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(ComServer, RegistrationFailsWhereTheClassesRootIsReadOnly) {
    // EXPECT does not end the case, so the root is made writable again at 106 whatever the result,
    // and later cases can still register.
    RegSetRootReadOnly(HKEY_CLASSES_ROOT, true);
    HMODULE module = LoadLibrary(COM_FIXTURE_PATH);
    EXPECT_EQ(CallExport(module, "DllRegisterServer"), SELFREG_E_CLASS);
    FreeLibrary(module);
    RegSetRootReadOnly(HKEY_CLASSES_ROOT, false);
}
