// Driver discovery and the manager's registry key, driven directly.
#include "ConvselFixture.h"
#include "FixtureIds.h"
#include "mDrivers.h"

#include "ClassRegistry.h"
#include "TypeLib.h"
#include "cRegistry.h"

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

#include <memory>
#include <vector>

using namespace convseltest;

namespace {

// A class description whose own name cannot be read; the rest is the real one.
class NamelessClass final : public ITypeInfo {
public:
    // Takes over the one reference of the real class description and releases it on destruction.
    // AddRef and Release only count and never delete, so the owner controls its lifetime.
    // GetDocumentation always fails, which makes the class name unreadable. QueryInterface refuses
    // every interface, and every other method is passed on unchanged to the real description.
    explicit NamelessClass(ITypeInfo* real) : real_(real) {}
    ~NamelessClass() { real_->Release(); }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override { return --refs_; }
    HRESULT GetTypeAttr(TYPEATTR** a) override { return real_->GetTypeAttr(a); }
    HRESULT GetNames(MEMBERID id, BSTR* n, UINT max, UINT* count) override { return real_->GetNames(id, n, max, count); }
    HRESULT GetImplTypeFlags(UINT i, std::int32_t* f) override { return real_->GetImplTypeFlags(i, f); }
    HRESULT GetIDsOfNames(LPOLESTR* n, UINT count, MEMBERID* ids) override { return real_->GetIDsOfNames(n, count, ids); }
    HRESULT GetDocumentation(MEMBERID, BSTR*, BSTR*, std::uint32_t*, BSTR*) override { return E_FAIL; }
    HRESULT GetContainingTypeLib(ITypeLib** l, UINT* i) override { return real_->GetContainingTypeLib(l, i); }
    void ReleaseTypeAttr(TYPEATTR* a) override { real_->ReleaseTypeAttr(a); }

private:
    ITypeInfo* real_;
    ULONG refs_ = 1;
};

// A real type library whose own name, or whose classes' names, cannot be read.
class FailingNames final : public ITypeLib {
public:
    // Does not own real_. Its reference count is fixed, because it lives on the test's stack.
    // libraryName_ makes the library's own GetDocumentation fail; className_ makes GetTypeInfo
    // hand out NamelessClass wrappers.
    FailingNames(ITypeLib* real, bool libraryName, bool className)
        : real_(real), libraryName_(libraryName), className_(className) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    UINT GetTypeInfoCount() override { return real_->GetTypeInfoCount(); }
    // On success, the real description handed out is wrapped. The wrapper is kept in classes_, so
    // releases made by the scanner only lower its count, and the wrapper outlives the scan.
    HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override {
        const HRESULT hr = real_->GetTypeInfo(index, info);
        if (FAILED(hr) || !className_) return hr;
        classes_.push_back(std::make_unique<NamelessClass>(*info));
        *info = classes_.back().get();
        return hr;
    }
    HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override { return real_->GetTypeInfoType(index, kind); }
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override { return real_->GetTypeInfoOfGuid(guid, info); }
    HRESULT GetLibAttr(TLIBATTR** a) override { return real_->GetLibAttr(a); }
    HRESULT GetDocumentation(std::int32_t index, BSTR* name, BSTR* doc, std::uint32_t* context, BSTR* file) override {
        return libraryName_ ? E_FAIL : real_->GetDocumentation(index, name, doc, context, file);
    }
    void ReleaseTLibAttr(TLIBATTR* a) override { real_->ReleaseTLibAttr(a); }

private:
    ITypeLib* real_;
    bool libraryName_, className_;
    std::vector<std::unique_ptr<NamelessClass>> classes_;
};

class mDriversTest : public ConvselTest {
protected:
    // A Drivers folder to scan, filled by the test.
    QString UseDriversFolder() {
        // These set the folder values that the discovery functions read; each call makes a new
        // folder, so tests never see one another's plug-ins.
        ManagerFolder = NewFolder(QStringLiteral("scan"));
        DriversFolder = ManagerFolder + "/Drivers";
        QDir().mkpath(DriversFolder);
        return DriversFolder;
    }
    void AddDriver(const QString& file, const QString& fixture) { CopyFile(Fixture(fixture), DriversFolder + '/' + file); }
};

// Only plain, visible files ending in .adc that carry driver classes count. The hidden file,
// notes.txt, the folder named x.adc and junk.adc are left out. c.adc ("lower") adds no entry,
// b.adc adds two, and d.adc repeats Alpha as a separate entry.
TEST_F(mDriversTest, ListsDriverClassesOfPlainAdcFilesInNameOrder) {
    const QString folder = UseDriversFolder();
    // Created out of order: the list follows the sorted file names.
    AddDriver("d.adc", "alpha");
    AddDriver("b.adc", "twin");
    AddDriver("a.adc", "alpha");
    AddDriver("c.adc", "lower");
    AddDriver(".hidden.adc", "alpha");
    AddDriver("notes.txt", "alpha");
    QDir().mkpath(folder + "/x.adc");
    QFile junk(folder + "/junk.adc");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a plug-in");
    junk.close();

    EnumDrivers();
    // Running the scan twice must still give 4 entries, not 8.
    EnumDrivers();  // rebuilt, not appended

    struct Expected {
        const char* name;
        const char* className;
        const char* libName;
        const char* file;
        CLSID clsid;
    };
    const Expected expected[] = {
        {"Alpha", "Alpha", "FixtureLib", "a.adc", CLSID_Alpha},
        {"Demo-Board", "Demo_Board", "TwinLib", "b.adc", CLSID_Demo_Board},
        {"Second", "Second", "TwinLib", "b.adc", CLSID_Second},
        {"Alpha", "Alpha", "FixtureLib", "d.adc", CLSID_Alpha},
    };
    ASSERT_EQ(DriverCount(), 4);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const DriverEntry& entry = DriverList[i];
        EXPECT_EQ(entry.Name, expected[i].name);
        EXPECT_EQ(entry.ClassName, expected[i].className);
        EXPECT_EQ(entry.LibName, expected[i].libName);
        EXPECT_EQ(entry.ProgId, QString(expected[i].libName) + '.' + expected[i].className);
        EXPECT_EQ(entry.Path, folder + '/' + expected[i].file);
        EXPECT_EQ(entry.Clsid, expected[i].clsid);
    }
}

