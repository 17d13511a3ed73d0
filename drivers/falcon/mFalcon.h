// The device module of the Falcon driver: the board's registers reached one
// port access at a time through the vendor library, single readings, DAC
// and digital port, and the recording engines (the caller's timer up to 50
// frames/s, a thread above).
#pragma once

#include "BoardState.h"
#include "NorvikLibrary.h"
#include "cEngineThread.h"
#include "cFrameTimer.h"

#include <cstdint>
#include <vector>

struct FalconState : BoardState {
    std::int16_t Slot = -1;
    std::int16_t DacValue = 0;
    std::uint8_t DigitalIn = 0;
    std::uint8_t DigitalOut = 0;
    std::vector<std::uint8_t> ControlBytes;
    QString HelpFile;
    const NorvikLibrary* Lib = nullptr;
    std::int64_t LastCheckMs = 0;
    cEngineThread Engine{Input};
    cFrameTimer Timer{Input};
};

FalconState& FalconDevice();

inline constexpr std::int32_t FalconBoardType = 4;
// How often a recording asks the board whether it still answers.
inline constexpr std::int64_t FalconCheckMs = 1000;

// Gain bits of a range index: 0 (5 V) 0xC0, 1 (2.5 V) 0x80, 2 (1 V) 0x40.
std::uint8_t GainCode(std::int16_t range);
std::uint8_t ControlByte(std::int16_t channel, std::int16_t range, std::int32_t mode);

void LoadDeviceSettings(FalconState& s);
// The probe on the table given (null: the library is missing).
std::int16_t OpenDevice(FalconState& s, const NorvikLibrary* lib);
std::int16_t ReadChannel(FalconState& s, std::int16_t Index);
bool StartAcquisition(FalconState& s);
void StopAcquisition(FalconState& s);
void WriteDac(FalconState& s, std::int16_t code);
std::uint8_t ReadDigitalInput(FalconState& s);
void WriteDigitalOutput(FalconState& s, std::uint8_t value);
