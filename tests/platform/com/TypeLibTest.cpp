// Type libraries read from a server file without loading it, and from images.
#include "ComModule.h"
#include "ElfSection.h"
#include "TypeLib.h"
#include "TypeLibDesc.h"

#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace {

// A deleter that calls Release, so TypeLibPtr drops its reference instead of deleting the object.
struct LibraryReleaser {
    void operator()(ITypeLib* lib) const { lib->Release(); }
};
using TypeLibPtr = std::unique_ptr<ITypeLib, LibraryReleaser>;
// The same for type infos, which are reference counted in the same way.
struct InfoReleaser {
    void operator()(ITypeInfo* info) const { info->Release(); }
};
using TypeInfoPtr = std::unique_ptr<ITypeInfo, InfoReleaser>;

// Returns null on any failure so callers can check the result with ASSERT_TRUE.
TypeLibPtr Load(const QString& path) {
    ITypeLib* lib = nullptr;
    if (FAILED(LoadTypeLib(OleStr(path), &lib))) return nullptr;
    return TypeLibPtr(lib);
}

// Takes ownership of the string and frees it, so a BSTR out-parameter can be compared inline
// without leaking.
QString Text(BSTR s) {
    const QString text = QStringFromBstr(s);
    SysFreeString(s);
    return text;
}

constexpr typelib::Member SmallMembers[] = {{1, "Run"}};
constexpr typelib::Type SmallTypes[] = {
    typelib::Interface("ISmall", MakeGuid("{11111111-2222-3333-4444-555555555555}"), 0, SmallMembers)};
constexpr typelib::Library Small{"Small", MakeGuid("{11111111-2222-3333-4444-555555555556}"), 1, 0, "", SmallTypes};
// The image bytes are built at compile time into an array sized by ImageSize(Small), so the last
// test can cut and alter copies of it.
constexpr auto SmallImage = typelib::Image<typelib::ImageSize(Small)>(Small);

}  // namespace

TEST(TypeLib, ReadsTheServerFileWithoutLoadingIt) {
    // The variable is cleared first; that it stays unset, together with the null module handle at
    // 293, is the test's evidence that reading the type library did not load the server.
    unsetenv("QUILL_COM_FIXTURE_LOADED");
    TypeLibPtr lib = Load(COM_FIXTURE_PATH);
    ASSERT_TRUE(lib);
    EXPECT_EQ(std::getenv("QUILL_COM_FIXTURE_LOADED"), nullptr);
    EXPECT_EQ(GetModuleHandle(COM_FIXTURE_PATH), nullptr);

    BSTR name = nullptr, help = nullptr;
    // Index -1 asks for the library's own name and help text instead of a type's.
    ASSERT_EQ(lib->GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(name), "FixtureLib");
    EXPECT_EQ(Text(help), "Component test fixture");
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(GuidToString(attr->guid), "{6E1C6C51-3A0B-4D4E-9D6E-0C1F2A3B4C03}");
    EXPECT_EQ(attr->wMajorVerNum, 2);
    EXPECT_EQ(attr->wMinorVerNum, 1);
    lib->ReleaseTLibAttr(attr);

    // Two types at indices 0 and 1, so index 2 is TYPE_E_ELEMENTNOTFOUND.
    ASSERT_EQ(lib->GetTypeInfoCount(), 2u);
    TYPEKIND kind;
    ASSERT_EQ(lib->GetTypeInfoType(1, &kind), S_OK);
    EXPECT_EQ(kind, TKIND_COCLASS);
    EXPECT_EQ(lib->GetTypeInfoType(2, &kind), TYPE_E_ELEMENTNOTFOUND);
}