TEST_F(mDriversTest, MissingOrEmptyDriversFolderGivesAnEmptyList) {
    for (const bool create : {false, true}) {
        SCOPED_TRACE(create);
        DriversFolder = NewFolder(QStringLiteral("scan")) + "/Drivers";
        if (create) QDir().mkpath(DriversFolder);
        // A stale entry is added first, so the test also proves that EnumDrivers empties the list
        // before scanning.
        DriverList.push_back({});
        EnumDrivers();
        EXPECT_EQ(DriverCount(), 0);
    }
}

TEST_F(mDriversTest, RegisteredProgIdGivesTheClassIdWithoutSelfRegistration) {
    UseDriversFolder();
    AddDriver("alpha.adc", "alpha");
    AddDriver("twin.adc", "twin");
    // Only Second is registered, under another identifier than its type library's.
    const CLSID registered = MakeGuid("{6B1E0999-5A3C-4C2E-9F00-000000000999}");
    // Only TwinLib.Second gets a registry entry, under an identifier that differs from its type
    // library's. Discovery must take that registered CLSID for Second and keep each type library's
    // own CLSID for the other two classes.
    ASSERT_EQ(RegisterInprocServer(registered, "TwinLib.Second", "/nowhere/twin.adc", LIBID_TwinLib), S_OK);

    EnumDrivers();

    ASSERT_EQ(DriverCount(), 3);
    EXPECT_EQ(DriverList[0].Clsid, CLSID_Alpha);
    EXPECT_EQ(DriverList[1].Clsid, CLSID_Demo_Board);
    EXPECT_EQ(DriverList[2].Clsid, registered);
    // Discovery ran no plug-in's DllRegisterServer.
    CLSID clsid;
    // Neither unregistered ProgId resolves, which shows that discovery ran no plug-in's
    // DllRegisterServer.
    EXPECT_NE(CLSIDFromProgID("FixtureLib.Alpha", &clsid), S_OK);
    EXPECT_NE(CLSIDFromProgID("TwinLib.Demo_Board", &clsid), S_OK);
}

TEST_F(mDriversTest, AClassWhoseNamesCannotBeReadIsLeftOut) {
    struct Case {
        bool libraryName, className;  // which name fails
        int count;
    };
    const QString path = Fixture("alpha");
    // A readable entry gives one driver. A library name that cannot be read, or a class name that
    // cannot be read, gives none.
    for (const Case c : {Case{false, false, 1}, Case{true, false, 0}, Case{false, true, 0}}) {
        SCOPED_TRACE(testing::Message() << c.libraryName << c.className);
        ITypeLib* real = nullptr;
        ASSERT_EQ(LoadTypeLib(OleStr(path), &real), S_OK);
        {
            // The inner scope destroys the wrappers, and with them their references on the real
            // class descriptions, before real->Release.
            FailingNames library(real, c.libraryName, c.className);
            // ScanTypeLib is called directly, so the list is emptied here and the count covers
            // this scan only.
            DriverList.clear();
            ScanTypeLib(&library, path);
        }
        real->Release();
        ASSERT_EQ(DriverCount(), c.count);
        if (c.count) {
            EXPECT_EQ(DriverList[0].ProgId, "FixtureLib.Alpha");
        }
    }
}

// The discovery messages logged while it lives.
class DiscoveryLog {
public:
    // A Qt message handler is a plain function, so the collected lines are kept in a static list.
    // Only the "convsel.discovery" category is kept. The destructor puts the previous handler
    // back.
    DiscoveryLog() { previous_ = qInstallMessageHandler(&DiscoveryLog::Collect); }
    ~DiscoveryLog() { qInstallMessageHandler(previous_); }
    static QStringList& Lines() {
        static QStringList lines;
        return lines;
    }

private:
    static void Collect(QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (QString::fromLatin1(context.category) == "convsel.discovery") Lines() << text;
    }
    QtMessageHandler previous_;
};

