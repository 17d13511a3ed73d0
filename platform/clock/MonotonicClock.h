// The process's monotonic clock, read by the board drivers' engines and the
// simulated boards alike. Tests switch it to a manual clock that moves only
// when told, so paced recordings run without sleeping.
#pragma once

#include "PlatformApi.h"

#include <cstdint>

// Microseconds since an arbitrary fixed point (CLOCK_MONOTONIC unless manual).
QUILL_PLATFORM_API std::int64_t MonotonicMicroseconds();
// Milliseconds, the tick count the drivers pace on.
QUILL_PLATFORM_API std::int64_t MonotonicMilliseconds();
// With on, the clock stands still until AdvanceManualClock moves it; with
// off, it reads the system clock again.
QUILL_PLATFORM_API void SetManualClock(bool on);
QUILL_PLATFORM_API void AdvanceManualClock(std::int64_t microseconds);
QUILL_PLATFORM_API bool ManualClock();
