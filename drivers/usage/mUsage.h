// Usage's device module: the per-process state, the readers of processor load
// and memory figures (channels in tenths of a percent) and the frames the
// recording engine takes.
#pragma once

#include "DriverState.h"
#include "MemoryStatus.h"
#include "mSystem.h"

#include <array>
#include <cstdint>
#include <vector>

struct UsageDevice {
    DriverState Driver;
    ProcessorLoadSource Source;
    std::array<std::int16_t, 4> Readings{};
    bool ReadCpu = false;
    bool ReadMemory = false;
};

UsageDevice& UsageState();

void ReadProcessorLoad(UsageDevice& device);
void ReadMemoryStatus(UsageDevice& device);
// The readings of one memory status; total 0 or a figure out of range reads
// as the neutral values (1000 for the load, 0 for a used fraction).
void SetMemoryReadings(UsageDevice& device, const MemoryStatus& status);
std::int16_t ReadChannel(UsageDevice& device, std::int16_t Index);
std::vector<std::int16_t> ReadFrame(UsageDevice& device);
// One frame of a recording from the readers chosen at the start.
void AcquireFrame(UsageDevice& device, const std::int16_t* list, std::int32_t count, std::int16_t* frame);
