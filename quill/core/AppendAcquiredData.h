// One poll of a running recording: takes the driver's frames, applies the
// start and stop conditions and appends the frames kept to the last block.
#pragma once

#include <QString>

#include <cstdint>

// What a poll reports besides the number of frames appended.
struct AcquiredDataNote {
    // While a timed start is awaited: the time left, for the rate label.
    QString WaitText;
    // Why the poll stopped the recording when the driver's array did not fit
    // the block (or the document is full); empty otherwise.
    QString Error;
};

// Appends the frames of Driver.InputData to the last block of Document (which
// the recording start opened) and returns how many it appended. Clears
// Recording when the stop count is reached, when the driver has stopped with
// nothing left, or when the array does not fit the block (rows, channel
// numbers), in which case nothing of the array is written.
std::int32_t AppendAcquiredData(AcquiredDataNote* note = nullptr);
