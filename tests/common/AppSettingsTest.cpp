// A companion program's settings file: every file reads as the system's
// settings class reads it, a value is written as that class writes it, a
// file that cannot be read is refused and kept, and a save the disk refuses
// at sync or close keeps the old file byte for byte and says why.
#include "AppSettings.h"

#include "FileCallFailure.h"
#include "FilePermissionsHeld.h"
#include "Formats.h"
#include "SmallDisk.h"
#include "TestFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using quilltest::FolderFiles;
using quilltest::ReadAll;
using quilltest::WriteAll;

const QString kTitle = QStringLiteral("Settings Test");
const QString kNone = QStringLiteral("<none>");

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
    "/home/a@b",
    "mail@host",
    "#hash and [brackets]",
    "/home/użytkownik/測定/😀",
};

// The settings class's reading of a file's bytes; each call a file of its
// own, as the class keeps what it read of a file by its name.
class ClassReading {
public:
    const QSettings& Of(const QByteArray& bytes) {
        const QString file =
            quilltest::CaseFolder(QStringLiteral("class")) + QStringLiteral("/%1.ini").arg(readings_.size());
        WriteAll(file, bytes);
        return *readings_.emplace_back(std::make_unique<QSettings>(file, QSettings::IniFormat));
    }

private:
    std::vector<std::unique_ptr<QSettings>> readings_;
};

void PutFile(const QString& fileName, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    WriteAll(fileName, bytes);
}

// The bytes the settings class writes for a file holding value under
// Setting/FilePath after setup.
QByteArray WrittenByTheClass(const QString& file, const std::function<void(QSettings&)>& setup,
                             const QString& value) {
    {
        QSettings settings(file, QSettings::IniFormat);
        setup(settings);
        settings.setValue(QStringLiteral("Setting/FilePath"), value);
    }
    return ReadAll(file);
}

TEST(AppSettings, AValueIsWrittenAsTheSettingsClassWritesIt) {
    const AppSettings settings(kTitle);
    const QString folder = quilltest::CaseFolder();
    const auto nothing = [](QSettings&) {};
    const auto others = [](QSettings& s) {
        s.setValue(QStringLiteral("Other/Key"), QStringLiteral("1"));
        s.setValue(QStringLiteral("Setting/Alpha"), QStringLiteral("first"));
        s.setValue(QStringLiteral("Setting/FilePath"), QStringLiteral("/old/folder"));
        s.setValue(QStringLiteral("Setting/Zeta"), QStringLiteral("last"));
    };
    int n = 0;
    const QByteArray before = WrittenByTheClass(folder + QStringLiteral("/before.ini"), others, "/old/folder");
    ClassReading theClass;
    for (const char* raw : kValues) {
        const QString value = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        for (const bool withOthers : {false, true}) {
            SCOPED_TRACE(withOthers ? "in a file with other keys" : "no file");
            QFile::remove(settings.FileName());
            if (withOthers) PutFile(settings.FileName(), before);
            ASSERT_TRUE(settings.SetValue("Setting", "FilePath", value));
            const QByteArray ours = ReadAll(settings.FileName());
            const QString file = folder + QStringLiteral("/class%1.ini").arg(n++);
            if (withOthers) WriteAll(file, before);
            EXPECT_EQ(ours.toStdString(), WrittenByTheClass(file, withOthers ? others : nothing, value).toStdString());
            // Both the class and we read it back as it was given.
            EXPECT_EQ(theClass.Of(ours).value("Setting/FilePath").toString().toStdString(), value.toStdString());
            EXPECT_EQ(settings.Value("Setting", "FilePath").toStdString(), value.toStdString());
            if (withOthers) EXPECT_EQ(settings.Value("Setting", "Zeta").toStdString(), "last");
        }
    }
}

