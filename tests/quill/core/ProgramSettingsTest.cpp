/*
 * Tests for how InitRegistry and SaveSettings use the settings store. SetUp points each test at a
 * new store file and records the program folder and the home folder to compare against.
 * InitRegistry sets RegKey to the versioned key and reads the values into ProgramSettings,
 * normalising them. It writes only the marker and Path when the key is new, and it registers the
 * document types under HKEY_CLASSES_ROOT. SaveSettings writes every setting back to that key, and
 * a later InitRegistry reads the saved values again.
 */
#include "ProgramSettings.h"

#include "DialogScript.h"
#include "TestSupport.h"
#include "cFileDlg.h"
#include "cRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("Software\\Tesk\\Quillmeter\\2.1");

class ProgramSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The static counter gives each test its own file, settings1.db, settings2.db and so on,
        // so no values leak from one test to the next.
        static int store = 0;
        RegUseStore((quilltest::TempRoot() + QStringLiteral("/settings%1.db").arg(++store)).toStdString());
        AppTitle = QStringLiteral("Quillmeter");
        folder = QCoreApplication::applicationDirPath();
        home = QDir::homePath();
    }
    // This clears the read-only flag that one test sets, so later tests can register types again.
    void TearDown() override { RegSetRootReadOnly(HKEY_CLASSES_ROOT, false); }

    // Settings of this version already exist: the marker is there.
    void MarkSettings() {
        // The marker is the key's unnamed value. With it present, InitRegistry treats the settings
        // as already existing and writes nothing, as the test of missing values shows.
        reg.CreateKey(HKEY_CURRENT_USER, kKey);
        reg.SetStringValue(HKEY_CURRENT_USER, kKey, QString(), QStringLiteral("Quillmeter Recorder"));
    }

    // This returns the unnamed value under a HKEY_CLASSES_ROOT key, which is where the type
    // registrations keep their names.
    QString Default(const QString& key) {
        QString value;
        reg.GetStringValue(HKEY_CLASSES_ROOT, key, QString(), value);
        return value;
    }

    cRegistry reg;
    QString folder;  // the program's
    QString home;    // where the file dialogs start for a new user
};

}  // namespace

// A 2.0 key holding GCount 9 is ignored. The 2.1 key gets only the marker and then Path, set to
// the program folder, and every setting takes its default.
TEST_F(ProgramSettingsTest, FirstRunWritesOnlyMarkerAndPath) {
    // Settings of another version do not count.
    reg.CreateKey(HKEY_CURRENT_USER, QStringLiteral("Software\\Tesk\\Quillmeter\\2.0"));
    reg.SetStringValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Tesk\\Quillmeter\\2.0"), QStringLiteral("GCount"),
                       QStringLiteral("9"));
    InitRegistry();
    EXPECT_EQ(RegKey, kKey);
    EXPECT_EQ(reg.EnumValuesCol(HKEY_CURRENT_USER, kKey), (QStringList{QString(), QStringLiteral("Path")}));
    QString value;
    reg.GetStringValue(HKEY_CURRENT_USER, kKey, QString(), value);
    EXPECT_EQ(value, QStringLiteral("Quillmeter Recorder"));
    reg.GetStringValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Path"), value);
    EXPECT_EQ(value, folder);

    // The data folder is the home folder, not the program's with its plug-ins.
    ASSERT_NE(home, folder);
    EXPECT_EQ(ProgramSettings.FilePath, home);
    EXPECT_EQ(ProgramSettings.ADCName, QString());
    EXPECT_EQ(ProgramSettings.DefaultADC, 0);
    EXPECT_EQ(ProgramSettings.GCount, 4);
    EXPECT_EQ(ProgramSettings.Cursor, 0);
    EXPECT_EQ(ProgramFileDialog().InitDir(), home);
}

