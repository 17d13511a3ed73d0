// The frame-by-frame thread engine of the port boards: frame n is read at
// n x period after the first, on the monotonic clock. Waits longer than a
// millisecond sleep (a stop cuts them short); only the last millisecond is
// waited by yielding. A full ring makes the engine wait for the caller;
// frames it fell behind meanwhile are then read back to back, or, with
// restartAfterFull, the pacing starts afresh once the ring has been emptied.
#pragma once

#include "cEngineThread.h"

#include <cstdint>
#include <functional>

// Reads one frame into slot (one sample per record-list entry); false ends
// the recording (it has set LastError).
using ReadFrameProc = std::function<bool(std::int16_t* slot)>;

// Runs on the engine's thread until Busy is cleared or a frame fails.
void RunPacedFrames(cEngineThread& engine, InputState& input, double periodMs, const ReadFrameProc& read,
                    bool restartAfterFull);
