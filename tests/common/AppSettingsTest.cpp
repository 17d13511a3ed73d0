// A companion program's settings file: a value is written as the system's
// settings class writes it (so it reads it back, and a file it wrote stays
// the same text), every other line of a file is kept, and a save the disk
// refuses at sync or close keeps the old file byte for byte and says why.
#include "AppSettings.h"

#include "FileCallFailure.h"
#include "Formats.h"
#include "TestFiles.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>

namespace {

using quilltest::FolderFiles;
using quilltest::ReadAll;
using quilltest::WriteAll;

// The texts a folder name or a number may be, and the ones the ini form
// must quote or escape.
const char* const kValues[] = {
    "/home/user/recordings",
    "",
    "2",
    "/home/user/my recordings",
    " leading space",
    "trailing space ",
    "a,b",
    "semi;colon",
    "x=y",
    "say \"hi\"",
    "back\\slash",
    "line\nbreak\ttab\rreturn",
    "bell\a\b\f\v",
    "control\x01" "1 digit after it",
    "control\x1f" "f",
    "@at the start",
    "@Variant(not typed)",
    "#hash and [brackets]",
    "/home/użytkownik/測定/😀",
};

// The bytes the settings class writes for a file holding text in key of
// section after setup; each call a file of its own, as the class keeps what
// it read of a file.
QByteArray WrittenByTheClass(const QString& folder, int n, const std::function<void(QSettings&)>& setup,
                             const QString& value) {
    const QString file = folder + QStringLiteral("/class%1.ini").arg(n);
    {
        QSettings settings(file, QSettings::IniFormat);
        setup(settings);
        settings.setValue(QStringLiteral("Setting/FilePath"), value);
    }
    return ReadAll(file);
}

TEST(AppSettings, AValueIsWrittenAsTheSettingsClassWritesIt) {
    const QString folder = quilltest::CaseFolder();
    const auto nothing = [](QSettings&) {};
    const auto others = [](QSettings& s) {
        s.setValue(QStringLiteral("Other/Key"), QStringLiteral("1"));
        s.setValue(QStringLiteral("Setting/Alpha"), QStringLiteral("first"));
        s.setValue(QStringLiteral("Setting/FilePath"), QStringLiteral("/old/folder"));
        s.setValue(QStringLiteral("Setting/Zeta"), QStringLiteral("last"));
    };
    int n = 0;
    const QByteArray before = WrittenByTheClass(folder, n++, others, QStringLiteral("/old/folder"));
    for (const char* raw : kValues) {
        const QString value = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        const QByteArray fresh = WrittenByTheClass(folder, n++, nothing, value);
        EXPECT_EQ(AppSettings::WithValue({}, "Setting", "FilePath", value).toStdString(), fresh.toStdString());
        const QByteArray after = WrittenByTheClass(folder, n++, others, value);
        EXPECT_EQ(AppSettings::WithValue(before, "Setting", "FilePath", value).toStdString(), after.toStdString());
        // And the class reads it back as it was given.
        const QString file = folder + QStringLiteral("/ours%1.ini").arg(n++);
        WriteAll(file, AppSettings::WithValue(before, "Setting", "FilePath", value));
        EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("Setting/FilePath").toString(), value);
        // We read the class's own bytes back as it was given too.
        EXPECT_EQ(AppSettings::ValueIn(fresh, "Setting", "FilePath").toStdString(), value.toStdString());
        EXPECT_EQ(AppSettings::ValueIn(after, "Setting", "FilePath").toStdString(), value.toStdString());
        EXPECT_EQ(AppSettings::ValueIn(after, "Setting", "Zeta").toStdString(), "last");
    }
}

