// Several processes on one store: concurrent writers lose nothing, and a
// writer killed mid-write leaves a sound store behind.
#include "Registry.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

class RegistryProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int store = 0;
        path_ = quilltest::TempRoot() + "/shared-" + QString::number(++store) + ".db";
    }
    void TearDown() override {
        for (auto& writer : writers_) {
            writer->kill();
            writer->waitForFinished(5000);
        }
        RegUseStore("");
    }

    // Starts a writer and waits until it is ready; it starts writing on Go().
    QProcess* StartWriter(const QString& key, const QString& prefix, int count) {
        auto& writer = writers_.emplace_back(std::make_unique<QProcess>());
        writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer->start(QUILL_REGISTRY_WRITER, {path_, key, prefix, QString::number(count)});
        EXPECT_TRUE(writer->waitForStarted(10000)) << writer->errorString().toStdString();
        EXPECT_EQ(NextLine(*writer), "ready");
        return writer.get();
    }
    static void Go(QProcess& writer) { writer.write("go\n"); }

    // The next line the process prints, or "" when none comes in time.
    static QString NextLine(QProcess& process, std::chrono::milliseconds wait = 20s) {
        const QDeadlineTimer deadline(wait);
        while (!process.canReadLine()) {
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning) return {};
            process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
        return QString::fromLatin1(process.readLine()).trimmed();
    }

    static std::vector<std::uint8_t> Get(HKEY key, const std::string& name) {
        DWORD size = 0;
        if (RegQueryValueEx(key, name, nullptr, nullptr, &size) != ERROR_SUCCESS) return {};
        std::vector<std::uint8_t> data(size);
        if (RegQueryValueEx(key, name, nullptr, data.data(), &size) != ERROR_SUCCESS) return {};
        return data;
    }

    QString path_;
    std::vector<std::unique_ptr<QProcess>> writers_;
};

TEST_F(RegistryProcessTest, TwoWritersOnOneKeyLoseNothing) {
    constexpr int kWrites = 1000;
    QProcess* first = StartWriter("Software\\Shared", "A", kWrites);
    QProcess* second = StartWriter("Software\\Shared", "B", kWrites);
    Go(*first);
    Go(*second);
    for (QProcess* writer : {first, second}) {
        ASSERT_TRUE(writer->waitForFinished(60000));
        EXPECT_EQ(writer->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(writer->exitCode(), 0);
    }

    RegUseStore(path_.toStdString());
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Shared", KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(values, DWORD(2 * kWrites));
    // Each writer's values enumerate in the order it wrote them, with their own data.
    int next[2] = {0, 0};
    std::string name;
    DWORD type = 0;
    std::vector<std::uint8_t> data;
    for (DWORD i = 0; RegEnumValue(key, i, &name, &type, &data) == ERROR_SUCCESS; ++i) {
        ASSERT_FALSE(name.empty());
        const int writer = name[0] == 'A' ? 0 : 1;
        ASSERT_EQ(name, name.substr(0, 1) + std::to_string(next[writer])) << "position " << i;
        EXPECT_EQ(std::string(data.begin(), data.end()), name.substr(0, 1) + ":" + std::to_string(next[writer]));
        ++next[writer];
    }
    EXPECT_EQ(next[0], kWrites);
    EXPECT_EQ(next[1], kWrites);
    RegCloseKey(key);
}

TEST_F(RegistryProcessTest, WriterKilledMidWriteLeavesASoundStore) {
    QProcess* writer = StartWriter("Loop", "", 0);
    Go(*writer);
    // Let it get well into its loop, then kill it wherever it is.
    unsigned reported = 0;
    while (reported < 30) {
        const QString line = NextLine(*writer);
        ASSERT_FALSE(line.isEmpty()) << "the writer stopped reporting";
        reported = line.toUInt();
    }
    writer->kill();  // SIGKILL
    ASSERT_TRUE(writer->waitForFinished(10000));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path_.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(db, &sqlite3_close);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);

    RegUseStore(path_.toStdString());
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Loop", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    const auto counter = Get(key, "Counter");
    ASSERT_EQ(counter.size(), 4u);
    const unsigned pass = counter[0] | counter[1] << 8 | counter[2] << 16 | unsigned(counter[3]) << 24;
    EXPECT_GE(pass, reported);
    // The blob is whole: one pass's bytes, this pass's or the one before.
    const auto blob = Get(key, "Blob");
    ASSERT_EQ(blob.size(), 64u * 1024u);
    EXPECT_EQ(std::count(blob.begin(), blob.end(), blob[0]), std::ptrdiff_t(blob.size()));
    EXPECT_TRUE(blob[0] == std::uint8_t(pass) || blob[0] == std::uint8_t(pass - 1)) << int(blob[0]) << " " << pass;
    // And the store takes writes again.
    const std::uint8_t byte = 1;
    EXPECT_EQ(RegSetValueEx(key, "After", REG_BINARY, &byte, 1), ERROR_SUCCESS);
    RegCloseKey(key);
}

}  // namespace
