// The settings file of the simulated boards, read by the vendor library's
// DSP boards and by the port space alike: sections of key=value lines
// (';' and '#' start comment lines). [Board...] sections are boards,
// [Ports] Real=true asks for real port access; any other section is
// reported and its lines left out.
#pragma once

#include "PlatformApi.h"
#include "SimulatedSignal.h"

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

// One [Board...] section.
struct BoardSetting {
    QString section;
    int line = 0;  // of the section's header
    int type = 0;  // Merlin 1, Kestrel 3, Falcon 4, Hobby 8, Osprey 101, Harrier 102
    int base = 0;
    int slot = -1;  // declared in that slot from the start; -1 none
    SimulatedSignal signal;
    std::map<int, SimulatedSignal> inputs;
    std::uint8_t digitalIn = 0;
    bool dead = false;
    bool unipolar = false;  // Osprey
    int inputCount = 16;    // Osprey: 16 or 8
};

struct BoardSettings {
    std::vector<BoardSetting> boards;
    bool realPorts = false;
    int refused = 0;  // lines that could not be used
};

// Reads a settings text; source names it in reports (the file). Every line
// that cannot be used is reported once, as a warning of the port space's
// logging category with source, line number and reason: a board section
// holding such a line is left out (so is a board whose ports overlap those
// of one before it: the first wins), every other section loads.
QUILL_PLATFORM_API BoardSettings ReadBoardSettings(const QString& text, const QString& source);
// The settings file's boards, read (and reported) once per process.
QUILL_PLATFORM_API const BoardSettings& FileBoardSettings();
// QUILLMETER_BOARDS, else $XDG_CONFIG_HOME/quillmeter/boards.ini.
QUILL_PLATFORM_API QString SimulationSettingsFile();
// The file's text; empty when there is none.
QUILL_PLATFORM_API QString ReadSimulationSettings();
// Board type by name (Merlin 1, Kestrel 3, Falcon 4, Hobby 8, Osprey 101,
// Harrier 102) or one of those numbers.
QUILL_PLATFORM_API int BoardTypeFromText(const QString& text, bool* ok);
// A number in C notation (0x300, 768).
QUILL_PLATFORM_API int SettingNumber(const QString& text, bool* ok);
// true/false or 1/0 (any case); *ok false for anything else.
QUILL_PLATFORM_API bool SettingFlag(const QString& text, bool* ok = nullptr);
