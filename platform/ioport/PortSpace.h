// Byte and word access to I/O ports for the port-board drivers. The ports
// are those of the simulated port boards unless real port access is
// configured explicitly ([Ports] Real=true in the boards' settings file, or
// QUILLMETER_REAL_PORTS=1); real access exists on x86 only and needs root or
// CAP_SYS_RAWIO. A port no board answers reads as all ones.
#pragma once

#include "PlatformApi.h"
#include "SimulationSettings.h"

#include <QString>

#include <cstdint>
#include <vector>

// False when the access is refused; the reason is in PortAccessError().
QUILL_PLATFORM_API bool PortRead8(std::uint16_t port, std::uint8_t* value);
QUILL_PLATFORM_API bool PortWrite8(std::uint16_t port, std::uint8_t value);
QUILL_PLATFORM_API bool PortRead16(std::uint16_t port, std::uint16_t* value);
QUILL_PLATFORM_API bool PortWrite16(std::uint16_t port, std::uint16_t value);
QUILL_PLATFORM_API QString PortAccessError();

namespace ioport {

// Replaces the simulated port boards by the Falcon, Osprey and Harrier
// boards of the settings (Type, Base, Signal, Input<k>, DigitalIn, Dead;
// Osprey also Unipolar=true and Inputs=8) and takes [Ports] Real.
QUILL_PLATFORM_API void ConfigurePortBoards(const BoardSettings& settings);

// One byte access to a port board: its port as an offset from the base.
struct PortAccess {
    bool write = false;
    std::uint8_t offset = 0;
    std::uint8_t value = 0;  // the byte written or read
    bool operator==(const PortAccess&) const = default;
};
// What the drivers did to port board `board` (in the order of the file's port boards).
struct PortBoardView {
    std::int16_t dac = 0;
    std::uint8_t digitalOut = 0;
    std::vector<std::uint8_t> controls;  // bytes written to the control or channel register, oldest first
    std::vector<PortAccess> accesses;    // the first byte accesses since the board was set up, oldest first
    std::int64_t conversions = 0;
};
QUILL_PLATFORM_API PortBoardView InspectPortBoard(int board);
QUILL_PLATFORM_API void SetPortBoardDead(int board, bool dead);
// True when a live port board of that type (4 Falcon, 101 Osprey, 102 Harrier) sits at base.
QUILL_PLATFORM_API bool PortBoardAnswers(int base, int type);

}  // namespace ioport
