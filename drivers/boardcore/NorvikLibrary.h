// The board vendor's library as the drivers call it: one table of its
// functions, bound by name on first use (the loaded module, else loaded
// from the library search path beside the programs). Device code is given
// the table; it never binds it itself.
#pragma once

#include <QString>

#include <cstdint>

struct NorvikLibrary {
    void (*SELECT_SLOT)(std::int32_t slot);
    std::int32_t (*GET_BOARD_TYPE)();
    void (*SET_BOARD_TYPE)(std::int32_t type);
    void (*SETBASEADDRESS)(std::int32_t base);
    std::int32_t (*LOADBIOS)(const char* path, std::int32_t);
    std::int32_t (*PLATA_TEST)();
    void (*STOP_INTR)();
    void (*DMA_OFF)();
    void (*ALLOCATEBUFFER)(std::int32_t size, void** address, std::int32_t* handle);
    void (*FREEBUFFER)(void* address);
    void (*SETCHANNEL)(std::int16_t code);
    std::int16_t (*SAMPLE)();
    void (*SET_ADSP_SPEED)(std::int32_t);
    void (*SET_TIMER_SCALE)(std::int32_t scale);
    void (*SET_INTER_DELAY)(std::int32_t delay);
    void (*SYNCHRO_MODE)(std::int32_t mode, std::int32_t slope, std::int16_t code, std::int16_t level);
    void (*DMAONE)(std::int32_t handle, std::int32_t blockFrames, std::int16_t code, std::int32_t divisor,
                   std::int32_t cyclic);
    void (*DMAALL)(std::int32_t handle, std::int32_t blockFrames, const std::int16_t* codes, std::int32_t count,
                   std::int32_t divisor, std::int32_t cyclic);
    std::int32_t (*DMA_COUNTER_IN)();
    // Non-zero when the board does not answer.
    std::int32_t (*KADR)(std::int16_t* frame, const std::int16_t* codes, std::int32_t count);
    void (*SET_DA_NUMBER)(std::int32_t, std::int32_t);
    void (*OUTDA)(std::int16_t code);
    void (*STREAM_OUTDA)(std::int16_t code);
    std::uint8_t (*INPBYTE)();
    void (*OUTBYTE)(std::uint8_t value);
    std::uint8_t (*DSP_INPBYTE)();
    void (*DSP_OUTBYTE)(std::uint8_t value);
    std::uint8_t (*IN_BYTE)(std::int32_t port);
    void (*OUT_BYTE)(std::int32_t port, std::uint8_t value);
    std::uint16_t (*IN_WORD)(std::int32_t port);
    void (*OUT_WORD)(std::int32_t port, std::uint16_t value);
};

// The file name the library is bound by.
inline constexpr const char* NorvikLibraryName = "libnorvik_32.so";

// The bound table; null when the library or one of its functions is missing.
const NorvikLibrary* BindNorvikLibrary();

// Where a board driver takes the table at each probe: a plug-in binds it by
// name (BindNorvikLibrary), a test hands in its own. Null when there is none.
using NorvikLibrarySource = const NorvikLibrary* (*)();

// Selects the slot that holds a board of the type, else declares the first
// empty slot, else slot 0, for it; returns the slot. The slot stays selected.
std::int16_t SelectSlotByBoardType(const NorvikLibrary& lib, std::int32_t type);

// The board maker's help file ("Norvik*.chm") in the folder of the driver
// library; empty when there is none.
QString NorvikHelpFile();
// The folder of the driver library this code is linked into.
QString DriverFolder();