// A file edited by hand keeps every other line: only the key's line in its
// section changes, a missing key joins its section, a missing section is
// added at the end.
TEST(AppSettings, EveryOtherLineOfTheFileIsKept) {
    struct Case {
        const char* what;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"no file", "", "[Setting]\nFilePath=/new\n"},
        {"another section", "[Other]\nFilePath=/x\n", "[Other]\nFilePath=/x\n\n[Setting]\nFilePath=/new\n"},
        {"no line end at the end", "[Other]\nA=1", "[Other]\nA=1\n\n[Setting]\nFilePath=/new\n"},
        {"the section without the key", "[Setting]\nA=1\n\n[Other]\nB=2\n",
         "[Setting]\nA=1\nFilePath=/new\n\n[Other]\nB=2\n"},
        {"the section last, no line end", "[Setting]\nA=1", "[Setting]\nA=1\nFilePath=/new\n"},
        {"an empty section", "[Setting]\n[Other]\nB=2\n", "[Setting]\nFilePath=/new\n[Other]\nB=2\n"},
        {"comments and spaces", "; mine\n[Setting]\n  FilePath  =  /old ; why\n; end\n",
         "; mine\n[Setting]\n  FilePath=/new; why\n; end\n"},
        {"windows line ends", "[Setting]\r\nA=1\r\n[Other]\r\nB=2\r\n",
         "[Setting]\r\nA=1\r\nFilePath=/new\r\n[Other]\r\nB=2\r\n"},
        {"a quoted value over two lines", "[Setting]\nA=\"one\nFilePath=/not a key\"\nFilePath=/old\n",
         "[Setting]\nA=\"one\nFilePath=/not a key\"\nFilePath=/new\n"},
        {"an escaped line end", "[Setting]\nA=one\\\nFilePath=/not a key\n",
         "[Setting]\nA=one\\\nFilePath=/not a key\nFilePath=/new\n"},
        {"the key twice", "[Setting]\nFilePath=/a\nFilePath=/b\n", "[Setting]\nFilePath=/new\nFilePath=/new\n"},
        {"the section twice", "[Setting]\nA=1\n[Other]\nB=2\n[Setting]\nC=3\n",
         "[Setting]\nA=1\n[Other]\nB=2\n[Setting]\nC=3\nFilePath=/new\n"},
        {"a key of that name elsewhere", "[General]\nFilePath=/g\n[Settings]\nFilePath=/s\n",
         "[General]\nFilePath=/g\n[Settings]\nFilePath=/s\n\n[Setting]\nFilePath=/new\n"},
    };
    const QString folder = quilltest::CaseFolder();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray after = AppSettings::WithValue(c.before, "Setting", "FilePath", "/new");
        EXPECT_EQ(after.toStdString(), c.after);
        // The class reads the new value, and every other value as it was.
        const QString was = folder + QStringLiteral("/was%1.ini").arg(n);
        const QString now = folder + QStringLiteral("/now%1.ini").arg(n++);
        WriteAll(was, c.before);
        WriteAll(now, after);
        QSettings before(was, QSettings::IniFormat);
        QSettings changed(now, QSettings::IniFormat);
        EXPECT_EQ(changed.value("Setting/FilePath").toString(), "/new");
        QStringList keys = before.allKeys();
        keys.removeAll("Setting/FilePath");
        QStringList changedKeys = changed.allKeys();
        changedKeys.removeAll("Setting/FilePath");
        EXPECT_EQ(changedKeys, keys);
        for (const QString& key : keys) EXPECT_EQ(changed.value(key), before.value(key)) << key.toStdString();
        // We read the hand-edited file as the class does, every key of a section.
        const QString none = QStringLiteral("<none>");
        EXPECT_EQ(AppSettings::ValueIn(c.before, "Setting", "FilePath", none).toStdString(),
                  before.value("Setting/FilePath", none).toString().toStdString());
        for (const QString& key : before.allKeys()) {
            const qsizetype slash = key.indexOf(u'/');
            if (slash < 0) continue;
            EXPECT_EQ(AppSettings::ValueIn(c.before, key.left(slash), key.mid(slash + 1), none).toStdString(),
                      before.value(key).toString().toStdString())
                << key.toStdString();
        }
    }
}

// Refused at the sync or the close, a save leaves the file byte for byte and
// nothing beside it, and says why in the system's words; a value the file
// holds already is not written at all.
TEST(AppSettings, ASaveTheDiskRefusesKeepsTheOldFile) {
    const AppSettings settings(QStringLiteral("Settings Test"));
    const QString folder = QFileInfo(settings.FileName()).absolutePath();
    EXPECT_FALSE(QFileInfo::exists(folder));
    ASSERT_TRUE(settings.SetValue("Setting", "FilePath", "/old folder"));
    EXPECT_EQ(settings.Value("Setting", "FilePath"), "/old folder");
    EXPECT_EQ(ReadAll(settings.FileName()).toStdString(), "[Setting]\nFilePath=/old folder\n");
    const auto before = FolderFiles(folder);
    for (const InjectedFailure& f : kInjectedFailures) {
        SCOPED_TRACE(f.what);
        SaveResult saved{true, 0, {}};
        {
            FileCallFailure failure(f.call, f.code);
            saved = settings.SetValue("Setting", "FilePath", "/new folder");
            EXPECT_TRUE(settings.SetValue("Setting", "FilePath", "/old folder"));
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(saved.Code, f.code);
        EXPECT_EQ(settings.NotSavedText(saved),
                  "Unable to save the settings in \"" + settings.FileName() + "\"!\r\n" + SystemErrorText(f.code));
        EXPECT_EQ(FolderFiles(folder), before);
        EXPECT_EQ(settings.Value("Setting", "FilePath"), "/old folder");
    }
    ASSERT_TRUE(settings.SetValue("Setting", "FilePath", "/new folder"));
    EXPECT_EQ(settings.Value("Setting", "FilePath"), "/new folder");
}

}  // namespace