// Every file reads as the class reads it: a byte-order mark before the first
// section, typed values, a value that begins with a single '@', a malformed
// escape, a key name written with percent signs.
TEST(AppSettings, AFileReadsAsTheSettingsClassReadsIt) {
    struct Case {
        const char* what;
        QByteArray text;
        const char* value;  // of Setting/FilePath, as the class reads it
    };
    const Case cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBF[Setting]\nFilePath=/marked\n", "/marked"},
        {"a byte array", "[Setting]\nFilePath=@ByteArray(/home/user)\n", "/home/user"},
        {"an invalid value", "[Setting]\nFilePath=@Invalid()\n", ""},
        {"a single '@' first", "[Setting]\nFilePath=@home\n", "@home"},
        {"a doubled '@' first", "[Setting]\nFilePath=@@home\n", "@home"},
        {"'\\x' without digits", "[Setting]\nFilePath=/home\\x\n", "/home"},
        {"'\\x' without digits, quoted", "[Setting]\nFilePath=\"/ho\\xme\"\n", "/home"},
        {"a percent-encoded key", "[Setting]\nFile%50ath=/encoded\n", "/encoded"},
        {"a percent-encoded section", "[Sett%69ng]\nFilePath=/encoded\n", "/encoded"},
        {"a list", "[Setting]\nFilePath=/a, /b\n", ""},
        {"no such key", "[Setting]\nOther=/x\n", "<none>"},
    };
    const AppSettings settings(kTitle);
    ClassReading theClass;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutFile(settings.FileName(), c.text);
        const std::string read = settings.Value("Setting", "FilePath", kNone).toStdString();
        EXPECT_EQ(read, c.value);
        EXPECT_EQ(read, theClass.Of(c.text).value("Setting/FilePath", kNone).toString().toStdString());
    }
}

// A file edited by hand, or by another program: after a value is written,
// the class reads it, and every other key as it read it before. The class
// writes the whole file anew, so comments, blank lines, line ends, the order
// of keys and a byte-order mark are not kept; a section given twice becomes
// one.
TEST(AppSettings, EveryOtherKeyOfTheFileReadsAsBefore) {
    struct Case {
        const char* what;
        QByteArray before;
    };
    const Case cases[] = {
        {"no file", {}},
        {"another section", "[Other]\nFilePath=/x\n"},
        {"no line end at the end", "[Other]\nA=1"},
        {"the section without the key", "[Setting]\nA=1\n\n[Other]\nB=2\n"},
        {"the section last, no line end", "[Setting]\nA=1"},
        {"an empty section", "[Setting]\n[Other]\nB=2\n"},
        {"comments and spaces", "; mine\n[Setting]\n  FilePath  =  /old ; why\n; end\n"},
        {"windows line ends", "[Setting]\r\nA=1\r\n[Other]\r\nB=2\r\n"},
        {"a quoted value over two lines", "[Setting]\nA=\"one\nFilePath=/not a key\"\nFilePath=/old\n"},
        {"an escaped line end", "[Setting]\nA=one\\\nFilePath=/not a key\n"},
        {"the key twice", "[Setting]\nFilePath=/a\nFilePath=/b\n"},
        {"the section twice", "[Setting]\nA=1\n[Other]\nB=2\n[Setting]\nC=3\n"},
        {"a key of that name elsewhere", "[General]\nFilePath=/g\n[Settings]\nFilePath=/s\n"},
        {"a byte-order mark", "\xEF\xBB\xBF[Setting]\nFilePath=/marked\nA=1\n[Other]\nB=2\n"},
        {"typed values", "[Setting]\nA=@ByteArray(abc)\nB=@Invalid()\nC=@single\nD=x\\x\n"},
    };
    const AppSettings settings(kTitle);
    ClassReading theClass;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(settings.FileName());
        if (!c.before.isNull()) PutFile(settings.FileName(), c.before);
        // We read the file as the class does, every key of it.
        const QSettings& before = theClass.Of(c.before);
        const QStringList keys = before.allKeys();
        EXPECT_EQ(settings.Value("Setting", "FilePath", kNone).toStdString(),
                  before.value("Setting/FilePath", kNone).toString().toStdString());
        for (const QString& key : keys) {
            const qsizetype slash = key.indexOf(u'/');
            if (slash < 0) continue;
            EXPECT_EQ(settings.Value(key.left(slash), key.mid(slash + 1), kNone).toStdString(),
                      before.value(key).toString().toStdString())
                << key.toStdString();
        }
        QVariantMap was;
        for (const QString& key : keys) was[key] = before.value(key);

        ASSERT_TRUE(settings.SetValue("Setting", "FilePath", "/new"));
        const QByteArray after = ReadAll(settings.FileName());
        EXPECT_EQ(after.count("[Setting]"), 1) << after.toStdString();
        EXPECT_FALSE(after.startsWith("\xEF\xBB\xBF"));
        const QSettings& changed = theClass.Of(after);
        EXPECT_EQ(changed.value("Setting/FilePath").toString(), "/new");
        EXPECT_EQ(settings.Value("Setting", "FilePath").toStdString(), "/new");
        was.remove("Setting/FilePath");
        QStringList changedKeys = changed.allKeys();
        changedKeys.removeAll("Setting/FilePath");
        EXPECT_EQ(changedKeys, was.keys());
        for (const QString& key : was.keys())
            EXPECT_EQ(changed.value(key), was[key]) << key.toStdString();
    }
}