// GCount keeps values from 5 to 16, and 0 or 17 read as 4. Cursor reads as its absolute value
// modulo 4: -6 gives 2 and -1 gives 1. DefaultADC reads any nonzero value, 5 or -1, as 1.
TEST_F(ProgramSettingsTest, ValuesAreNormalisedOnRead) {
    using Field = std::int32_t ProgramSettingsRecord::*;
    struct Case {
        const char* name;
        Field field;
        std::int32_t stored;
        std::int32_t read;
    };
    const Case numbers[] = {
        {"GCount", &ProgramSettingsRecord::GCount, 0, 4},       {"GCount", &ProgramSettingsRecord::GCount, 17, 4},
        {"GCount", &ProgramSettingsRecord::GCount, 5, 5},       {"GCount", &ProgramSettingsRecord::GCount, 16, 16},
        {"Cursor", &ProgramSettingsRecord::Cursor, -6, 2},      {"Cursor", &ProgramSettingsRecord::Cursor, 6, 2},
        {"Cursor", &ProgramSettingsRecord::Cursor, -1, 1},      {"Cursor", &ProgramSettingsRecord::Cursor, 3, 3},
        {"DefaultADC", &ProgramSettingsRecord::DefaultADC, 5, 1},
        {"DefaultADC", &ProgramSettingsRecord::DefaultADC, -1, 1},
        {"DefaultADC", &ProgramSettingsRecord::DefaultADC, 0, 0},
    };
    for (const Case& c : numbers) {
        // The key is rebuilt for each case, so only the one stored value differs from the
        // defaults.
        reg.DeleteKey(HKEY_CURRENT_USER, kKey);
        MarkSettings();
        reg.SetDWORDValue(HKEY_CURRENT_USER, kKey, QString::fromLatin1(c.name), c.stored);
        InitRegistry();
        EXPECT_EQ(ProgramSettings.*c.field, c.read) << c.name << " " << c.stored;
    }

    // A folder shorter than 3 characters is the home folder.
    const std::pair<QString, QString> paths[] = {{QStringLiteral("C:"), home},
                                                 {QStringLiteral("/data/runs"), QStringLiteral("/data/runs")}};
    // "C:" has only 2 characters, so it reads as home. The file dialog's starting folder follows
    // FilePath either way.
    for (const auto& [stored, read] : paths) {
        reg.DeleteKey(HKEY_CURRENT_USER, kKey);
        MarkSettings();
        reg.SetStringValue(HKEY_CURRENT_USER, kKey, QStringLiteral("FilePath"), stored);
        InitRegistry();
        EXPECT_EQ(ProgramSettings.FilePath, read) << stored.toStdString();
        EXPECT_EQ(ProgramFileDialog().InitDir(), read) << stored.toStdString();
    }
}

// With the marker but no values, every setting reads as its default and nothing is written back.
TEST_F(ProgramSettingsTest, MissingValuesOfAnExistingVersionReadAsEmptyAndDefaults) {
    MarkSettings();
    InitRegistry();
    EXPECT_EQ(ProgramSettings.FilePath, home);
    EXPECT_EQ(ProgramSettings.ADCName, QString());
    EXPECT_EQ(ProgramSettings.DefaultADC, 0);
    EXPECT_EQ(ProgramSettings.GCount, 4);
    EXPECT_EQ(ProgramSettings.Cursor, 0);
    // Nothing was written: the key holds the marker only.
    EXPECT_EQ(reg.EnumValuesCol(HKEY_CURRENT_USER, kKey), QStringList{QString()});
}

// The values are deleted from the store after reading, so SaveSettings must write them from
// memory. Its order is Path, FilePath, GCount, Cursor, ADCName, DefaultADC. DefaultADC was stored
// as 5, read as 1 and written as 1.
TEST_F(ProgramSettingsTest, SaveWritesEverySettingInOrder) {
    MarkSettings();
    reg.SetDWORDValue(HKEY_CURRENT_USER, kKey, QStringLiteral("DefaultADC"), 5);
    reg.SetStringValue(HKEY_CURRENT_USER, kKey, QStringLiteral("ADCName"), QStringLiteral("Oscillator"));
    InitRegistry();
    ProgramSettings.FilePath = QStringLiteral("/data");
    ProgramSettings.GCount = 7;
    ProgramSettings.Cursor = 3;
    reg.DeleteValue(HKEY_CURRENT_USER, kKey, QStringLiteral("DefaultADC"));
    reg.DeleteValue(HKEY_CURRENT_USER, kKey, QStringLiteral("ADCName"));
    SaveSettings();
    EXPECT_EQ(reg.EnumValuesCol(HKEY_CURRENT_USER, kKey),
              (QStringList{QString(), QStringLiteral("Path"), QStringLiteral("FilePath"), QStringLiteral("GCount"),
                           QStringLiteral("Cursor"), QStringLiteral("ADCName"), QStringLiteral("DefaultADC")}));
    qint32 number = 0;
    reg.GetDWORDValue(HKEY_CURRENT_USER, kKey, QStringLiteral("DefaultADC"), number);
    EXPECT_EQ(number, 1);  // stored as 5, written back as 1
    reg.GetDWORDValue(HKEY_CURRENT_USER, kKey, QStringLiteral("GCount"), number);
    EXPECT_EQ(number, 7);

    // Reading again returns what SaveSettings wrote.
    InitRegistry();
    EXPECT_EQ(ProgramSettings.FilePath, QStringLiteral("/data"));
    EXPECT_EQ(ProgramSettings.ADCName, QStringLiteral("Oscillator"));
    EXPECT_EQ(ProgramSettings.Cursor, 3);
}

