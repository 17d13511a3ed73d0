// A companion program's own settings (Spooler's, Panelmeter's): the ini file
// the system's settings class keeps under the organisation and the program's
// title. The class itself reads and writes the text, on a private copy of the
// file's bytes: a value is read as the class reads it, and a changed text is
// read back and saved through SaveFile, so a write, sync or close the disk
// refuses leaves the old file byte for byte and says why (the class would
// replace the file, even with a text it could not write, and say nothing).
#pragma once

#include "SaveFile.h"

#include <QString>

class AppSettings {
public:
    explicit AppSettings(const QString& title);

    QString FileName() const { return fileName_; }
    // key's value in section, as the settings class reads it; a key the
    // program's file lacks is looked for in the class's fallback files (the
    // organisation's file, the system-wide ones). fallback when none holds
    // it, or when the program's file cannot be read.
    QString Value(const QString& section, const QString& key, const QString& fallback = {}) const;
    // Saves value under key; a file that holds it already is not written,
    // and a file that cannot be read is refused (never taken as empty). The
    // class changes a copy in a folder of the save's own beside the file, so
    // only a fault of the file's own disk refuses a save; a text the class
    // could not write whole (every other key as before, the new value) is
    // refused with the system's reason where it can be found.
    SaveResult SetValue(const QString& section, const QString& key, const QString& value) const;
    // The message for a refused SetValue.
    QString NotSavedText(const SaveResult& refusal) const;

private:
    QString title_;
    QString fileName_;
};
