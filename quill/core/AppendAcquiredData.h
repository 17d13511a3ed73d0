// One poll of a running recording: takes the driver's frames, applies the
// start and stop conditions and appends the frames kept to the last block.
#pragma once

#include <QString>

#include <cstdint>

// What a poll did: the frames appended, and whether the recording has ended.
struct AcquiredDataNote {
    std::int32_t Appended = 0;
    // The recording has ended: the stop count is reached, the driver stopped
    // with nothing left, or the data cannot go into the block. The poll leaves
    // Recording to its caller.
    bool Stopped = false;
    // While a timed start is awaited: the time left, for the rate label.
    QString WaitText;
    // Why the poll stopped the recording when the driver's array did not fit
    // the block (or the document is full); empty otherwise.
    QString Error;
};

// Appends the frames of Driver.InputData to the last block of Document (which
// the recording start opened). An array that does not fit the block (rows,
// channel numbers) stops the recording with nothing of it written.
AcquiredDataNote AppendAcquiredData();
