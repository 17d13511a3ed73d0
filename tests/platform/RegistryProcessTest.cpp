// Several processes on one store: concurrent writers lose nothing, a writer
// killed mid-write leaves a sound store behind, processes that find one
// damaged store move only that file aside, and a user who may not write the
// store reads it without changing it.
#include "Registry.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Each test gets its own store path. Writers are helper processes run from QUILL_REGISTRY_WRITER
// with path, key, prefix and count. TearDown kills any writer still alive, then calls RegUseStore
// with an empty path.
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
        // Ownership stays in writers_, so TearDown reaches every writer even when an assertion
        // ends the test early.
        auto& writer = writers_.emplace_back(std::make_unique<QProcess>());
        // Must be set before start: a forwarded error channel passes stderr straight through,
        // while separate channels keep it to be read later.
        writer->setProcessChannelMode(errorChannel_);
        writer->start(QUILL_REGISTRY_WRITER, {path_, key, prefix, QString::number(count)});
        EXPECT_TRUE(writer->waitForStarted(10000)) << writer->errorString().toStdString();
        // A writer that fails to start or never prints ready shows up here as an empty line.
        EXPECT_EQ(NextLine(*writer), "ready");
        return writer.get();
    }
    static void Go(QProcess& writer) { writer.write("go\n"); }

    // The next line the process prints, or "" when none comes in time.
    static QString NextLine(QProcess& process, std::chrono::milliseconds wait = 20s) {
        const QDeadlineTimer deadline(wait);
        while (!process.canReadLine()) {
            // A writer that has exited makes this return at once instead of waiting out the
            // deadline.
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning) return {};
            // remainingTime is 0 once the deadline has expired and -1 for a timer that never
            // expires; clamping to at least 1 ms keeps the wait from becoming 0 or the -1 that
            // waits without end.
            process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
        return QString::fromLatin1(process.readLine()).trimmed();
    }

    // Asks for the size first, then fills a buffer of that size; any failure returns empty, which
    // looks the same as an empty value.
    static std::vector<std::uint8_t> Get(HKEY key, const std::string& name) {
        DWORD size = 0;
        if (RegQueryValueEx(key, name, nullptr, nullptr, &size) != ERROR_SUCCESS) return {};
        std::vector<std::uint8_t> data(size);
        if (RegQueryValueEx(key, name, nullptr, data.data(), &size) != ERROR_SUCCESS) return {};
        return data;
    }

    static QByteArray Contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString path_;
    std::vector<std::unique_ptr<QProcess>> writers_;
    QProcess::ProcessChannelMode errorChannel_ = QProcess::ForwardedErrorChannel;
};

TEST_F(RegistryProcessTest, TwoWritersOnOneKeyLoseNothing) {
    constexpr int kWrites = 1000;
    // Two writers on the same key, told apart by the A or B prefix on each value name.
    QProcess* first = StartWriter("Software\\Shared", "A", kWrites);
    QProcess* second = StartWriter("Software\\Shared", "B", kWrites);
    Go(*first);
    Go(*second);
    for (QProcess* writer : {first, second}) {
        ASSERT_TRUE(writer->waitForFinished(60000));
        EXPECT_EQ(writer->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(writer->exitCode(), 0);
    }

    // Opened only after both writers have exited, so this reads what they left in the file.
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
        // One writer's names must run A0, A1, A2 without a gap or swap, however they interleave
        // with B's; i is the position where the order broke.
        ASSERT_EQ(name, name.substr(0, 1) + std::to_string(next[writer])) << "position " << i;
        // The data must match its name, as A:0 for A0, so no value carries another writer's bytes.
        EXPECT_EQ(std::string(data.begin(), data.end()), name.substr(0, 1) + ":" + std::to_string(next[writer]));
        ++next[writer];
    }
    EXPECT_EQ(next[0], kWrites);
    EXPECT_EQ(next[1], kWrites);
    RegCloseKey(key);
}

