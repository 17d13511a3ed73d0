// Quill's own settings: the record mirrored from the registry key of this
// program version, the program's shared settings and file-dialog objects, and
// the document types registered for the shell.
#pragma once

#include "mMain.h"  // AppTitle, ProgramFolder

#include <QString>

#include <cstdint>

class cFileDlg;
class cRegistry;

struct ProgramSettingsRecord {
    QString FilePath;             // folder last used for data files; the file dialogs start there
    QString ADCName;              // display name of the converter chosen last (empty: none)
    std::int32_t DefaultADC = 0;  // 1: ADCName is opened at start-up
    std::int32_t GCount = 0;      // graphs of the main window, 1..16
    std::int32_t Cursor = 0;      // graph-cursor style, 0..3
};

// The settings key below HKEY_CURRENT_USER: Software\Tesk\<AppTitle>\<major>.<minor>.
extern QString RegKey;
extern ProgramSettingsRecord ProgramSettings;

// The program's one settings object and one file-dialog object, made on first use.
cRegistry& ProgramRegistry();
cFileDlg& ProgramFileDialog();

// Builds RegKey, registers the document types when their description is
// missing, writes the first-run values of this version and reads the record.
void InitRegistry();
// Writes "Path", "FilePath", "GCount", "Cursor", then SaveADCSettings.
void SaveSettings();
// Writes "ADCName", then "DefaultADC".
void SaveADCSettings();
