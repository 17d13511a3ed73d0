// What the machine is: the system's name and family code, found once at
// start-up, and the plain-text report of system, processor, memory and disks.
#pragma once

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// Name of the running system: the distribution and the kernel.
extern QString OSName;
// Family code tested by the drawing code: 0..3 the old consumer family, 4 and
// above the NT family. Linux answers as the newest NT family member, 9.
extern std::int16_t OSCode;

inline constexpr std::int16_t OSCodeLatest = 9;

void GetOSVersion();
QString SystemReport();
QString ComputerNameText();
QString UserNameText();
QString ProcessorInfo();
QString MemoryInfo();
QString DiskInfo();

// The texts of the three hardware parts from the numbers read.
QString ProcessorInfo(std::int32_t processorType, std::int64_t pageSize);
QString MemoryInfo(std::uint64_t totalPhysical, std::uint64_t availablePhysical, std::uint64_t totalSwap,
                   std::uint64_t availableSwap);
// One (mount point, free bytes) pair per local fixed disk.
QString DiskInfo(const std::vector<std::pair<QString, std::uint64_t>>& disks);