// A key the program's file lacks is read from the class's fallback file,
// the organisation's; a key the program's own file holds wins. Writing
// changes only the program's file.
TEST(AppSettings, AKeyTheFileLacksIsReadFromTheOrganisationsFile) {
    const AppSettings settings(kTitle);
    const QString organisationFile =
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillmeter")).fileName();
    ASSERT_NE(organisationFile, settings.FileName());
    const QByteArray organisation = "[Setting]\nFilePath=/organisation\nDisplayColor=2\n";
    PutFile(organisationFile, organisation);
    const auto classReads = [](const char* key) {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillmeter"), kTitle)
            .value(key, kNone)
            .toString()
            .toStdString();
    };
    EXPECT_EQ(settings.Value("Setting", "FilePath", kNone).toStdString(), "/organisation");
    EXPECT_EQ(classReads("Setting/FilePath"), "/organisation");

    PutFile(settings.FileName(), "[Setting]\nFilePath=/own\n");
    EXPECT_EQ(settings.Value("Setting", "FilePath", kNone).toStdString(), "/own");
    EXPECT_EQ(settings.Value("Setting", "DisplayColor", kNone).toStdString(), "2");
    EXPECT_EQ(settings.Value("Setting", "Missing", kNone).toStdString(), "<none>");
    EXPECT_EQ(classReads("Setting/FilePath"), "/own");
    EXPECT_EQ(classReads("Setting/DisplayColor"), "2");

    ASSERT_TRUE(settings.SetValue("Setting", "DisplayColor", "1"));
    EXPECT_EQ(settings.Value("Setting", "DisplayColor", kNone).toStdString(), "1");
    EXPECT_EQ(ReadAll(organisationFile).toStdString(), organisation.toStdString());
}

