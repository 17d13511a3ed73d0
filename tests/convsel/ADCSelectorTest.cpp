// The class ADCSelector through convsel.so, as programs reach it: version,
// list, Item by position or name, creation registered or not, LastError.
#include "ConvselFixture.h"

#include "Convsel.h"
#include "cRegistry.h"
#include "mDrivers.h"

#include <QFile>

#include <optional>

using namespace convseltest;

namespace {

// Holds one reference and releases it.
template <class T>
struct Held {
    // Owns one reference. Copying is deleted so Release runs exactly once, and an empty Held
    // releases nothing.
    T* p = nullptr;
    Held() = default;
    explicit Held(T* object) : p(object) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
    // Lets ASSERT_TRUE and EXPECT_FALSE test whether a driver or a selector came back.
    explicit operator bool() const { return p != nullptr; }
};

// Asks for a driver and frees the index (a text it owns).
Held<IADC> Item(IADCSelector* selector, VARIANT index) {
    IADC* driver = nullptr;
    // A failed lookup still answers S_OK with a null driver and leaves its reason in LastError, as
    // the cases below expect.
    EXPECT_EQ(selector->Item(&index, &driver), S_OK);
    // A by-reference index points at a value the caller keeps, so only an index that owns its
    // value, such as a text from Text, is cleared here.
    if (!(index.vt & VT_BYREF)) VariantClear(&index);
    return Held<IADC>(driver);
}

// Builds a text variant that owns a newly allocated BSTR, which Item clears after use.
VARIANT Text(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

// Builds a variant of the given type and lets fill set its payload; types with no payload, such as
// VT_EMPTY or VT_NULL, take an empty fill.
template <class F>
VARIANT Value(VARTYPE type, F fill) {
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    fill(v);
    return v;
}

class ADCSelectorTest : public ConvselTest {};

// Runs once for each value of MakeManagerFolder's second argument. With no drivers listed, the
// version is still 2.0.9, position 0 is out of range and any name is not found.
TEST_F(ADCSelectorTest, EmptyManagerReportsVersionAndNoDrivers) {
    for (const bool withDrivers : {false, true}) {
        SCOPED_TRACE(withDrivers);
        const QString folder = MakeManagerFolder({}, withDrivers);
        Held<IADCSelector> selector(OpenManager(folder));
        ASSERT_TRUE(selector);
        std::int16_t major = 0, minor = -1, revision = 0;
        selector->get_Major(&major);
        selector->get_Minor(&minor);
        selector->get_Revision(&revision);
        EXPECT_EQ(major, 2);
        EXPECT_EQ(minor, 0);
        EXPECT_EQ(revision, 9);
        EXPECT_EQ(Count(selector.p), 0);
        EXPECT_TRUE(Devices(selector.p).isEmpty());
        EXPECT_FALSE(Item(selector.p, Value(VT_I2, [](VARIANT& v) { v.iVal = 0; })));
        EXPECT_EQ(LastError(selector.p), "Driver index out of range!");
        EXPECT_FALSE(Item(selector.p, Text(u"Alpha")));
        EXPECT_EQ(LastError(selector.p), "Driver \"Alpha\" not found!");
    }
}

// Opening the manager writes its key under HKEY_CURRENT_USER: the default value "Convsel", Path as
// the manager's folder and DriversPath as its Drivers subfolder.
TEST_F(ADCSelectorTest, StartWritesTheManagerKeyWithItsOwnFolder) {
    const QString folder = MakeManagerFolder({{"alpha.adc", "alpha"}});
    Held<IADCSelector> selector(OpenManager(folder));
    ASSERT_TRUE(selector);
    cRegistry registry;
    QString marker, path, driversPath;
    registry.GetStringValue(HKEY_CURRENT_USER, ManagerKey, "", marker);
    registry.GetStringValue(HKEY_CURRENT_USER, ManagerKey, "Path", path);
    registry.GetStringValue(HKEY_CURRENT_USER, ManagerKey, "DriversPath", driversPath);
    EXPECT_EQ(marker, "Convsel");
    EXPECT_EQ(path, folder);
    EXPECT_EQ(driversPath, folder + "/Drivers");
}

// Positions: 0 Alpha (a.adc), 1 Demo-Board, 2 Second (b.adc), 3 Legacy
// (c.adc), 4 Alpha (d.adc).
TEST_F(ADCSelectorTest, ItemSelectsByPositionOrDisplayName) {
    const QString folder =
        MakeManagerFolder({{"a.adc", "alpha"}, {"b.adc", "twin"}, {"c.adc", "legacy"}, {"d.adc", "alpha"}});
    Held<IADCSelector> selector(OpenManager(folder));
    ASSERT_TRUE(selector);
    // One plug-in can give several entries: b.adc supplies both Demo-Board and Second.
    ASSERT_EQ(Devices(selector.p), (QStringList{"Alpha", "Demo-Board", "Second", "Legacy", "Alpha"}));

    // Stays alive across the cases because the variant-by-reference case points at it; it is
    // cleared once all cases have run.
    VARIANT inner = Text(u"Demo-Board");
    std::int16_t two = 2;
    struct Case {
        const char* what;
        VARIANT index;
        const char* name;  // nullptr: no driver
        const char* file;  // plug-in the driver comes from, or the LastError text
    };
    // Numbers round half to even (2.5 to 2, 3.5 to 4, -0.5 to 0). VARIANT_TRUE reads as -1 and
    // 65536 does not fit 16 bits, so both are out of range. Null, date and object indexes are
    // invalid. Names match case-sensitively, and a duplicate name gives its first entry.
    const Case cases[] = {
        {"Integer 0", Value(VT_I2, [](VARIANT& v) { v.iVal = 0; }), "Alpha", "a.adc"},
        {"empty counts as 0", Value(VT_EMPTY, [](VARIANT&) {}), "Alpha", "a.adc"},
        {"text that reads as a number", Text(u"1"), "Demo-Board", "b.adc"},
        {"number text with blanks", Text(u" 4 "), "Alpha", "d.adc"},
        {"2.5 rounds to even", Value(VT_R8, [](VARIANT& v) { v.dblVal = 2.5; }), "Second", "b.adc"},
        {"3.5 rounds to even", Value(VT_R8, [](VARIANT& v) { v.dblVal = 3.5; }), "Alpha", "d.adc"},
        {"-0.5 rounds to 0", Value(VT_R8, [](VARIANT& v) { v.dblVal = -0.5; }), "Alpha", "a.adc"},
        {"Single 1.5", Value(VT_R4, [](VARIANT& v) { v.fltVal = 1.5f; }), "Second", "b.adc"},
        {"Byte", Value(VT_UI1, [](VARIANT& v) { v.bVal = 1; }), "Demo-Board", "b.adc"},
        {"Long", Value(VT_I4, [](VARIANT& v) { v.lVal = 4; }), "Alpha", "d.adc"},
        {"by reference", Value(VT_I2 | VT_BYREF, [&](VARIANT& v) { v.byref = &two; }), "Second", "b.adc"},
        {"variant by reference", Value(VT_VARIANT | VT_BYREF, [&](VARIANT& v) { v.pvarVal = &inner; }),
         "Demo-Board", "b.adc"},
        {"name", Text(u"Second"), "Second", "b.adc"},
        {"same name twice: the first", Text(u"Alpha"), "Alpha", "a.adc"},
        {"name in another case", Text(u"alpha"), nullptr, "Driver \"alpha\" not found!"},
        {"unknown name", Text(u"Usage"), nullptr, "Driver \"Usage\" not found!"},
        {"position = Count", Value(VT_I2, [](VARIANT& v) { v.iVal = 5; }), nullptr, "Driver index out of range!"},
        {"negative position", Value(VT_I4, [](VARIANT& v) { v.lVal = -1; }), nullptr, "Driver index out of range!"},
        {"true is -1", Value(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }), nullptr,
         "Driver index out of range!"},
        {"beyond 16 bits", Value(VT_R8, [](VARIANT& v) { v.dblVal = 65536; }), nullptr, "Driver index out of range!"},
        {"null", Value(VT_NULL, [](VARIANT&) {}), nullptr, "Invalid driver index!"},
        {"date", Value(VT_DATE, [](VARIANT& v) { v.date = 1; }), nullptr, "Invalid driver index!"},
        {"object", Value(VT_DISPATCH, [](VARIANT&) {}), nullptr, "Invalid driver index!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Item takes the case's index by value and clears that copy, which frees the text it
        // carries, so each case is used only once.
        Held<IADC> driver = Item(selector.p, c.index);
        if (c.name) {
            ASSERT_TRUE(driver);
            EXPECT_EQ(DriverName(driver.p), c.name);
            EXPECT_EQ(DriverFile(driver.p), folder + "/Drivers/" + c.file);
        } else {
            EXPECT_FALSE(driver);
            // A case without a driver holds its expected LastError text in the file field.
            EXPECT_EQ(LastError(selector.p), c.file);
        }
    }
    VariantClear(&inner);
}

// Each failing name leaves its own LastError text, and a successful Alpha lookup afterwards keeps
// that text instead of clearing it.
TEST_F(ADCSelectorTest, CreationFailuresLeaveTheirTexts) {
    const QString folder = MakeManagerFolder({{"alpha.adc", "alpha"}, {"broken.adc", "broken"}, {"legacy.adc", "legacy"}});
    Held<IADCSelector> selector(OpenManager(folder));
    ASSERT_TRUE(selector);
    const struct {
        const char16_t* name;
        const char* error;
    } cases[] = {
        {u"Broken", "Please reinstall \"Broken\" driver!"},
        {u"Faulty", "Error: unable to create \"Faulty\"!\r\nfactory failed"},
        {u"Legacy", "Incorrect driver version \"Legacy\"!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        EXPECT_FALSE(Item(selector.p, Text(c.name)));
        EXPECT_EQ(LastError(selector.p), c.error);
        // A success later leaves the text of the failure.
        Held<IADC> alpha = Item(selector.p, Text(u"Alpha"));
        EXPECT_TRUE(alpha);
        EXPECT_EQ(LastError(selector.p), c.error);
    }
}

TEST_F(ADCSelectorTest, EachItemIsANewObjectAndTheListNeverChanges) {
    const QString folder = MakeManagerFolder({{"alpha.adc", "alpha"}});
    Held<IADCSelector> selector(OpenManager(folder));
    ASSERT_TRUE(selector);
    Held<IADC> first = Item(selector.p, Text(u"Alpha"));
    Held<IADC> second = Item(selector.p, Text(u"Alpha"));
    ASSERT_TRUE(first && second);
    // Two lookups of the same name give two distinct objects.
    EXPECT_NE(first.p, second.p);

    // The Drivers folder changes after the first open, yet a second manager still lists only Alpha
    // and the first still counts 1, so the list read at the first open stays.
    CopyFile(Fixture("twin"), folder + "/Drivers/twin.adc");
    QFile::remove(folder + "/Drivers/alpha.adc");
    Held<IADCSelector> another(OpenManager(folder));
    ASSERT_TRUE(another);
    EXPECT_EQ(Devices(another.p), QStringList{"Alpha"});
    EXPECT_EQ(Count(selector.p), 1);
}

// Registered classes are created where their registration points; the file
// found in Drivers serves when the class is not registered or its
// registered server is gone.
TEST_F(ADCSelectorTest, CreatesRegisteredOrFromTheFile) {
    // Three cases: no registration, registration pointing at an installed copy, and registration
    // whose installed copy is deleted.
    enum Registration { None, Registered, RegisteredFileGone };
    for (const Registration registration : {None, Registered, RegisteredFileGone}) {
        SCOPED_TRACE(registration);
        // Reruns the fixture's SetUp so that each pass starts with a fresh store and no
        // registration left from the pass before.
        SetUp();  // a fresh store
        const QString installed = NewFolder(QStringLiteral("installed")) + "/alpha.adc";
        CopyFile(Fixture("alpha"), installed);
        if (registration != None) {
            // Registers the class through the installed copy's own export, so the registration
            // points at that copy.
            ASSERT_EQ(CallExport(installed, "DllRegisterServer"), S_OK);
        }
        if (registration == RegisteredFileGone) QFile::remove(installed);

        const QString folder = MakeManagerFolder({{"alpha.adc", "alpha"}});
        Held<IADCSelector> selector(OpenManager(folder));
        ASSERT_TRUE(selector);
        Held<IADC> driver = Item(selector.p, Text(u"Alpha"));
        ASSERT_TRUE(driver);
        // Only a registration whose file still exists redirects creation; in the other two cases
        // the driver comes from the Drivers folder.
        EXPECT_EQ(DriverFile(driver.p), registration == Registered ? installed : folder + "/Drivers/alpha.adc");
    }
}

TEST_F(ADCSelectorTest, AnswersByDispatchToo) {
    const QString folder = MakeManagerFolder({{"alpha.adc", "alpha"}});
    Held<IADCSelector> selector(OpenManager(folder));
    ASSERT_TRUE(selector);

    const QString name = "item";
    LPOLESTR names[] = {const_cast<LPOLESTR>(OleStr(name))};
    DISPID id = -1;
    // The lowercase "item" still resolves to DispidItem.
    ASSERT_EQ(selector->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, DispidItem);

    VARIANT argument = Text(u"Alpha");
    // One positional argument and no named ones.
    DISPPARAMS params{&argument, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    // Called as a method or property get, Item answers with the driver as a VT_DISPATCH in the
    // result.
    ASSERT_EQ(selector->Invoke(DispidItem, GUID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, &result,
                               nullptr, nullptr),
              S_OK);
    ASSERT_EQ(result.vt, VT_DISPATCH);
    ASSERT_NE(result.pdispVal, nullptr);
    // The result and the argument are cleared before result is reused for Count.
    VariantClear(&result);
    VariantClear(&argument);

    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Count through dispatch answers a VT_I4, here 1 for the single driver.
    ASSERT_EQ(selector->Invoke(DispidCount, GUID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 1);
}

}  // namespace
