// The device module of the DSP-board driver: the board's state beside the
// skeleton's, finding the firmware and the board, single readings, the DAC
// and the digital port, the rate rule and the two recording engines.
#pragma once

#include "BoardState.h"
#include "NorvikLibrary.h"
#include "NorvikModels.h"
#include "cEngineThread.h"
#include "cFrameTimer.h"

#include <QString>

#include <cstdint>
#include <vector>

struct SynchroSettings {
    std::int32_t Mode = 0;  // 0 none, 1 level of a channel, 2 TTL frame, 3 TTL start
    std::int32_t Slope = 0;  // 0 below, 1 above
    std::int16_t ChannelCode = 0;
    std::int16_t Level = 0;
};

struct DmaBuffer {
    std::int32_t Size = 0;
    std::int32_t Handle = 0;
    void* Address = nullptr;
    std::int32_t BlockFrames = 0;
    std::int32_t FrameBytes = 0;
    std::int32_t HalfFrames = 0;
};

struct NorvikState : BoardState {
    std::int16_t Slot = -1;
    std::int16_t DacValue = 0;
    std::uint8_t DigitalIn = 0;
    std::uint8_t DigitalOut = 0;
    SynchroSettings Synchro;
    DmaBuffer Dma;
    std::vector<std::int16_t> ChannelCodes;
    std::int32_t RateDivisor = 0;
    QString HelpFile;
    const NorvikModel* Model = nullptr;
    const NorvikLibrary* Lib = nullptr;
    // Declared last: they end (and join) before the buffer record goes.
    cEngineThread DmaEngine{Input};
    cFrameTimer FrameEngine{Input};
};

// The driver library's state (one per build and process).
NorvikState& Norvik();

// Buffer size asked of the vendor library.
inline constexpr std::int32_t DmaBufferSize = 131072;
// A board whose DMA counter stands still this much longer than a half block
// lasts has stopped answering.
inline constexpr std::int64_t BoardSilenceMs = 1000;

// Device side.
// The probe on the table given (null: the library is missing).
std::int16_t OpenDevice(NorvikState& s, const NorvikLibrary* library);
void CloseDevice(NorvikState& s);
std::int16_t ReadChannel(NorvikState& s, std::int16_t Index);
QString GetBiosPath(NorvikState& s);
bool BiosFilesExist(const QString& path);
void SelectSlotByBoardType(NorvikState& s);
void WriteDac(NorvikState& s, std::int16_t code);
std::uint8_t ReadDigitalInput(NorvikState& s);
void WriteDigitalOutput(NorvikState& s, std::uint8_t value);
void SetHelpFile(NorvikState& s);
void LoadDeviceSettings(NorvikState& s);
std::int32_t UnitScale(std::int16_t RangeIndex);
// Where firmware is written when no BIOS folder holds it: a folder of this
// user's own below the temporary folder; empty when it cannot be had safely.
QString PrivateTempFolder();

// Acquisition side.
void SetRate(NorvikState& s, float sRate);
// Board code of a channel: number in bits 0-3, range in bits 8-9, bit 15 in mode 1.
std::int16_t ChannelCode(std::int16_t channel, std::int16_t range, std::int32_t mode);
bool StartAcquisition(NorvikState& s);
void StopAcquisition(NorvikState& s);
// Frames per DMA block for the list length and rate (a power of two, at least 4).
std::int32_t BlockFramesFor(std::int32_t frameBytes, float rate, std::int32_t bufferSize);
