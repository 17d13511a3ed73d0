// The port drivers' millisecond clock (on the monotonic clock, so tests can
// drive it) and their port access. Kept apart from the system drivers'
// mUtils by folder and namespace. Threads are started by cEngineThread.
#pragma once

#include "MonotonicClock.h"

#include <cstdint>

namespace ports {

// Fixed-point milliseconds: counts of ten-thousandths (1.5 ms is 15000).
using FixedMs = std::int64_t;
inline constexpr FixedMs FixedOne = 10000;

// Sets ClockAvailable and ClockFactor from the clock's resolution.
void InitMillisecondClock();
bool ClockAvailable();
// Milliseconds since an arbitrary origin; 0 when there is no clock.
FixedMs MillisecondClock();
// The length of one clock tick in milliseconds; 0 without a clock.
float ClockTickMilliseconds();
// Lets a board settle for ms on the clock the boards live on: a sleep, or,
// while the tests keep a manual clock, that clock moved on by ms (the
// simulated boards see the time pass, and the tests can count the waits).
void SettleMilliseconds(std::int64_t ms);

// Byte access to an I/O port; false when the platform refuses it.
bool PortIn(std::uint16_t port, std::uint8_t& value);
bool PortOut(std::uint16_t port, std::uint8_t value);

// What one read of a board's status register said.
enum class ConversionStatus { Done, Busy, Refused };

// Reads the status until a conversion is done; false when a read is refused
// or the board stays busy past limitMs (or a bounded count of reads). Only a
// read begun after the limit, and not the first (which may come at once
// after the start), judges the board silent: the calling thread may have
// been held up past the limit before its read.
template <class ReadStatus>
bool WaitForConversion(std::int64_t limitMs, ReadStatus read) {
    constexpr int MaxStatusReads = 100000;
    const std::int64_t t0 = MonotonicMilliseconds();
    for (int reads = 0; reads < MaxStatusReads; ++reads) {
        const bool late = MonotonicMilliseconds() - t0 > limitMs;
        const ConversionStatus status = read();
        if (status != ConversionStatus::Busy) return status == ConversionStatus::Done;
        if (late && reads > 0) return false;
    }
    return false;
}

}  // namespace ports
