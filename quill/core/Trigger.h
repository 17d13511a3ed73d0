// The start and stop conditions of the next recordings (edited by dlgTrigger)
// and how a recording start arms them.
#pragma once

#include "Document.h"

#include <QString>

#include <cstdint>

struct TriggerSettings {
    bool Waiting = false;          // a Timer or Channel start is armed and has not fired
    std::int16_t StartSource = 0;  // 0 User, 1 Timer, 2 Channel
    Date StartTime = 0;            // start delay: hours, minutes and seconds of its time of day
    std::int32_t StartDelay = 0;   // frames to let pass before the first one kept, plus one
    std::int16_t TrigChannel = 0;  // converter channel watched by a Channel start
    std::int16_t Slope = 0;        // 1 falling crossing, anything else rising
    std::int32_t Level = 0;        // crossing level in converter codes
    std::int32_t Previous = 0;     // last code seen on the watched channel
    std::int16_t StopSource = 0;   // 0 User, 1 Timer, 2 Counter
    Date StopTime = 0;             // recording length of a Timer stop
    std::int32_t StopCount = 0;    // frames after which the recording stops
};

extern TriggerSettings Trigger;
// Frames received since the recording started (while waiting and after); 64
// bits because a long wait at a high rate passes the 32-bit range.
extern std::int64_t StartCounter;
// Frames appended to the block of the running recording.
extern std::int32_t BlockCounter;

// Whole seconds of the time of day of a date, 0..86399.
std::int32_t SecondsOfDay(Date time);
// Frames of a delay at a rate: seconds of the time of day x rate + 1, rounded
// halves to even; computed in double precision and 64 bits.
std::int64_t DelayFrames(Date time, double rate);

// Arms the conditions for a recording at the rate read back from the driver:
// clears both counters, sets StartDelay or Previous and Waiting for a Timer or
// Channel start (a User start clears Waiting) and StopCount of a Timer stop.
// False, with the reason in *error and nothing changed, when a delay does not
// fit the 32-bit sample range.
bool ArmTrigger(float rate, QString* error = nullptr);
