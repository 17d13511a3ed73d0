// Cumulative processor times from /proc/stat: the total line first, then one
// entry per processor. Loads are computed from the difference of two readings.
#pragma once

#include "PlatformApi.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

struct ProcessorTimes {
    std::uint64_t busy = 0;   // every field except idle and iowait
    std::uint64_t total = 0;  // every field
    bool online = false;      // false for a processor the text does not list (offline)
};

// Entry 0 is the "cpu" line, entry i + 1 the line "cpu<i>", so a processor
// keeps its own number when a lower one is offline (only online processors
// are listed); empty when the text holds no "cpu" line.
QUILL_PLATFORM_API std::vector<ProcessorTimes> ParseProcStat(const QByteArray& text);
QUILL_PLATFORM_API std::vector<ProcessorTimes> ReadProcessorTimes();
// Percent busy between two readings of one line, 0..100; -1 when no time passed.
QUILL_PLATFORM_API double ProcessorLoad(const ProcessorTimes& before, const ProcessorTimes& after);
