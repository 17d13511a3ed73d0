// Memory figures from /proc/meminfo in 64-bit counts (bytes). The virtual
// memory of the figures is the swap space.
#pragma once

#include "PlatformApi.h"

#include <QByteArray>

#include <cstdint>

struct MemoryStatus {
    std::uint32_t MemoryLoad = 0;  // percent of physical memory in use, 0..100
    std::uint64_t TotalPhys = 0;
    std::uint64_t AvailPhys = 0;
    std::uint64_t TotalVirtual = 0;  // swap
    std::uint64_t AvailVirtual = 0;
};

QUILL_PLATFORM_API bool ParseMemInfo(const QByteArray& text, MemoryStatus* status);
QUILL_PLATFORM_API bool GlobalMemoryStatus(MemoryStatus* status);
