// Action files on disk: the exact bytes written, reading them back, and every
// refusal leaving the caller's list as it was.
#include "ActionFile.h"
#include "CalcCatalogue.h"
#include "FileCallFailure.h"
#include "FileSizeLimit.h"
#include "Formats.h"
#include "TestFiles.h"
#include "TestSupport.h"
#include "mMain.h"

#include <QBuffer>
#include <QDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// The expected version message names the application, so AppTitle is set. The smooth formula's
// values are in record order: destination 3, source 2, type 2, integer 10, float 0.
class ActionFileTest : public ::testing::Test {
protected:
    void SetUp() override { AppTitle = QStringLiteral("Quillmeter"); }
    QString Path(const char* name) const { return QDir(quilltest::CaseFolder()).filePath(QString::fromLatin1(name)); }

    CalcCatalogue catalogue;
    const ChannelFormula smooth{QStringLiteral("Smooth"), 3, 2, 2, 10, 0, {}};
};

// The header is three magic bytes and a NUL, then four little-endian 16-bit values: major, 1, 0
// and the record count. That makes 12 bytes.
QByteArray Header(std::int16_t major, std::int16_t count, const char* magic = "QMA") {
    QByteArray bytes(magic, 3);
    bytes.append('\0');
    for (std::int16_t v : {major, std::int16_t(1), std::int16_t(0), count}) {
        const auto le = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char*>(&le), 2);
    }
    return bytes;
}

// A record is a 16-bit name length, the name without a terminator, three 16-bit values, a 32-bit
// integer, a float and a closing 16-bit zero. That comes to 18 bytes plus the name, so "Smooth"
// takes 24.
QByteArray Record(const char* func, std::int16_t dst, std::int16_t src, std::int16_t type, std::int32_t intParam,
                  float floatParam) {
    QByteArray bytes;
    auto put = [&bytes](auto v) {
        const auto le = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char*>(&le), sizeof le);
    };
    put(static_cast<std::uint16_t>(std::strlen(func)));
    bytes.append(func);
    put(dst);
    put(src);
    put(type);
    put(intParam);
    put(floatParam);
    put(std::uint16_t(0));
    return bytes;
}

}  // namespace

// The expected bytes are the header with major 1 and one record, then the 24-byte Smooth record:
// 12 + 24 = 36.
TEST_F(ActionFileTest, OneSmoothActionIsThirtySixBytes) {
    const QString path = Path("one.qma");
    QString message;
    ASSERT_TRUE(SaveActionFile(path, {smooth}, message)) << message.toStdString();
    const QByteArray want = QByteArray::fromHex("514d4100" "0100" "0100" "0000" "0100"
                                                "0600" "536d6f6f7468" "0300" "0200" "0200" "0a000000" "00000000" "0000");
    EXPECT_EQ(quilltest::ReadAll(path), want);
    EXPECT_EQ(want.size(), 36);
}

TEST_F(ActionFileTest, SavedListReadsBackAndReplacesTheList) {
    const std::vector<ChannelFormula> saved{
        {QStringLiteral("+"), 0, 1, 1, 0, 0, {}},
        smooth,
        {QStringLiteral("FilterAC"), 1, 1, 3, 0, 60, {}},
        {QStringLiteral("Sin"), 15, 0, 0, 0, 0, {}},
    };
    const QString path = Path("list.qma");
    // A longer file there before: nothing of it may stay behind the new records.
    quilltest::WriteAll(path, QByteArray(500, 'x'));
    QString message;
    ASSERT_TRUE(SaveActionFile(path, saved, message));
    // Each record is 18 bytes plus its name: "+" gives 19, "Smooth" 24, "FilterAC" 26 and "Sin"
    // 21. The exact total shows the old 500 bytes were cut away.
    EXPECT_EQ(quilltest::ReadAll(path).size(), 12 + 19 + 24 + 26 + 21);

    // The list starts with a different entry and ends equal to the saved list, so loading replaces
    // it rather than appending.
    std::vector<ChannelFormula> loaded{{QStringLiteral("Copy"), 0, 0, 0, 0, 0, {}}};
    ASSERT_TRUE(LoadActionFile(path, catalogue, loaded, message)) << message.toStdString();
    EXPECT_EQ(loaded, saved);
}

