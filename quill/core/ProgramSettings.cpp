/*
 * Keeps the program's settings in the per-user registry key of this version and registers the
 * shell document types. InitRegistry builds RegKey, makes sure the chart, setting and action kinds
 * are registered, writes the first-run marker and "Path" when the marker is missing, then reads
 * each value into ProgramSettings and forces it into range. SaveSettings and SaveADCSettings write
 * the record back under the same RegKey, and InitRegistry alone sets RegKey, so it has to run
 * before either. The registry and file-dialog objects are made on the first call of their
 * accessors and then kept.
 */
#include "ProgramSettings.h"

#include "cFileDlg.h"
#include "cRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <memory>

QString RegKey;
ProgramSettingsRecord ProgramSettings;

namespace {

constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 1;

std::unique_ptr<cRegistry> registry;
std::unique_ptr<cFileDlg> fileDialog;

QString Folder() {
    const QString folder = ProgramFolder();
    // An empty ProgramFolder falls back to the executable's own folder.
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

// Where the file dialogs start before the user chose a file: the home
// folder, not the program's folder with its plug-ins.
QString DataFolder() { return QDir::homePath(); }

// The icon reference of a document kind: the program file and the index of
// the kind's icon in it.
QString IconReference(int index) {
    // The reference has the form "<folder>/<program file name>,<index>"; index 2, for instance,
    // ends in ",2".
    return Folder() + u'/' + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + u',' +
           QString::number(index);
}

void RegisterDocumentTypes(cRegistry& reg) {
    // Creating the first extension key tests for write rights. The loop later skips creating
    // ".qmc" because this call already made it.
    if (!reg.CreateKey(HKEY_CLASSES_ROOT, QStringLiteral(".qmc"))) return;  // no rights: nothing at all
    struct Kind {
        const char* extension;
        const char* identifier;
        const char* description;
        int icon;
    };
    static constexpr Kind kKinds[3] = {{".qmc", ".Chart", " Chart File", 1},
                                       {".qms", ".Setting", " Setting File", 2},
                                       {".qma", ".Action", " Action File", 3}};
    // Each kind gets three values. The extension's default value names the identifier, for
    // instance AppTitle plus ".Chart". The identifier's default value holds the description, and
    // its DefaultIcon subkey holds the icon reference.
    for (const Kind& kind : kKinds) {
        const QString extension = QString::fromLatin1(kind.extension);
        const QString identifier = AppTitle + QLatin1String(kind.identifier);
        if (extension != QLatin1String(".qmc")) reg.CreateKey(HKEY_CLASSES_ROOT, extension);
        reg.SetStringValue(HKEY_CLASSES_ROOT, extension, QString(), identifier);
        reg.CreateKey(HKEY_CLASSES_ROOT, identifier);
        reg.SetStringValue(HKEY_CLASSES_ROOT, identifier, QString(), AppTitle + QLatin1String(kind.description));
        const QString icon = identifier + QStringLiteral("\\DefaultIcon");
        reg.CreateKey(HKEY_CLASSES_ROOT, icon);
        reg.SetStringValue(HKEY_CLASSES_ROOT, icon, QString(), IconReference(kind.icon));
    }
}

}  // namespace

cRegistry& ProgramRegistry() {
    if (!registry) registry = std::make_unique<cRegistry>();
    return *registry;
}

cFileDlg& ProgramFileDialog() {
    if (!fileDialog) {
        fileDialog = std::make_unique<cFileDlg>();
        // A new file name is what saving is for: no question about creating it.
        fileDialog->SetSaveFlags(fileDialog->SaveFlags() & ~OFN_CREATEPROMPT);
    }
    return *fileDialog;
}

void InitRegistry() {
    // The key ends in "\<AppTitle>\2.1", so each version keeps its own values.
    RegKey = QStringLiteral("Software\\Tesk\\") + AppTitle + u'\\' + QString::number(kVersionMajor) + u'.' +
             QString::number(kVersionMinor);
    cRegistry& reg = ProgramRegistry();
    const QString folder = Folder();
    ProgramSettings = ProgramSettingsRecord{};

    QString description;
    // Registration runs again when the chart identifier's description is missing or is not the
    // expected text.
    if (!reg.GetStringValue(HKEY_CLASSES_ROOT, AppTitle + QStringLiteral(".Chart"), QString(), description) ||
        description != AppTitle + QStringLiteral(" Chart File"))
        RegisterDocumentTypes(reg);

    QString marker;
    reg.GetStringValue(HKEY_CURRENT_USER, RegKey, QString(), marker);
    // The default value of RegKey is the marker that this version has run before.
    if (marker != AppTitle + QStringLiteral(" Recorder")) {
        // First run of this version: only the marker and "Path" reach the
        // registry now; the rest follows when the settings are saved.
        if (reg.CreateKey(HKEY_CURRENT_USER, QStringLiteral("Software\\Tesk"))) {
            reg.CreateKey(HKEY_CURRENT_USER, RegKey);
            reg.SetStringValue(HKEY_CURRENT_USER, RegKey, QString(), AppTitle + QStringLiteral(" Recorder"));
            reg.SetStringValue(HKEY_CURRENT_USER, RegKey, QStringLiteral("Path"), folder);
        }
        ProgramSettings.FilePath = DataFolder();
        ProgramSettings.DefaultADC = 0;
        ProgramSettings.GCount = 4;
    }

    ProgramSettingsRecord& s = ProgramSettings;
    reg.GetStringValue(HKEY_CURRENT_USER, RegKey, QStringLiteral("FilePath"), s.FilePath);
    // A path shorter than three characters, such as an empty one, is replaced by the home folder.
    if (s.FilePath.size() < 3) s.FilePath = DataFolder();
    // The dialog's starting folder is set only after FilePath has been checked.
    ProgramFileDialog().SetInitDir(s.FilePath);
    reg.GetStringValue(HKEY_CURRENT_USER, RegKey, QStringLiteral("ADCName"), s.ADCName);
    reg.GetDWORDValue(HKEY_CURRENT_USER, RegKey, QStringLiteral("DefaultADC"), s.DefaultADC);
    // Any nonzero stored value becomes 1.
    if (s.DefaultADC != 0) s.DefaultADC = 1;
    reg.GetDWORDValue(HKEY_CURRENT_USER, RegKey, QStringLiteral("GCount"), s.GCount);
    // Out-of-range counts such as 0 or 20 become 4.
    if (s.GCount < 1 || s.GCount > 16) s.GCount = 4;
    reg.GetDWORDValue(HKEY_CURRENT_USER, RegKey, QStringLiteral("Cursor"), s.Cursor);
    // The absolute remainder keeps the style in 0..3, even for negative stored values. For
    // example, -6 % 4 is -2, giving 2, and 7 gives 3.
    s.Cursor = std::abs(s.Cursor % 4);
}

void SaveSettings() {
    cRegistry& reg = ProgramRegistry();
    reg.SetStringValue(HKEY_CURRENT_USER, RegKey, QStringLiteral("Path"), Folder());
    reg.SetStringValue(HKEY_CURRENT_USER, RegKey, QStringLiteral("FilePath"), ProgramSettings.FilePath);
    reg.SetDWORDValue(HKEY_CURRENT_USER, RegKey, QStringLiteral("GCount"), ProgramSettings.GCount);
    reg.SetDWORDValue(HKEY_CURRENT_USER, RegKey, QStringLiteral("Cursor"), ProgramSettings.Cursor);
    SaveADCSettings();
}

void SaveADCSettings() {
    cRegistry& reg = ProgramRegistry();
    reg.SetStringValue(HKEY_CURRENT_USER, RegKey, QStringLiteral("ADCName"), ProgramSettings.ADCName);
    reg.SetDWORDValue(HKEY_CURRENT_USER, RegKey, QStringLiteral("DefaultADC"), ProgramSettings.DefaultADC);
}