TEST_F(RegistryProcessTest, WriterKilledMidWriteLeavesASoundStore) {
    // Empty prefix and count 0; the lines this writer prints are read as pass numbers.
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
    // Opened with sqlite directly, so the integrity check sees the file as the killed writer left
    // it, before the registry code touches it.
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
    // Little-endian, so bytes 30, 0, 0, 0 give 30. The top byte is widened to unsigned first,
    // since shifting an int-promoted 0x80 left by 24 would overflow.
    const unsigned pass = counter[0] | counter[1] << 8 | counter[2] << 16 | unsigned(counter[3]) << 24;
    // The stored counter cannot lag behind the last pass the writer reported.
    EXPECT_GE(pass, reported);
    // The blob is whole: one pass's bytes, this pass's or the one before.
    const auto blob = Get(key, "Blob");
    ASSERT_EQ(blob.size(), 64u * 1024u);
    EXPECT_EQ(std::count(blob.begin(), blob.end(), blob[0]), std::ptrdiff_t(blob.size()));
    // Both sides are cut to one byte, so pass 256 accepts a blob of 0 or of 255.
    EXPECT_TRUE(blob[0] == std::uint8_t(pass) || blob[0] == std::uint8_t(pass - 1)) << int(blob[0]) << " " << pass;
    // And the store takes writes again.
    const std::uint8_t byte = 1;
    EXPECT_EQ(RegSetValueEx(key, "After", REG_BINARY, &byte, 1), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryProcessTest, ProcessesFindingOneDamagedStoreMoveOnlyThatFileAside) {
    // Each round: writers start together on a damaged store. The first call
    // of each may find the damage; only that file may be moved, never the
    // fresh store another writer has started meanwhile.
    constexpr int kRounds = 10, kWriters = 4, kValues = 20;
    // Stderr is kept apart so each writer's damage messages can be counted.
    errorChannel_ = QProcess::SeparateChannels;
    // 8192 bytes of one repeated value, which the registry must report as a damaged store.
    const QByteArray garbage(8192, '\x5a');
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const QString folder = quilltest::CaseFolder("race-" + QString::number(round));
        ASSERT_TRUE(QDir().mkpath(folder));
        // StartWriter passes path_, so each round's writers get that round's file.
        path_ = folder + "/registry.db";
        {
            // The block closes the file before any writer opens it.
            QFile file(path_);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(garbage), garbage.size());
        }
        std::vector<QProcess*> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.push_back(StartWriter("Software\\Race", QString(QChar('A' + w)), kValues));
        // Go is sent only after every writer has printed ready, so their first calls land as close
        // together as possible.
        for (QProcess* writer : writers) Go(*writer);
        int told = 0;
        for (QProcess* writer : writers) {
            ASSERT_TRUE(writer->waitForFinished(60000));
            EXPECT_EQ(writer->exitCode(), 0);
            told += QString::fromLocal8Bit(writer->readAllStandardError()).count("is damaged");
        }
        EXPECT_EQ(told, 1) << "one process moves the file";

        // A moved file keeps the store's name with a damaged- suffix, and exactly one such file
        // must exist.
        const QStringList aside = QDir(folder).entryList({"registry.db.damaged-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << aside.join(", ").toStdString();
        // The moved file holds the garbage, not a fresh store that some writer had started.
        EXPECT_EQ(Contents(folder + "/" + aside[0]), garbage);
        RegUseStore(path_.toStdString());
        HKEY key = 0;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Race", KEY_READ, &key), ERROR_SUCCESS);
        DWORD values = 0;
        ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
        // All kWriters times kValues values sit in the store at the original path, so nothing was
        // written to a file that was later moved aside.
        EXPECT_EQ(values, DWORD(kWriters * kValues)) << "every writer's values are in the fresh store";
        RegCloseKey(key);
        // The store is released and the writers reaped, so the next round starts with an empty
        // writers_.
        RegUseStore("");
        for (auto& writer : writers_) writer->waitForFinished(1000);
        writers_.clear();
    }
}

TEST_F(RegistryProcessTest, AStoreTheUserMayNotWriteIsReadAndNeverChanged) {
    struct Case {
        const char* name;
        mode_t fileMode;
        bool readable;  // sqlite can read a WAL store in a folder it may not write only while nobody can write it
    };
    const Case cases[] = {{"read-only file in a read-only folder", 0444, true},
                          {"file its owner may write, in a read-only folder", 0644, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Outside the test's own temporary folder, which another user may not enter.
        char pattern[] = "/tmp/quill-readonly-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const QString top = QString::fromLocal8Bit(pattern);
        const QString folder = top + "/store";
        ASSERT_TRUE(QDir().mkpath(folder));
        // Mode 0755 lets other users into the top folder.
        ASSERT_EQ(::chmod(pattern, 0755), 0);
        const QString path = folder + "/registry.db";

        // The store is made and filled while it is still writable, then released before write
        // permission is taken away.
        RegUseStore(path.toStdString());
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Kept", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        const std::string kept = "kept";
        ASSERT_EQ(RegSetValueEx(key, "Name", REG_SZ, reinterpret_cast<const std::uint8_t*>(kept.data()),
                                DWORD(kept.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        RegUseStore("");
        // Each case gives the file its own mode, and the folder becomes read-only for everyone.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.fileMode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        // The bytes before the reader runs, compared afterwards to show it changed nothing.
        const QByteArray before = Contents(path);

        QProcess reader;
        // The reader is given the store, key and value name; its stdout lists a read, a write and
        // a second read, each with its status.
        reader.start(QUILL_REGISTRY_READER, {path, "Software\\Kept", "Name"});
        ASSERT_TRUE(reader.waitForFinished(20000));
        EXPECT_EQ(reader.exitCode(), 0);
        const QStringList lines = QString::fromLocal8Bit(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        const QString messages = QString::fromLocal8Bit(reader.readAllStandardError());
        if (c.readable) {
            // Readable: both reads return status 0 with kept. The write is refused with its own
            // code and leaves the value alone. One message warns that the change will not be kept.
            EXPECT_EQ(lines, (QStringList{"read 0 kept", "write 5", "read 0 kept"}));
            EXPECT_EQ(messages.count("will not be kept"), 1) << messages.toStdString();
        } else {
            const QString failed = QString::number(ERROR_REGISTRY_IO_FAILED);
            // Unopenable: all three calls report ERROR_REGISTRY_IO_FAILED, the reads return no
            // data, and a single cannot-open message appears.
            EXPECT_EQ(lines, (QStringList{"read " + failed + " ", "write " + failed, "read " + failed + " "}));
            EXPECT_EQ(messages.count("cannot open"), 1) << messages.toStdString();
        }
        EXPECT_EQ(Contents(path), before);
        // No side file such as a journal or a set-aside copy appears; only the store and its lock
        // remain.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"registry.db", "registry.db.lock"}));

        ::chmod(QFile::encodeName(folder).constData(), 0755);
        // This works only because the folder got its write access back just before.
        QDir(top).removeRecursively();
    }
}

}  // namespace
