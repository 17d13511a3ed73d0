// The device module of the Harrier driver: the board's registers through
// the vendor library's byte access, the probe of eight bases, single
// readings and the recording engines (the caller's timer up to 50 frames/s,
// a thread above). Every wait for the board is bounded.
#pragma once

#include "BoardState.h"
#include "NorvikLibrary.h"
#include "cEngineThread.h"
#include "cFrameTimer.h"

struct HarrierState : BoardState {
    const NorvikLibrary* Lib = nullptr;
    cEngineThread Engine{Input};
    cFrameTimer Timer{Input};
};

HarrierState& HarrierDevice();

// Counts per volt of the ranges 0..3 (5, 2.5, 1 and 0.5 V).
std::int32_t HarrierUnitScale(std::int32_t range);
// The sample code of the two data registers: (bits 8-11 - 8) x 256 + bits 0-7.
std::int16_t HarrierCode(std::uint8_t high, std::uint8_t low);

void LoadDeviceSettings(HarrierState& s, std::int32_t* range);
bool ProbeBase(HarrierState& s, std::int16_t base);
// The probe on the table given (null: the library is missing).
std::int16_t OpenDevice(HarrierState& s, const NorvikLibrary* lib);
std::int16_t ReadChannel(HarrierState& s, std::int16_t Index);
bool StartAcquisition(HarrierState& s);
void StopAcquisition(HarrierState& s);