// The scan runs twice, yet each finding must appear once. The shared name Alpha is reported with
// both files and ProgIds, and both entries stay listed.
TEST_F(mDriversTest, EverySkippedFileOrClassAndEverySharedNameIsToldOnce) {
    const QString folder = UseDriversFolder();
    AddDriver("a.adc", "alpha");
    AddDriver("b.adc", "twin");  // its class Helper is no driver
    AddDriver("d.adc", "alpha");
    CopyFile(QCoreApplication::applicationFilePath(), folder + "/plain.adc");  // a program, no type library
    QFile junk(folder + "/junk.adc");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a plug-in");
    junk.close();
    // Root ignores file permissions, so the unreadable-file case is only built for other users.
    const bool unreadable = geteuid() != 0;  // root reads anything
    if (unreadable) {
        AddDriver("locked.adc", "alpha");
        // Leaving only the owner's write permission removes every read permission.
        QFile(folder + "/locked.adc").setPermissions(QFileDevice::WriteOwner);
    }

    DiscoveryLog log;
    // Lines() is static and lasts the whole process, so lines from earlier tests are cleared
    // first.
    DiscoveryLog::Lines().clear();
    EnumDrivers();
    EnumDrivers();  // the same findings are not told again

    // Both classes named Alpha stay listed.
    ASSERT_EQ(DriverCount(), 4);
    EXPECT_EQ(DriverList[0].Name, "Alpha");
    EXPECT_EQ(DriverList[3].Name, "Alpha");
    QStringList expected = {
        folder + "/b.adc: class Helper skipped, it has no member GetADC",
        folder + "/junk.adc: skipped, not a plug-in library",
        folder + "/plain.adc: skipped, the library carries no readable type library",
        "Alpha: display name shown 2 times, from " + folder + "/a.adc (FixtureLib.Alpha), " + folder +
            "/d.adc (FixtureLib.Alpha); selecting it by name gives the first",
    };
    // Files are reported in name order (b, junk, locked, plain), so the locked file's line goes at
    // index 2, and the shared-name line comes last.
    if (unreadable) expected.insert(2, folder + "/locked.adc: skipped, cannot be read (Permission denied)");
    EXPECT_EQ(DiscoveryLog::Lines(), expected);
    // Read permission is given back so the file can be read again after the test.
    QFile(folder + "/locked.adc").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(mDriversTest, ManagerKeyIsWrittenUnlessTheMarkerIsExactlyConvsel) {
    struct Case {
        const char* marker;  // nullptr: no key at all
        bool written;
    };
    // Only the exact default value "Convsel" keeps the key as it is. No key, another word, lower
    // case or an empty value all lead to a rewrite.
    const Case cases[] = {{nullptr, true}, {"Other", true}, {"convsel", true}, {"", true}, {"Convsel", false}};
    ManagerFolder = "/opt/quill";
    DriversFolder = "/opt/quill/Drivers";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker ? c.marker : "(no key)");
        // Calling SetUp again switches to a fresh registry store, so each case starts from its own
        // key or from none.
        SetUp();  // a fresh store
        cRegistry registry;
        if (c.marker) {
            ASSERT_TRUE(registry.CreateKey(HKEY_CURRENT_USER, ManagerKey));
            registry.SetStringValue(HKEY_CURRENT_USER, ManagerKey, "", c.marker);
            registry.SetStringValue(HKEY_CURRENT_USER, ManagerKey, "Path", "/old");
        }

        WriteManagerKey();

        QString marker, path, driversPath;
        // The -1 values stay in place when a value is missing, which is how the unwritten case
        // shows that Major was never set.
        qint32 major = -1, minor = -1, revision = -1;
        registry.GetStringValue(HKEY_CURRENT_USER, ManagerKey, "", marker);
        registry.GetStringValue(HKEY_CURRENT_USER, ManagerKey, "Path", path);
        registry.GetStringValue(HKEY_CURRENT_USER, ManagerKey, "DriversPath", driversPath);
        registry.GetDWORDValue(HKEY_CURRENT_USER, ManagerKey, "Major", major);
        registry.GetDWORDValue(HKEY_CURRENT_USER, ManagerKey, "Minor", minor);
        registry.GetDWORDValue(HKEY_CURRENT_USER, ManagerKey, "Revision", revision);
        // The marker reads "Convsel" in every case: either it was already exactly that, or
        // WriteManagerKey wrote it.
        EXPECT_EQ(marker, "Convsel");
        if (c.written) {
            EXPECT_EQ(path, "/opt/quill");
            EXPECT_EQ(driversPath, "/opt/quill/Drivers");
            EXPECT_EQ(major, 2);
            EXPECT_EQ(minor, 0);
            EXPECT_EQ(revision, 9);
        } else {
            // When the key is kept, the old Path stays, and DriversPath, which was never written,
            // reads as empty.
            EXPECT_EQ(path, "/old");
            EXPECT_EQ(driversPath, "");
            EXPECT_EQ(major, -1);
        }
    }
}

}  // namespace