// With the key gone, SaveSettings neither recreates its values nor shows a dialog; DialogScript
// records any dialog shown.
TEST_F(ProgramSettingsTest, SavingWithoutTheKeyFailsSilently) {
    InitRegistry();
    reg.DeleteKey(HKEY_CURRENT_USER, kKey);
    DialogScript script;
    SaveSettings();
    EXPECT_TRUE(reg.EnumValues(HKEY_CURRENT_USER, kKey).size() == 1);
    EXPECT_TRUE(script.Dialogs().empty());
}

// Each type's icon is the program path with icon index 1, 2 or 3.
TEST_F(ProgramSettingsTest, DocumentTypesNameTheProgramAndItsIcons) {
    InitRegistry();
    const QString program = folder + u'/' + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    struct Row {
        const char* key;
        QString value;
    };
    const Row rows[] = {
        {".qmc", QStringLiteral("Quillmeter.Chart")},
        {"Quillmeter.Chart", QStringLiteral("Quillmeter Chart File")},
        {"Quillmeter.Chart\\DefaultIcon", program + QStringLiteral(",1")},
        {".qms", QStringLiteral("Quillmeter.Setting")},
        {"Quillmeter.Setting", QStringLiteral("Quillmeter Setting File")},
        {"Quillmeter.Setting\\DefaultIcon", program + QStringLiteral(",2")},
        {".qma", QStringLiteral("Quillmeter.Action")},
        {"Quillmeter.Action", QStringLiteral("Quillmeter Action File")},
        {"Quillmeter.Action\\DefaultIcon", program + QStringLiteral(",3")},
    };
    for (const Row& r : rows) EXPECT_EQ(Default(QString::fromLatin1(r.key)), r.value) << r.key;
}

// Only a Chart description that differs, even in case alone, makes InitRegistry rewrite all three
// types. The .qma change survives until then.
TEST_F(ProgramSettingsTest, DocumentTypesAreRegisteredAgainOnlyWhenTheChartDescriptionDiffers) {
    InitRegistry();
    reg.SetStringValue(HKEY_CLASSES_ROOT, QStringLiteral(".qma"), QString(), QStringLiteral("Other.Action"));
    InitRegistry();  // description intact: nothing rewritten
    EXPECT_EQ(Default(QStringLiteral(".qma")), QStringLiteral("Other.Action"));

    reg.SetStringValue(HKEY_CLASSES_ROOT, QStringLiteral("Quillmeter.Chart"), QString(),
                       QStringLiteral("quillmeter chart file"));
    InitRegistry();
    EXPECT_EQ(Default(QStringLiteral("Quillmeter.Chart")), QStringLiteral("Quillmeter Chart File"));
    EXPECT_EQ(Default(QStringLiteral(".qma")), QStringLiteral("Quillmeter.Action"));
}

// With HKEY_CLASSES_ROOT read-only, no keys are created and no dialog appears. The settings still
// get defaults, and the marker is still written.
TEST_F(ProgramSettingsTest, ReadOnlyClassesRootRegistersNothingAndStartsNormally) {
    RegSetRootReadOnly(HKEY_CLASSES_ROOT, true);
    DialogScript script;
    InitRegistry();
    EXPECT_EQ(reg.EnumKeys(HKEY_CLASSES_ROOT, QString()), QStringList{QString()});
    EXPECT_TRUE(script.Dialogs().empty());
    EXPECT_EQ(ProgramSettings.GCount, 4);
    QString marker;
    reg.GetStringValue(HKEY_CURRENT_USER, kKey, QString(), marker);
    EXPECT_EQ(marker, QStringLiteral("Quillmeter Recorder"));
}
