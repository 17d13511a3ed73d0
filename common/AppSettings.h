// A companion program's own settings (Spooler's, Panelmeter's): the ini file
// the system's settings class keeps under the program's title. Values are
// read from the file's text as that class reads them; a value is written by changing its
// line in the file's text and saving the text through SaveFile, so a sync or
// close the disk refuses leaves the old file byte for byte and says why (the
// settings class would replace the file and say nothing). Every other line
// of the file is kept as it was.
#pragma once

#include "SaveFile.h"

#include <QByteArray>
#include <QString>

class AppSettings {
public:
    explicit AppSettings(const QString& title);

    QString FileName() const { return fileName_; }
    // section and key are plain names (letters and digits).
    QString Value(const QString& section, const QString& key, const QString& fallback = {}) const;
    // Saves value under key; a file that holds it already is not written.
    SaveResult SetValue(const QString& section, const QString& key, const QString& value) const;
    // The message for a refused SetValue.
    QString NotSavedText(const SaveResult& refusal) const;

    // The ini text with key in section set to value (the line replaced, or
    // added to the section, or the section added at the end).
    // key's value in section of the ini text, read as the settings class
    // reads it; fallback when it holds none.
    static QString ValueIn(const QByteArray& text, const QString& section, const QString& key,
                           const QString& fallback = {});
    static QByteArray WithValue(const QByteArray& text, const QString& section, const QString& key,
                                const QString& value);

private:
    QString title_;
    QString fileName_;
};