// The cases cover cut-short data, and counts or lengths of 32767 that reach beyond the bytes
// present. They also cover channels outside 1 to 16, an unknown name, and a type without the value
// the function needs. When the second record is bad, the first good one is not kept either.
TEST_F(ActionFileTest, RefusedFilesLeaveTheListUnchanged) {
    const QByteArray good = Record("Smooth", 3, 2, 2, 10, 0);
    const QString format = QStringLiteral("Incorrect file format!");
    struct Case {
        const char* what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"empty file", QByteArray(), format},
        {"chart file", Header(2, 1, "QMC") + good, format},
        {"header cut short", Header(1, 1).left(10), format},
        {"newer version", Header(2, 1) + good,
         QStringLiteral("This file required new version of Quillmeter!")},
        {"no formula", Header(1, 0) + good, QStringLiteral("No match formuls in the file!")},
        {"negative count", Header(1, -3) + good, QStringLiteral("No match formuls in the file!")},
        {"record cut short", Header(1, 1) + good.left(20), format},
        {"fewer records than counted", Header(1, 2) + good + good.left(5), format},
        {"count beyond the file", Header(1, 32767) + good, format},
        {"text length beyond the file", Header(1, 1) + QByteArray::fromHex("ff7f") + good.mid(2), format},
        {"source channel 17", Header(1, 1) + Record("Smooth", 3, 16, 2, 10, 0),
         QStringLiteral("Please set channels between Ch1 and Ch16!")},
        {"destination -1", Header(1, 1) + Record("Sin", -1, 2, 0, 0, 0),
         QStringLiteral("Please set channels between Ch1 and Ch16!")},
        {"unknown function", Header(1, 1) + Record("Smoth", 3, 2, 2, 10, 0),
         QStringLiteral("Unknown function - \"Smoth\"!")},
        {"type claims no value", Header(1, 1) + Record("Smooth", 3, 2, 0, 0, 0),
         QStringLiteral("Please set value of \"Number of Points\" beetwen 1 and 1000!")},
        {"second record bad", Header(1, 2) + good + Record("FilterAC", 0, 0, 3, 0, 0),
         QStringLiteral("Please set value of \"Frequency (Hz)\"!")},
    };
    // The loop takes each case by non-const reference because QBuffer holds a pointer to a
    // modifiable QByteArray.
    for (Case& c : cases) {
        const std::vector<ChannelFormula> before{smooth};
        std::vector<ChannelFormula> actions = before;
        QBuffer buffer(&c.bytes);
        buffer.open(QIODevice::ReadOnly);
        QString message;
        EXPECT_FALSE(ReadActionFile(buffer, catalogue, actions, message)) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
        EXPECT_EQ(actions, before) << c.what;
    }

    // Bytes after the last record are ignored.
    QByteArray trailing = Header(1, 1) + good + QByteArray("stale bytes");
    QBuffer buffer(&trailing);
    buffer.open(QIODevice::ReadOnly);
    std::vector<ChannelFormula> actions;
    QString message;
    // The count says one record, so reading stops after it and the trailing text is never
    // examined.
    EXPECT_TRUE(ReadActionFile(buffer, catalogue, actions, message));
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0], smooth);
}

// A missing file and a missing folder both fail with a message from the system, and the list keeps
// its one entry.
TEST_F(ActionFileTest, FilesThatCannotBeOpenedOrWrittenGiveTheSystemText) {
    std::vector<ChannelFormula> actions{smooth};
    QString message;
    EXPECT_FALSE(LoadActionFile(Path("missing.qma"), catalogue, actions, message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(actions.size(), 1u);

    message.clear();
    EXPECT_FALSE(SaveActionFile(Path("no-such-folder/list.qma"), actions, message));
    EXPECT_FALSE(message.isEmpty());
}

// A disk that takes no more than the first bytes refuses a one-action file,
// which goes out only when the file is finished, as it refuses a long list:
// the system's reason, the previous file byte for byte, no file left.
TEST_F(ActionFileTest, ASaveTheDiskRefusesGivesTheSystemTextAndKeepsThePreviousFile) {
    // Each case is tried with and without an existing file, and with a list of 1 and of 1000
    // actions. An existing file must keep its contents, no new file may appear, and the message
    // must be the text for the limit's own refusal code.
    const QString dir = Path("full-disk");
    QDir().mkpath(dir);
    struct Case {
        const char* name;
        bool existing;
        std::size_t actions;  // 1000 take about 24 KB, over the file's write buffer
    };
    const Case cases[] = {{"one.qma", true, 1}, {"one-new.qma", false, 1}, {"many.qma", true, 1000}, {"many-new.qma", false, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir + "/" + c.name;
        if (c.existing) quilltest::WriteAll(file, "previous contents");
        const auto before = quilltest::FolderFiles(dir);
        QString message;
        bool saved = true;
        int refusal = 0;
        {
            // The limit is scoped so it is lifted before the folder is listed and checked.
            FileSizeLimit full(16);
            refusal = full.Refusal(dir);
            saved = SaveActionFile(file, std::vector<ChannelFormula>(c.actions, smooth), message);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(message, SystemErrorText(refusal));
        EXPECT_EQ(quilltest::FolderFiles(dir), before);
    }
}

// The same when the system refuses the bytes only at the sync or the close,
// as a network file system or a full quota does.
TEST_F(ActionFileTest, ASaveTheSystemRefusesAtSyncOrCloseGivesTheSystemTextAndKeepsThePreviousFile) {
    // The folder is emptied first so leftovers from an earlier run cannot change the listing taken
    // before each save.
    const QString dir = Path("refused");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    quilltest::WriteAll(dir + "/list.qma", "previous contents");
    // Each injected failure makes one call fail with its code while the guard is in scope. It is
    // tried against an existing file and a new name, and the message must be that code's system
    // text.
    for (const InjectedFailure& f : kInjectedFailures) {
        for (const char* name : {"list.qma", "list-new.qma"}) {
            SCOPED_TRACE(std::string(f.what) + ", " + name);
            const auto before = quilltest::FolderFiles(dir);
            QString message;
            bool saved = true;
            {
                FileCallFailure failure(f.call, f.code);
                saved = SaveActionFile(dir + "/" + name, std::vector<ChannelFormula>(3, smooth), message);
            }
            EXPECT_FALSE(saved);
            EXPECT_EQ(message, SystemErrorText(f.code));
            EXPECT_EQ(quilltest::FolderFiles(dir), before);
        }
    }
}
