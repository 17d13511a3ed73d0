// A damaged store file is moved aside once and replaced by a fresh store; a
// file that cannot be opened fails every call and is left where it is.
#include "Registry.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>

namespace {

// Each case calls NewFolder for a fresh folder holding registry.db; TearDown calls RegUseStore
// with an empty path so no case leaves a store in use.
class RegistryRecoveryTest : public ::testing::Test {
protected:
    // A new empty folder for the store of one case.
    void NewFolder() {
        static int store = 0;
        folder_ = quilltest::TempRoot() + "/recovery-" + QString::number(++store);
        ASSERT_TRUE(QDir().mkpath(folder_));
        path_ = folder_ + "/registry.db";
    }
    void TearDown() override { RegUseStore(""); }

    // Files in the folder that match the set-aside name pattern.
    QStringList SetAside() const { return QDir(folder_).entryList({"registry.db.damaged-*"}, QDir::Files); }
    static QByteArray Contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Overwrites in place from offset without truncating; a file that is not there yet is created
    // by the ReadWrite open.
    static void Overwrite(const QString& path, qint64 offset, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(offset));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Creates keyPath with its parents, sets Value to one byte and closes the key; returns the
    // create status if that failed, otherwise the set status.
    static LONG WriteValue(const std::string& keyPath, std::uint8_t byte) {
        HKEY key = 0;
        LONG status = RegCreateKeyEx(HKEY_CURRENT_USER, keyPath, KEY_ALL_ACCESS, &key);
        if (status != ERROR_SUCCESS) return status;
        status = RegSetValueEx(key, "Value", REG_BINARY, &byte, 1);
        RegCloseKey(key);
        return status;
    }

    QString folder_;
    QString path_;
};

TEST_F(RegistryRecoveryTest, DamagedFileIsMovedAsideOnceAndAFreshStoreStarts) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> damage;
    };
    const std::vector<Case> cases = {
        {"garbage file", [](const QString& path) { Overwrite(path, 0, QByteArray(8192, '\x5a')); }},
        {"garbage pages behind a good header",
         [](const QString& path) {
             // A store with content, closed, then everything past the first page destroyed.
             RegUseStore(path.toStdString());
             // Fifty keys grow the file past one 4096-byte page, which the next assertion
             // requires.
             for (int i = 0; i < 50; ++i) ASSERT_EQ(WriteValue("Filled\\Key" + std::to_string(i), 1), ERROR_SUCCESS);
             RegUseStore("");
             const qint64 size = QFile(path).size();
             ASSERT_GT(size, 4096);
             // Keeps the first 4096 bytes, the header, and overwrites the rest; the file size
             // stays the same.
             Overwrite(path, 4096, QByteArray(size - 4096, '\xa5'));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewFolder();
        c.damage(path_);
        // A snapshot of the damaged bytes, compared later with the copy moved aside.
        const QByteArray damaged = Contents(path_);

        // Stderr is captured to check that the damage message is printed once and names the moved
        // file.
        testing::internal::CaptureStderr();
        RegUseStore(path_.toStdString());
        HKEY key = 0;
        LONG status = RegOpenKeyEx(HKEY_CURRENT_USER, "Filled\\Key1", KEY_READ, &key);
        // The damage can surface at the open or at the query, so whichever ran last must report
        // ERROR_REGISTRY_CORRUPT.
        if (status == ERROR_SUCCESS) status = RegQueryValueEx(key, "Value", nullptr, nullptr, nullptr);
        EXPECT_EQ(status, ERROR_REGISTRY_CORRUPT);
        // The next calls run on a fresh, empty store.
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Filled\\Key1", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(WriteValue("Fresh", 7), ERROR_SUCCESS);
        // The second write overwrites the first; reading 8 back later shows the fresh store saved
        // the latest write.
        EXPECT_EQ(WriteValue("Fresh", 8), ERROR_SUCCESS);
        const std::string messages = testing::internal::GetCapturedStderr();

        const QStringList aside = SetAside();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(Contents(folder_ + "/" + aside[0]), damaged);  // kept, not overwritten
        EXPECT_NE(messages.find("is damaged"), std::string::npos) << messages;
        EXPECT_NE(messages.find(aside[0].toStdString()), std::string::npos) << messages;
        // When the first and last match are at the same place, the message appears exactly once.
        EXPECT_EQ(messages.find("is damaged"), messages.rfind("is damaged")) << "told once: " << messages;

        RegUseStore("");
        // Releasing the store and opening the path again reads the fresh store from disk.
        RegUseStore(path_.toStdString());  // the fresh store was saved
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Fresh", KEY_READ, &key), ERROR_SUCCESS);
        std::uint8_t byte = 0;
        DWORD size = 1;
        EXPECT_EQ(RegQueryValueEx(key, "Value", nullptr, &byte, &size), ERROR_SUCCESS);
        EXPECT_EQ(byte, 8);
        RegCloseKey(key);
    }
}

TEST_F(RegistryRecoveryTest, UnopenableStoreFailsAndIsLeftAlone) {
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;  // false: not possible here
    };
    const std::vector<Case> cases = {
        {"a folder in its place", [](const QString& path) { return QDir().mkpath(path); }},
        {"a file without read permission",
         [](const QString& path) {
             if (geteuid() == 0) return false;  // root reads it anyway
             QFile file(path);
             if (!file.open(QIODevice::WriteOnly)) return false;
             file.write(QByteArray(4096, '\x11'));
             file.close();
             // The owner may write the file but not read it.
             return file.setPermissions(QFileDevice::WriteOwner);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewFolder();
        // A case that cannot be built here is skipped, such as the unreadable file when running as
        // root.
        if (!c.make(path_)) continue;

        testing::internal::CaptureStderr();
        RegUseStore(path_.toStdString());
        // Every call fails, not just the first, because nothing replaces the store after the first
        // failure.
        EXPECT_EQ(WriteValue("Key", 1), ERROR_REGISTRY_IO_FAILED);
        EXPECT_EQ(WriteValue("Key", 1), ERROR_REGISTRY_IO_FAILED);
        HKEY key = 0;
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Key", KEY_READ, &key), ERROR_REGISTRY_IO_FAILED);
        const std::string messages = testing::internal::GetCapturedStderr();

        // Nothing was moved aside, and the path still holds what was there.
        EXPECT_TRUE(SetAside().isEmpty());
        EXPECT_TRUE(QFileInfo::exists(path_));
        EXPECT_NE(messages.find("cannot open"), std::string::npos) << messages;
        EXPECT_EQ(messages.find("cannot open"), messages.rfind("cannot open")) << "told once: " << messages;
        RegUseStore("");
        // Restores owner read and write on the unreadable file.
        QFile(path_).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

}  // namespace
