// The settings file of the simulated boards, read by the vendor library's
// DSP boards and by the port space alike: sections of key=value lines
// (';' and '#' start comment lines).
#pragma once

#include "PlatformApi.h"

#include <QList>
#include <QString>

#include <utility>

struct SettingsSection {
    QString name;
    QList<std::pair<QString, QString>> keys;
};

// False (with the line in *wrong) at the first line that is neither a
// section, a key=value line inside one, blank nor a comment.
QUILL_PLATFORM_API bool ParseSimulationSettings(const QString& text, QList<SettingsSection>* sections,
                                                QString* wrong);
// QUILLMETER_BOARDS, else $XDG_CONFIG_HOME/quillmeter/boards.ini.
QUILL_PLATFORM_API QString SimulationSettingsFile();
// The file's text; empty when there is none.
QUILL_PLATFORM_API QString ReadSimulationSettings();
// Board type by name (Merlin 1, Kestrel 3, Falcon 4, Hobby 8, Osprey 101,
// Harrier 102) or number.
QUILL_PLATFORM_API int BoardTypeFromText(const QString& text, bool* ok);
// A number in C notation (0x300, 768).
QUILL_PLATFORM_API int SettingNumber(const QString& text, bool* ok);
QUILL_PLATFORM_API bool SettingFlag(const QString& text);