TEST(TypeLib, ClassMembersAreFoundThroughItsInterfacesWithoutRegardToCase) {
    TypeLibPtr lib = Load(COM_FIXTURE_PATH);
    ASSERT_TRUE(lib);
    ITypeInfo* raw = nullptr;
    ASSERT_EQ(lib->GetTypeInfo(1, &raw), S_OK);
    TypeInfoPtr info(raw);

    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    // The coclass carries the same identifier that the server tests register as the fixture class.
    EXPECT_EQ(GuidToString(attr->guid), "{6E1C6C51-3A0B-4D4E-9D6E-0C1F2A3B4C01}");
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCANCREATE);
    EXPECT_EQ(attr->cImplTypes, 1);
    info->ReleaseTypeAttr(attr);

    BSTR className = nullptr;
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &className, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(className), "Fixture");

    // "aDD" matches the member "Add" without regard to case; a second name is looked up as a
    // parameter of the first, so "Right" gets its position 1 after "Left".
    std::u16string wanted = u"aDD";
    std::u16string param = u"Right";
    LPOLESTR names[2] = {wanted.data(), param.data()};
    MEMBERID ids[2] = {0, 0};
    ASSERT_EQ(info->GetIDsOfNames(names, 2, ids), S_OK);
    EXPECT_EQ(ids[0], 9);
    EXPECT_EQ(ids[1], 1);
    BSTR found[3] = {};
    UINT count = 0;
    // Names come back as the member name followed by its parameters, and a buffer of 3 holds all
    // of them.
    ASSERT_EQ(info->GetNames(9, found, 3, &count), S_OK);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(Text(found[0]), "Add");  // the stored spelling
    EXPECT_EQ(Text(found[1]), "Left");
    EXPECT_EQ(Text(found[2]), "Right");

    std::u16string missing = u"GetADC";
    LPOLESTR one[1] = {missing.data()};
    MEMBERID id = 0;
    // An unknown name gives DISP_E_UNKNOWNNAME, and member 0 is not in this class, so asking for
    // its names gives TYPE_E_ELEMENTNOTFOUND.
    EXPECT_EQ(info->GetIDsOfNames(one, 1, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(info->GetNames(0, found, 1, &count), TYPE_E_ELEMENTNOTFOUND);

    ITypeLib* container = nullptr;
    UINT index = 0;
    // The type reports the library holding it and its index there, 1, matching the index it was
    // fetched with at 317.
    ASSERT_EQ(info->GetContainingTypeLib(&container, &index), S_OK);
    EXPECT_EQ(index, 1u);
    container->Release();
}

TEST(TypeLib, FilesWithoutAnImageAreRefused) {
    const QString notElf = quilltest::CaseFolder() + "/plain.adc";
    QFile file(notElf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Text content with no image, so the load is refused with TYPE_E_CANTLOADLIBRARY and the out
    // pointer stays null.
    file.write("not a library at all");
    file.close();
    ITypeLib* lib = nullptr;
    EXPECT_EQ(LoadTypeLib(OleStr(notElf), &lib), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(lib, nullptr);
    EXPECT_EQ(LoadTypeLib(OleStr(quilltest::CaseFolder() + "/missing.adc"), &lib), TYPE_E_CANTLOADLIBRARY);
    // An ELF file without the section: the platform library itself.
    const QString platform = ModuleFileNameOfAddress(reinterpret_cast<const void*>(&LoadTypeLib));
    ASSERT_FALSE(platform.isEmpty());
    EXPECT_EQ(LoadTypeLib(OleStr(platform), &lib), TYPE_E_CANTLOADLIBRARY);
    // A link to a FIFO (nobody writes to it): refused at once instead of blocking the caller.
    const QString fifo = quilltest::CaseFolder() + "/fifo";
    const QString link = quilltest::CaseFolder() + "/fifo.adc";
    QFile::remove(link);  // left by an earlier run of this case in the same process
    QFile::remove(fifo);
    // Nobody writes to the FIFO, so a plain blocking open for reading would wait; the load must
    // return TYPE_E_CANTLOADLIBRARY without waiting.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, link));
    EXPECT_EQ(LoadTypeLib(OleStr(link), &lib), TYPE_E_CANTLOADLIBRARY);
}

TEST(TypeLib, EveryTruncatedOrDamagedImageIsRefused) {
    ITypeLib* lib = nullptr;
    // The whole image loads and holds one type.
    ASSERT_EQ(CreateTypeLibFromImage(SmallImage.data(), SmallImage.size(), &lib), S_OK);
    EXPECT_EQ(lib->GetTypeInfoCount(), 1u);
    lib->Release();
    // Every proper prefix, down to zero bytes, must be refused and leave the out pointer null.
    for (std::size_t size = 0; size < SmallImage.size(); ++size) {
        EXPECT_EQ(CreateTypeLibFromImage(SmallImage.data(), size, &lib), TYPE_E_CANTLOADLIBRARY) << size;
        EXPECT_EQ(lib, nullptr);
    }
    // Damage each byte in turn: nothing crashes, and what is accepted is consistent.
    for (std::size_t at = 0; at < SmallImage.size(); ++at) {
        auto damaged = SmallImage;
        // Writing 'x' over a '9' and '9' over anything else changes every byte, including bytes
        // that already hold '9'.
        damaged[at] = damaged[at] == '9' ? 'x' : '9';
        if (SUCCEEDED(CreateTypeLibFromImage(damaged.data(), damaged.size(), &lib))) {
            // A damaged image may still be accepted, but it can never report more types than the
            // original held.
            EXPECT_LE(lib->GetTypeInfoCount(), 1u);
            lib->Release();
        }
    }
}
