// cRegistry on the registry stand-in: typed reads and writes with their edge
// cases, enumeration, the export text and the root names.
#include "cRegistry.h"
#include "TestSupport.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Defined at global scope, where QString and QVariant are found by gtest's argument-dependent
// lookup of PrintTo, so failed comparisons print readable text and the variant's type.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QVariant& value, std::ostream* out) {
    *out << value.typeName() << '(' << value.toString().toStdString() << ')';
}

namespace {

constexpr HKEY HKCU = HKEY_CURRENT_USER;

class cRegistryTest : public ::testing::Test {
protected:
    // The static counter gives every test in the run its own store file, so no test sees another's
    // keys.
    void SetUp() override {
        static int store = 0;
        RegUseStore((quilltest::TempRoot() + "/cregistry-" + QString::number(++store) + ".db").toStdString());
    }
    void TearDown() override {
        // Undoes the read-only root that ReadOnlyRootGivesAccessDenied sets, so a later test that
        // uses the same root starts writable.
        RegSetRootReadOnly(HKEY_LOCAL_MACHINE, false);
        RegUseStore("");
    }

    // Stores raw data under HKCU\key, bypassing the class.
    static void Store(const std::string& key, const std::string& name, DWORD type, const QByteArray& data) {
        // The ASSERTs return only from this helper, so a failure here is reported but the test
        // goes on.
        HKEY handle = 0;
        ASSERT_EQ(RegCreateKeyEx(HKCU, key, KEY_ALL_ACCESS, &handle), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(handle, name, type, reinterpret_cast<const std::uint8_t*>(data.constData()),
                                DWORD(data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(handle);
    }
    // The raw type and data under HKCU\key.
    static std::pair<DWORD, QByteArray> Raw(const std::string& key, const std::string& name) {
        HKEY handle = 0;
        if (RegOpenKeyEx(HKCU, key, KEY_READ, &handle) != ERROR_SUCCESS) return {};
        DWORD type = 0;
        DWORD size = 0;
        // The first query, with a null buffer, gets the type and size; the second fills a buffer
        // of that size. A key that does not open gives a zero type and empty data.
        RegQueryValueEx(handle, name, &type, nullptr, &size);
        QByteArray data(qsizetype(size), '\0');
        RegQueryValueEx(handle, name, nullptr, reinterpret_cast<std::uint8_t*>(data.data()), &size);
        RegCloseKey(handle);
        return {type, data};
    }

    // The fixture is built anew for each test, so ErrNumber starts fresh in each.
    cRegistry reg;
};

TEST_F(cRegistryTest, ReadersGiveBackWhatIsStored) {
    struct Case {
        const char* name;
        DWORD type;
        QByteArray data;
        bool stringOk;
        QString string;
        QVariant value;
    };
    const QByteArray cp1251("\xEC\xE3/\xEB");  // "мг/л"
    const std::vector<Case> cases = {
        {"text", REG_SZ, "abc", true, "abc", QString("abc")},
        {"ANSI text", REG_SZ, cp1251, true, "мг/л", QString("мг/л")},
        {"no data", REG_SZ, "", false, "", QString("")},
        {"NUL inside", REG_SZ, QByteArray("ab\0cd", 5), true, "ab", QString("ab")},
        {"expandable", REG_EXPAND_SZ, "%HOME%\\x", true, "%HOME%\\x", QString("%HOME%\\x")},
        {"multi-string", REG_MULTI_SZ, QByteArray("one\0two\0\0", 9), true, "one", QString("one")},
        {"number", REG_DWORD, QByteArray("\xfe\xff\xff\xff", 4), true, "юяяя", qint32(-2)},
        {"big-endian number", REG_DWORD_BIG_ENDIAN, QByteArray("\0\0\0\x01", 4), true, "", qint32(1)},
        {"bytes", REG_BINARY, "\x01\xab\xff", true, "\x01«я", QByteArray("\x01\xab\xff")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store("Read", c.name, c.type, c.data);
        // -1 is a sentinel: a successful string read leaves it, while a failed one sets it to 0.
        reg.ErrNumber = -1;
        // "stale" shows that the reader overwrites the caller's text even when it fails.
        QString text = "stale";
        EXPECT_EQ(reg.GetStringValue(HKCU, "Read", c.name, text), c.stringOk);
        EXPECT_EQ(text, c.string);
        EXPECT_EQ(reg.ErrNumber, c.stringOk ? -1 : 0);
        QVariant value;
        EXPECT_EQ(reg.GetValue(HKCU, "Read", c.name, value), c.type);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(cRegistryTest, WritersStoreTheirTypeAndExactBytes) {
    // Creating the deep key creates Write too, which the writes below rely on.
    ASSERT_TRUE(reg.CreateKey(HKCU, "Write\\Deep"));  // with its parent
    EXPECT_TRUE(reg.SetStringValue(HKCU, "Write", "Text", "мг/л"));
    EXPECT_EQ(Raw("Write", "Text"), std::make_pair(REG_SZ, QByteArray("\xEC\xE3/\xEB")));  // no NUL stored
    // -2 is stored as four little-endian two's-complement bytes: fe ff ff ff.
    EXPECT_TRUE(reg.SetDWORDValue(HKCU, "Write", "Number", -2));
    EXPECT_EQ(Raw("Write", "Number"), std::make_pair(REG_DWORD, QByteArray("\xfe\xff\xff\xff", 4)));
    EXPECT_TRUE(reg.SetBinaryValue(HKCU, "Write", "Bytes", QByteArray("\x00\xab", 2)));
    EXPECT_EQ(Raw("Write", "Bytes"), std::make_pair(REG_BINARY, QByteArray("\x00\xab", 2)));
    EXPECT_TRUE(reg.SetStringValue(HKCU, "Write", "", ""));  // the default value, no data
    EXPECT_EQ(Raw("Write", ""), std::make_pair(REG_SZ, QByteArray()));

    qint32 number = 0;
    // The lowercase "number" still matches, whereas GetValue needs the exact spelling.
    EXPECT_TRUE(reg.GetDWORDValue(HKCU, "Write", "number", number));
    EXPECT_EQ(number, -2);
    QByteArray bytes;
    EXPECT_TRUE(reg.GetBinaryValue(HKCU, "Write", "Bytes", bytes));
    EXPECT_EQ(bytes, QByteArray("\x00\xab", 2));
    // Values are listed in the order they were written, with the default value as an empty name.
    EXPECT_EQ(reg.EnumValuesCol(HKCU, "Write"), (QStringList{"Text", "Number", "Bytes", ""}));
}

TEST_F(cRegistryTest, WritersNeedAnExistingKey) {
    const std::vector<std::pair<const char*, std::function<bool()>>> writers = {
        {"string", [&] { return reg.SetStringValue(HKCU, "Absent", "V", "x"); }},
        {"binary", [&] { return reg.SetBinaryValue(HKCU, "Absent", "V", "x"); }},
        {"number", [&] { return reg.SetDWORDValue(HKCU, "Absent", "V", 1); }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        reg.ErrNumber = 0;
        EXPECT_FALSE(write());
        EXPECT_EQ(reg.ErrNumber, ERROR_FILE_NOT_FOUND);
        // EnumKeys lists the path itself first, so a list of just "" means the root has no
        // subkeys.
        EXPECT_EQ(reg.EnumKeys(HKCU, ""), QStringList{""});  // nothing was created
    }
    ASSERT_TRUE(reg.CreateKey(HKCU, "Absent"));
    for (const auto& [name, write] : writers) EXPECT_TRUE(write()) << name;
}

TEST_F(cRegistryTest, FailedReadsLeaveTheCallersValue) {
    Store("Keep", "Short", REG_BINARY, "\x11\x22");
    Store("Keep", "Empty", REG_BINARY, "");
    Store("Keep", "Mixed", REG_SZ, "x");

    qint32 number = 77;
    EXPECT_FALSE(reg.GetDWORDValue(HKCU, "Keep", "Missing", number));
    EXPECT_EQ(number, 77);
    EXPECT_EQ(reg.ErrNumber, ERROR_FILE_NOT_FOUND);
    // Only the low two bytes change, and 77 has zero upper bytes, so the result is 0x2211.
    EXPECT_TRUE(reg.GetDWORDValue(HKCU, "Keep", "Short", number));  // two bytes replace the low two
    EXPECT_EQ(number, 0x2211);
    EXPECT_EQ(reg.ErrNumber, ERROR_FILE_NOT_FOUND);  // the last failure, not the last call

    QByteArray bytes("old");
    EXPECT_FALSE(reg.GetBinaryValue(HKCU, "Keep", "Missing", bytes));
    EXPECT_EQ(bytes, "old");
    // Empty binary data counts as success but leaves the caller's bytes.
    EXPECT_TRUE(reg.GetBinaryValue(HKCU, "Keep", "Empty", bytes));
    EXPECT_EQ(bytes, "old");

    QVariant value("untouched");
    EXPECT_EQ(reg.GetValue(HKCU, "Keep", "mixed", value), 0u);  // exact spelling only
    EXPECT_EQ(reg.GetValue(HKCU, "Keep", "Missing", value), 0u);
    EXPECT_EQ(value, QVariant("untouched"));
    reg.ErrNumber = 0;
    // A missing key sets ERROR_FILE_NOT_FOUND, while the two GetValue misses above return 0
    // without being checked here.
    EXPECT_EQ(reg.GetValue(HKCU, "Absent", "Mixed", value), 0u);
    EXPECT_EQ(reg.ErrNumber, ERROR_FILE_NOT_FOUND);

    QString text = "stale";
    EXPECT_FALSE(reg.GetStringValue(HKCU, "Absent", "Mixed", text));
    // Unlike the number and binary readers, a failed string read clears the caller's text.
    EXPECT_EQ(text, "");
}

TEST_F(cRegistryTest, DeletesReportTheirOutcome) {
    ASSERT_TRUE(reg.CreateKey(HKCU, "Gone\\Child"));
    ASSERT_TRUE(reg.SetDWORDValue(HKCU, "Gone", "V", 1));

    EXPECT_FALSE(reg.DeleteKey(HKCU, "Gone"));
    EXPECT_EQ(reg.ErrNumber, ERROR_ACCESS_DENIED);  // it has a subkey
    // Deleting a value matches its name without regard to case, and success resets ErrNumber to 0.
    EXPECT_TRUE(reg.DeleteValue(HKCU, "Gone", "v"));
    EXPECT_EQ(reg.ErrNumber, 0);
    EXPECT_FALSE(reg.DeleteValue(HKCU, "Gone", "V"));
    EXPECT_EQ(reg.ErrNumber, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(reg.DeleteKey(HKCU, "Gone\\Child"));
    EXPECT_EQ(reg.ErrNumber, 0);
    EXPECT_TRUE(reg.DeleteKey(HKCU, "Gone"));
    EXPECT_FALSE(reg.DeleteKey(HKCU, "Gone"));
    EXPECT_EQ(reg.ErrNumber, ERROR_FILE_NOT_FOUND);
}

TEST_F(cRegistryTest, EnumerationsUnderTheRootAndUnderAPath) {
    for (const char* key : {"Software\\beta", "Software\\Alpha", "Other"}) ASSERT_TRUE(reg.CreateKey(HKCU, key));
    ASSERT_TRUE(reg.SetDWORDValue(HKCU, "Software", "Second", 2));
    ASSERT_TRUE(reg.SetDWORDValue(HKCU, "Software", "", 1));

    // The Col lists are sorted, not in creation order: beta was created before Alpha. Under a path
    // they give full paths, while EnumKeys gives the path followed by bare names.
    EXPECT_EQ(reg.EnumKeysCol(HKCU, ""), (QStringList{"Other", "Software"}));
    EXPECT_EQ(reg.EnumKeysCol(HKCU, "Software"), (QStringList{"Software\\Alpha", "Software\\beta"}));
    EXPECT_EQ(reg.EnumKeys(HKCU, "Software"), (QStringList{"Software", "Alpha", "beta"}));
    EXPECT_EQ(reg.EnumKeys(HKCU, "Missing"), QStringList{"Missing"});
    EXPECT_TRUE(reg.EnumKeysCol(HKCU, "Missing").isEmpty());

    // Values keep their write order: the default value, set last, comes after Second.
    EXPECT_EQ(reg.EnumValues(HKCU, "Software"), (QStringList{"Software", "Second", ""}));
    EXPECT_EQ(reg.EnumValuesCol(HKCU, "Software"), (QStringList{"Second", ""}));
    EXPECT_EQ(reg.EnumValues(HKCU, "Other"), QStringList{"Other"});
    EXPECT_TRUE(reg.EnumValuesCol(HKCU, "Missing").isEmpty());
}

TEST_F(cRegistryTest, ExportWritesTheTreeDepthFirst) {
    // A{B{C},D}, created out of order.
    for (const char* key : {"A\\D", "A\\B\\C"}) ASSERT_TRUE(reg.CreateKey(HKCU, key));
    ASSERT_TRUE(reg.SetStringValue(HKCU, "A", "", "C:\\Temp"));
    ASSERT_TRUE(reg.SetDWORDValue(HKCU, "A", "Count", 1));
    ASSERT_TRUE(reg.SetBinaryValue(HKCU, "A\\B", "Data", QByteArray("\x01\xab\xff")));
    ASSERT_TRUE(reg.SetStringValue(HKCU, "A\\B", "Quote", "say \"hi\""));
    ASSERT_TRUE(reg.SetStringValue(HKCU, "A\\D", "Unit", "мг/л"));
    Store("A\\D", "Big", REG_DWORD_BIG_ENDIAN, QByteArray("\0\0\0\x01", 4));

    // Each key block starts with CRLF and its bracketed header. The default value is written as @,
    // backslashes in strings are doubled, and inner quotes are written as they are. A big-endian
    // number exports as its value.
    const QString a = "\r\n[HKEY_CURRENT_USER\\A]\r\n"
                      "@=\"C:\\\\Temp\"\r\n"
                      "\"Count\"=dword:00000001\r\n";
    const QString subtree = "\r\n[HKEY_CURRENT_USER\\A\\B]\r\n"
                            "\"Data\"=hex:01,ab,ff\r\n"
                            "\"Quote\"=\"say \"hi\"\"\r\n"
                            "\r\n[HKEY_CURRENT_USER\\A\\B\\C]\r\n"
                            "\r\n[HKEY_CURRENT_USER\\A\\D]\r\n"
                            "\"Unit\"=\"мг/л\"\r\n"
                            "\"Big\"=dword:00000001\r\n";
    EXPECT_EQ(reg.Export(HKCU, "A", false), a);
    // The subtree is written depth first in sorted order, so B and B\C come before D even though D
    // was created first.
    EXPECT_EQ(reg.Export(HKCU, "A", true), a + subtree);
    EXPECT_EQ(reg.Export(HKCU, "A\\B\\C", true), "\r\n[HKEY_CURRENT_USER\\A\\B\\C]\r\n");
    // An empty path exports the root's own header, followed by every key below it.
    EXPECT_EQ(reg.Export(HKCU, "", true), "\r\n[HKEY_CURRENT_USER]\r\n" + a + subtree);
    EXPECT_EQ(reg.Export(HKCU, "Missing", true), "");
}

TEST_F(cRegistryTest, StringFromROOTNamesThePredefinedRoots) {
    const std::vector<std::pair<HKEY, QString>> cases = {
        {0x80000000u, "HKEY_CLASSES_ROOT"}, {0x80000001u, "HKEY_CURRENT_USER"},
        {0x80000002u, "HKEY_LOCAL_MACHINE"}, {0x80000003u, "HKEY_USERS"},
        {0x80000004u, "HKEY_PERFORMANCE_DATA"}, {0x80000005u, "HKEY_CURRENT_CONFIG"},
        {0x80000006u, "HKEY_DYN_DATA"}, {0x80000007u, ""}, {0u, ""}, {0x7fffffffu, ""},
    };
    // Handles outside the seven listed give an empty name.
    for (const auto& [root, name] : cases) EXPECT_EQ(reg.StringFromROOT(root), name) << std::hex << root;
}

TEST_F(cRegistryTest, ReadOnlyRootGivesAccessDenied) {
    // The key and value are written before the root turns read-only, so the refusals below are due
    // only to the flag.
    ASSERT_TRUE(reg.CreateKey(HKEY_LOCAL_MACHINE, "Machine\\Child"));
    ASSERT_TRUE(reg.SetDWORDValue(HKEY_LOCAL_MACHINE, "Machine", "V", 7));
    RegSetRootReadOnly(HKEY_LOCAL_MACHINE, true);

    const std::vector<std::pair<const char*, std::function<bool()>>> writes = {
        {"CreateKey", [&] { return reg.CreateKey(HKEY_LOCAL_MACHINE, "Machine\\New"); }},
        {"SetStringValue", [&] { return reg.SetStringValue(HKEY_LOCAL_MACHINE, "Machine", "V", "x"); }},
        {"SetBinaryValue", [&] { return reg.SetBinaryValue(HKEY_LOCAL_MACHINE, "Machine", "V", "x"); }},
        {"SetDWORDValue", [&] { return reg.SetDWORDValue(HKEY_LOCAL_MACHINE, "Machine", "V", 1); }},
        {"DeleteValue", [&] { return reg.DeleteValue(HKEY_LOCAL_MACHINE, "Machine", "V"); }},
        {"DeleteKey", [&] { return reg.DeleteKey(HKEY_LOCAL_MACHINE, "Machine\\Child"); }},
    };
    for (const auto& [name, write] : writes) {
        reg.ErrNumber = 0;
        EXPECT_FALSE(write()) << name;
        EXPECT_EQ(reg.ErrNumber, ERROR_ACCESS_DENIED) << name;
    }
    qint32 number = 0;
    EXPECT_TRUE(reg.GetDWORDValue(HKEY_LOCAL_MACHINE, "Machine", "V", number));
    EXPECT_EQ(number, 7);
    // The refused writes changed nothing: V still reads 7, and Child is still there.
    EXPECT_EQ(reg.EnumKeys(HKEY_LOCAL_MACHINE, "Machine"), (QStringList{"Machine", "Child"}));
}

}  // namespace
