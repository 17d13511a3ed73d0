// The device module of the Osprey driver: the board's registers reached
// through the port space, the probe that makes the board convert a random
// channel and echo it, single readings and the recording thread. Every wait
// for the board is bounded.
#pragma once

#include "BoardState.h"
#include "cEngineThread.h"

struct OspreyState : BoardState {
    cEngineThread Engine{Input};
};

OspreyState& OspreyDevice();

// Counts per volt of the ranges 0..4 (10, 5, 2.5, 1 and 0.5 V full scale).
std::int32_t OspreyUnitScale(std::int32_t range);
// The code of the two data bytes: 12 data bits less 2047 (bipolar, Mode 0) or 1023 (unipolar).
std::int16_t OspreyCode(std::uint8_t high, std::uint8_t low, std::int32_t mode);

void LoadDeviceSettings(OspreyState& s, std::int32_t* range);
bool ProbeBase(OspreyState& s, std::uint16_t base);
std::int16_t OpenDevice(OspreyState& s);
std::int16_t ReadChannel(OspreyState& s, std::int16_t Index);
bool StartAcquisition(OspreyState& s);
