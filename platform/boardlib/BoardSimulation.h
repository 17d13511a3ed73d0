// The simulated boards behind the vendor library: what a settings file sets
// up, and what tests set and look at. The file named by QUILLMETER_BOARDS
// (else $XDG_CONFIG_HOME/quillmeter/boards.ini) is read at the library's
// first call; each [Board...] section is one board:
//   Type=Kestrel|Merlin|Hobby|Falcon|Osprey|Harrier (or the type number), Base=0x300,
//   Slot=0..3 (declared in that slot from the start; optional),
//   Signal=ramp | sine <volts> <hertz> | constant <volts>,
//   Input<k>=... (input k, 0..31, alone), DigitalIn=0x00, Dead=false.
// A Hobby's digital port answers only DSP_INPBYTE/DSP_OUTBYTE, every other
// board's only INPBYTE/OUTBYTE.
// The port boards (Falcon, Osprey, Harrier) live in the port space
// (PortSpace.h), which reads the same file; ConfigureBoards sets up both.
#pragma once

#include "SimulatedSignal.h"

#include <QString>

#include <cstdint>
#include <vector>

#define QUILL_BOARDLIB_API __attribute__((visibility("default")))

namespace boardsim {

// Replaces every board and every slot declaration by the settings text
// (the file's format); an empty text leaves no board. False when a line
// could not be used: it is reported once (SimulationSettings.h) and every
// other section loads.
QUILL_BOARDLIB_API bool ConfigureBoards(const QString& settingsText);
QUILL_BOARDLIB_API int BoardCount();

// A board that stops answering: every call after this fails or sees no
// progress (the DMA counter stands still).
QUILL_BOARDLIB_API void SetDead(int board, bool dead);
QUILL_BOARDLIB_API void SetDigitalIn(int board, std::uint8_t value);

// What the drivers have done to a board so far.
struct BoardView {
    bool firmwareLoaded = false;
    QString firmwarePath;
    std::int16_t dac = 0;
    int dacWrites = 0;
    bool dacStreamed = false;  // the last output went through STREAM_OUTDA
    std::uint8_t digitalOut = 0;
    bool dmaRunning = false;
    int dmaRuns = 0;
    std::int32_t blockFrames = 0;
    std::int32_t divisor = 0;
    std::int32_t timerScale = 0;
    std::int32_t interDelay = 0;
    std::vector<std::int16_t> codes;  // channel codes of the last DMA or KADR
    std::int32_t synchroMode = 0, synchroSlope = 0;
    std::int16_t synchroCode = 0, synchroLevel = 0;
    int buffersHeld = 0;
};
QUILL_BOARDLIB_API BoardView Inspect(int board);
// The type declared in a slot (0 = empty).
QUILL_BOARDLIB_API int DeclaredType(int slot);

// Firmware image sizes the boards accept, by board type (0 when none).
QUILL_BOARDLIB_API std::int64_t FirmwareBinSize(int type);
inline constexpr std::int64_t FirmwareDslSize = 1024;

}  // namespace boardsim
