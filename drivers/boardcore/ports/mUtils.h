// The port drivers' millisecond clock (on the monotonic clock, so tests can
// drive it) and their port access. Kept apart from the system drivers'
// mUtils by folder and namespace. Threads are started by cEngineThread.
#pragma once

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

// Byte access to an I/O port; false when the platform refuses it.
bool PortIn(std::uint16_t port, std::uint8_t& value);
bool PortOut(std::uint16_t port, std::uint8_t value);

}  // namespace ports