// A file the user may change but not read (write-only) is neither taken as
// empty nor replaced: the save is refused with the system's reason, the file
// stays byte for byte, and reading gives the fallback.
TEST(AppSettings, AFileThatCannotBeReadIsRefusedAndKept) {
    const AppSettings settings(kTitle);
    const QByteArray text = "[Setting]\nFilePath=/kept\nOther=1\n";
    PutFile(settings.FileName(), text);
    const QString folder = QFileInfo(settings.FileName()).absolutePath();
    ASSERT_TRUE(QFile::setPermissions(settings.FileName(), QFile::WriteOwner));
    const auto before = FolderFiles(folder);
    SaveResult saved{true, 0, {}};
    QString read;
    {
        FilePermissionsHeld held;
        saved = settings.SetValue("Setting", "FilePath", "/new");
        read = settings.Value("Setting", "FilePath", "/fallback");
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.Code, EACCES);
    EXPECT_EQ(settings.NotSavedText(saved),
              "Unable to save the settings in \"" + settings.FileName() + "\"!\r\n" + SystemErrorText(EACCES));
    EXPECT_EQ(read, "/fallback");
    EXPECT_EQ(FolderFiles(folder), before);
    ASSERT_TRUE(QFile::setPermissions(settings.FileName(), QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(ReadAll(settings.FileName()).toStdString(), text.toStdString());
}

// The folder's entries, folders and hidden ones included.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The temporary folder for as long as it lives.
class TemporaryFolderAt {
public:
    explicit TemporaryFolderAt(const QString& folder) : was_(qgetenv("TMPDIR")), had_(qEnvironmentVariableIsSet("TMPDIR")) {
        QDir().mkpath(folder);
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TemporaryFolderAt() {
        if (had_) qputenv("TMPDIR", was_);
        else qunsetenv("TMPDIR");
    }

private:
    QByteArray was_;
    bool had_;
};

// A disk with room for a few pages more: the settings class's real write
// fails where its text does not fit (it would put an empty or cut text in
// place and say nothing). Each save ends with the new value and every other
// key, or refused with the system's reason and the old file byte for byte,
// nothing left beside it. A full temporary folder stops no save.
TEST(AppSettings, ASaveOnAFullDiskEndsWholeOrRefusedWithItsReason) {
    const AppSettings settings(kTitle);
    const QString folder = QFileInfo(settings.FileName()).absolutePath();
    QByteArray before = "[Setting]\nFilePath=/old\nDisplayColor=2\n[Mine]\n";
    for (int i = 0; i < 200; ++i) before += QByteArray("Key") + QByteArray::number(i) + "=a value of the user's own\n";
    const QString value = QStringLiteral("/home/user/a new folder for the recordings");
    struct Case {
        const char* what;
        int pages;               // of room left on the small disk
        bool settingsOnTheDisk;  // else only the temporary folder is
    };
    const Case cases[] = {
        {"no room", 0, true},          {"a page", 1, true},           {"two pages", 2, true},
        {"three pages", 3, true},      {"four pages", 4, true},       {"five pages", 5, true},
        {"six pages", 6, true},        {"eight pages", 8, true},      {"only the temporary folder full", 0, false},
    };
    int saved = 0, refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        PutFile(settings.FileName(), {});
        const QString small = c.settingsOnTheDisk ? folder : quilltest::CaseFolder(QStringLiteral("small"));
        SmallDisk disk(small, 256 * 1024);
        if (!c.settingsOnTheDisk && !disk.IsFileSystem()) continue;  // a file-size limit holds for every disk
        PutFile(settings.FileName(), before);
        const TemporaryFolderAt temporary(small + QStringLiteral("/tmp"));
        ASSERT_TRUE(disk.Leave(c.pages * 4096));
        const QStringList entries = Entries(folder);
        const SaveResult result = settings.SetValue("Setting", "FilePath", value);
        const QByteArray after = ReadAll(settings.FileName());
        EXPECT_EQ(Entries(folder), entries);
        if (result) {
            ++saved;
            ClassReading theClass;
            const QSettings& was = theClass.Of(before);
            const QSettings& now = theClass.Of(after);
            EXPECT_EQ(now.value("Setting/FilePath").toString(), value);
            QStringList keys = now.allKeys();
            EXPECT_EQ(keys.size(), was.allKeys().size()) << after.toStdString();
            for (const QString& key : was.allKeys())
                if (key != "Setting/FilePath") EXPECT_EQ(now.value(key), was.value(key)) << key.toStdString();
        } else {
            ++refused;
            EXPECT_EQ(result.Reason, disk.Reason());
            EXPECT_EQ(after.toStdString(), before.toStdString());
            EXPECT_EQ(settings.NotSavedText(result),
                      "Unable to save the settings in \"" + settings.FileName() + "\"!\r\n" + disk.Reason());
        }
    }
    // The cases reach both ends.
    EXPECT_GT(saved, 0);
    EXPECT_GT(refused, 0);
}

// Refused at the sync or the close, a save leaves the file byte for byte and
// nothing beside it, and says why in the system's words; a value the file
// holds already is not written at all.
TEST(AppSettings, ASaveTheDiskRefusesKeepsTheOldFile) {
    const AppSettings settings(kTitle);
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
