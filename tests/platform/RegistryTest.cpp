// The registry stand-in inside one process: keys, values, enumeration order,
// handle rights, read-only roots, persistence and the store's location.
#include "Registry.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The raw bytes of the string, with no terminating NUL added.
Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

class RegistryTest : public ::testing::Test {
protected:
    // A new store file for each test, numbered by a counter shared across the tests of one run.
    void SetUp() override {
        static int store = 0;
        path_ = (quilltest::TempRoot() + "/registry-" + QString::number(++store) + ".db").toStdString();
        RegUseStore(path_);
    }
    void TearDown() override {
        // Clears read-only on every root from HKEY_CLASSES_ROOT to HKEY_DYN_DATA, taking the roots
        // as consecutive values, so a root left read-only does not carry into the next test.
        for (HKEY root = HKEY_CLASSES_ROOT; root <= HKEY_DYN_DATA; ++root) RegSetRootReadOnly(root, false);
        RegUseStore("");
    }

    // Uses EXPECT rather than ASSERT so it can return a value; on failure key stays 0.
    static HKEY Create(const std::string& path, DWORD access = KEY_ALL_ACCESS, HKEY root = HKEY_CURRENT_USER) {
        HKEY key = 0;
        EXPECT_EQ(RegCreateKeyEx(root, path, access, &key), ERROR_SUCCESS) << path;
        return key;
    }
    static LONG Set(HKEY key, const std::string& name, const Bytes& data, DWORD type = REG_BINARY) {
        return RegSetValueEx(key, name, type, data.data(), DWORD(data.size()));
    }
    static std::optional<Bytes> Get(HKEY key, const std::string& name) {
        DWORD size = 0;
        // The size-only query sizes the buffer for the second call; the result is nullopt when
        // either call fails.
        if (RegQueryValueEx(key, name, nullptr, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
        Bytes data(size);
        if (RegQueryValueEx(key, name, nullptr, data.data(), &size) != ERROR_SUCCESS) return std::nullopt;
        return data;
    }
    static std::vector<std::string> SubKeys(HKEY key) {
        std::vector<std::string> names;
        std::string name;
        // Stops at the first status that is not ERROR_SUCCESS, normally ERROR_NO_MORE_ITEMS past
        // the last key.
        for (DWORD i = 0; RegEnumKeyEx(key, i, &name) == ERROR_SUCCESS; ++i) names.push_back(name);
        return names;
    }
    static std::vector<std::string> ValueNames(HKEY key) {
        std::vector<std::string> names;
        std::string name;
        // Null type and data pointers ask for names only.
        for (DWORD i = 0; RegEnumValue(key, i, &name, nullptr, nullptr) == ERROR_SUCCESS; ++i) names.push_back(name);
        return names;
    }

    std::string path_;
};

TEST_F(RegistryTest, CreatesWithParentsAndOpensWhateverTheCase) {
    HKEY key = 0;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Quill\\Deep", KEY_ALL_ACCESS, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A handle closed once is gone, so the second close fails.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

    // A path spelt in another case reaches the same keys, and the call reports that it opened
    // them.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\quill", KEY_ALL_ACCESS, &key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(SubKeys(key), std::vector<std::string>{"Deep"});
    RegCloseKey(key);
    EXPECT_EQ(SubKeys(HKEY_CURRENT_USER), std::vector<std::string>{"Software"});  // stored as first spelt
    EXPECT_TRUE(SubKeys(HKEY_LOCAL_MACHINE).empty());                            // roots are separate trees

    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\QUILL\\deep", KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Missing", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // An empty subpath gives back the root itself, and closing a root succeeds and leaves it
    // usable for the calls that follow.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "", KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(key, HKEY_CURRENT_USER);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);

    // A leading, doubled or trailing backslash leaves an empty key name, which is refused.
    for (const char* bad : {"\\Software", "Software\\\\Quill", "Software\\"})
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, bad, KEY_ALL_ACCESS, &key), ERROR_BAD_PATHNAME) << bad;
    // A number that names no root and no open handle.
    EXPECT_EQ(RegOpenKeyEx(0x1234, "Software", KEY_READ, &key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAndRawBytes) {
    struct Case {
        DWORD type;
        Bytes data;
    };
    // The REG_EXPAND_SZ and REG_MULTI_SZ data are nine bytes each, trailing NULs included, and
    // must come back exactly as stored; the last case is an empty value of size 0.
    const std::vector<Case> cases = {
        {REG_SZ, ToBytes("text without NUL")},
        {REG_EXPAND_SZ, ToBytes(std::string("%HOME%\\x\0", 9))},
        {REG_BINARY, {0x00, 0xff, 0x10}},
        {REG_DWORD, {1, 2, 3, 4}},
        {REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}},
        {REG_MULTI_SZ, ToBytes(std::string("one\0two\0\0", 9))},
        {REG_SZ, {}},
    };
    const HKEY key = Create("Types");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(Set(key, "Value", c.data, c.type), ERROR_SUCCESS);
        DWORD type = 0;
        DWORD size = 0;
        ASSERT_EQ(RegQueryValueEx(key, "value", &type, nullptr, &size), ERROR_SUCCESS);  // size only
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.data.size());
        EXPECT_EQ(Get(key, "VALUE"), c.data);
        if (!c.data.empty()) {
            // A buffer one byte short, for example 2 bytes for the 3-byte binary, gives
            // ERROR_MORE_DATA and sets size back to the full 3.
            Bytes small(c.data.size() - 1);
            size = DWORD(small.size());
            EXPECT_EQ(RegQueryValueEx(key, "Value", nullptr, small.data(), &size), ERROR_MORE_DATA);
            EXPECT_EQ(size, c.data.size());
        }
    }
    EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ValueNamesIgnoreCaseAndKeepSpellingAndPlace) {
    const HKEY key = Create("Values");
    ASSERT_EQ(Set(key, "Alpha", {1}), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, "beta", {2}), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, "", {3}), ERROR_SUCCESS);  // the default value
    ASSERT_EQ(Set(key, "Ёлка", {4}), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, "ALPHA", {5}), ERROR_SUCCESS);  // an update, not a new value
    ASSERT_EQ(Set(key, "ёЛКА", {6}), ERROR_SUCCESS);
    // The first spelling and the first position stay; later sets in another case only replace the
    // data.
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"Alpha", "beta", "", "Ёлка"}));
    EXPECT_EQ(Get(key, "alpha"), Bytes{5});
    EXPECT_EQ(Get(key, "ЁЛКА"), Bytes{6});
    EXPECT_EQ(Get(key, ""), Bytes{3});

    // A value deleted and set again comes last.
    EXPECT_EQ(RegDeleteValue(key, "BETA"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "beta"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(Set(key, "Beta", {7}), ERROR_SUCCESS);
    // Beta was deleted, so its new entry goes behind Ёлка.
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"Alpha", "", "Ёлка", "Beta"}));

    std::string name;
    DWORD type = 0;
    Bytes data;
    ASSERT_EQ(RegEnumValue(key, 3, &name, &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(name, "Beta");
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(data, Bytes{7});
    // Index 4 is one past the four values.
    EXPECT_EQ(RegEnumValue(key, 4, &name, &type, &data), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, SubkeysEnumerateInCaseInsensitiveOrderAndAreCounted) {
    const HKEY key = Create("Parent");
    // Windows compares upper-case forms, so "_" (after "Z") sorts behind the letters.
    for (const char* name : {"b", "_x", "C", "A", "Яблоко"}) RegCloseKey(Create(std::string("Parent\\") + name));
    // Sorted by name whatever the order of creation, each in the case it was created with.
    EXPECT_EQ(SubKeys(key), (std::vector<std::string>{"A", "b", "C", "_x", "Яблоко"}));
    std::string name;
    // There are five subkeys, so index 5 is past the end.
    EXPECT_EQ(RegEnumKeyEx(key, 5, &name), ERROR_NO_MORE_ITEMS);

    ASSERT_EQ(Set(key, "Name", {1, 2, 3}), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, "Longer name", {1}), ERROR_SUCCESS);
    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKey(key, &subKeys, &maxSubKey, &values, &maxName, &maxData), ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 5u);
    EXPECT_EQ(maxSubKey, 6u);  // characters, not UTF-8 bytes
    EXPECT_EQ(values, 2u);
    // Longer name has 11 characters, while maxData 3 comes from the three bytes of Name.
    EXPECT_EQ(maxName, 11u);
    EXPECT_EQ(maxData, 3u);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeletesOnlyKeysWithoutSubkeys) {
    const HKEY parent = Create("Tree");
    const HKEY child = Create("Tree\\Leaf");
    ASSERT_EQ(Set(child, "Value", {1}), ERROR_SUCCESS);

    // A key that still has a subkey cannot be deleted.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Tree"), ERROR_ACCESS_DENIED);
    // Deleted relative to the parent handle, matched without regard to case.
    EXPECT_EQ(RegDeleteKey(parent, "LEAF"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(parent, "Leaf"), ERROR_FILE_NOT_FOUND);
    // A handle on a deleted key no longer reaches anything.
    EXPECT_EQ(Set(child, "Value", {2}), ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryValueEx(child, "Value", nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    // A handle to a deleted key can still be closed.
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);

    // Creating it again gives a new key without the old value.
    RegCloseKey(Create("Tree\\Leaf"));  // comes back empty
    HKEY again = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Tree\\Leaf", KEY_READ, &again), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(again, "Value", nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(again, ""), ERROR_SUCCESS);  // the handle's own key
    RegCloseKey(again);

    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);  // never a root
    RegCloseKey(parent);
}

TEST_F(RegistryTest, HandlesAllowOnlyWhatTheyWereOpenedFor) {
    RegCloseKey(Create("Rights\\Existing"));
    HKEY key = Create("Rights");
    ASSERT_EQ(Set(key, "Value", {1}), ERROR_SUCCESS);
    RegCloseKey(key);

    HKEY reader = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Rights", KEY_READ, &reader), ERROR_SUCCESS);
    EXPECT_EQ(Get(reader, "Value"), Bytes{1});
    EXPECT_EQ(SubKeys(reader), std::vector<std::string>{"Existing"});
    // A KEY_READ handle refuses every change.
    EXPECT_EQ(Set(reader, "Value", {2}), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValue(reader, "Value"), ERROR_ACCESS_DENIED);
    HKEY sub = 0;
    EXPECT_EQ(RegCreateKeyEx(reader, "New", KEY_READ, &sub), ERROR_ACCESS_DENIED);
    // Creating a key that already exists only opens it, which reading rights allow.
    ASSERT_EQ(RegCreateKeyEx(reader, "Existing", KEY_READ, &sub), ERROR_SUCCESS);  // only opens
    RegCloseKey(sub);
    RegCloseKey(reader);

    HKEY writer = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Rights", KEY_SET_VALUE, &writer), ERROR_SUCCESS);
    EXPECT_EQ(Set(writer, "Value", {3}), ERROR_SUCCESS);
    // KEY_SET_VALUE alone grants neither querying nor enumeration.
    EXPECT_EQ(RegQueryValueEx(writer, "Value", nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
    std::string name;
    EXPECT_EQ(RegEnumKeyEx(writer, 0, &name), ERROR_ACCESS_DENIED);
    RegCloseKey(writer);
}

TEST_F(RegistryTest, ReadOnlyRootRefusesEveryChange) {
    HKEY before = Create("Machine", KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE);
    ASSERT_EQ(Set(before, "Value", {1}), ERROR_SUCCESS);
    RegCloseKey(Create("Machine\\Child", KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE));
    RegSetRootReadOnly(HKEY_LOCAL_MACHINE, true);

    HKEY key = 0;
    // Even with KEY_READ, creating a key that does not exist would add one, so it is refused.
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "New", KEY_READ, &key), ERROR_ACCESS_DENIED);
    // Asking for KEY_WRITE fails at the open, before anything changes.
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Machine", KEY_WRITE, &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Machine", KEY_WRITE, &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Set(before, "Value", {2}), ERROR_ACCESS_DENIED);  // a handle opened earlier too
    // The root handle itself refuses values too.
    EXPECT_EQ(Set(HKEY_LOCAL_MACHINE, "Value", {2}), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValue(before, "Value"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Machine\\Child"), ERROR_ACCESS_DENIED);

    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Machine", KEY_READ, &key), ERROR_SUCCESS);  // reading still works
    EXPECT_EQ(Get(key, "Value"), Bytes{1});
    RegCloseKey(key);
    RegCloseKey(Create("Elsewhere"));  // other roots are untouched

    RegSetRootReadOnly(HKEY_LOCAL_MACHINE, false);
    // Lifting the flag restores writes through the same handle opened earlier.
    EXPECT_EQ(Set(before, "Value", {3}), ERROR_SUCCESS);
    RegCloseKey(before);
}

TEST_F(RegistryTest, SettingsPersistInTheStoreFile) {
    HKEY key = Create("Kept");
    ASSERT_EQ(Set(key, "Value", ToBytes("мг/л"), REG_SZ), ERROR_SUCCESS);

    RegUseStore(path_ + ".other");
    EXPECT_EQ(Set(key, "Value", {1}), ERROR_INVALID_HANDLE);  // switching stores closes the handles
    HKEY other = 0;
    // The other store is a separate file without Kept.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Kept", KEY_READ, &other), ERROR_FILE_NOT_FOUND);

    // Back on the first file, Kept and its UTF-8 data were saved.
    RegUseStore(path_);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "kept", KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(Get(key, "value"), ToBytes("мг/л"));
    RegCloseKey(key);
}

TEST_F(RegistryTest, StorePathFollowsTheEnvironment) {
    struct Case {
        const char* file;
        const char* config;
        const char* home;
        std::string expected;
    };
    // QUILLMETER_REGISTRY wins. Otherwise the path is XDG_CONFIG_HOME/quillmeter, and when that is
    // unset or relative it is HOME/.config/quillmeter.
    const std::vector<Case> cases = {
        {"/x/r.db", "/cfg", "/home/u", "/x/r.db"},
        {nullptr, "/cfg", "/home/u", "/cfg/quillmeter/registry.db"},
        {nullptr, nullptr, "/home/u", "/home/u/.config/quillmeter/registry.db"},
        {nullptr, "relative", "/home/u", "/home/u/.config/quillmeter/registry.db"},
    };
    const char* names[] = {"QUILLMETER_REGISTRY", "XDG_CONFIG_HOME", "HOME"};
    // The three variables are saved here and restored at the end.
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    auto put = [](const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    };

    // With no store in use, RegStorePath reports the path the environment gives.
    RegUseStore("");
    for (const Case& c : cases) {
        put(names[0], c.file);
        put(names[1], c.config);
        put(names[2], c.home);
        EXPECT_EQ(RegStorePath(), c.expected);
    }
    // A store chosen with RegUseStore overrides the environment.
    RegUseStore("/elsewhere.db");
    EXPECT_EQ(RegStorePath(), "/elsewhere.db");
    for (std::size_t i = 0; i < saved.size(); ++i) put(names[i], saved[i] ? saved[i]->c_str() : nullptr);
}

TEST_F(RegistryTest, ThreadsShareOneStore) {
    constexpr int kThreads = 4;
    constexpr int kValues = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread opens its own handle and writes names T<t>_<i> that no other thread uses;
        // statuses are not checked, only the final count.
        threads.emplace_back([t] {
            HKEY key = 0;
            if (RegCreateKeyEx(HKEY_CURRENT_USER, "Threads", KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
            for (int i = 0; i < kValues; ++i) {
                const std::uint8_t data[2] = {std::uint8_t(t), std::uint8_t(i)};
                RegSetValueEx(key, "T" + std::to_string(t) + "_" + std::to_string(i), REG_BINARY, data, 2);
            }
            RegCloseKey(key);
        });
    }
    for (std::thread& thread : threads) thread.join();

    // Create opens the existing key once all threads have joined.
    const HKEY key = Create("Threads");
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(values, DWORD(kThreads * kValues));
    // The last value of the last thread holds its thread and index bytes.
    EXPECT_EQ(Get(key, "T3_99"), (Bytes{3, 99}));
    RegCloseKey(key);
}

}  // namespace
