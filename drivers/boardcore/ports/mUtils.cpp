#include "ports/mUtils.h"

#include "MonotonicClock.h"
#include "PortSpace.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace ports {

namespace {
// Ten thousand times the milliseconds per tick of the clock (microseconds).
std::atomic<FixedMs> clockFactor{0};
constexpr double TicksPerSecond = 1e6;
}  // namespace

void InitMillisecondClock() {
    // Milliseconds per tick, as ten-thousandths (four decimals).
    clockFactor.store(FixedMs(std::llround(1000.0 / TicksPerSecond * 1e4)), std::memory_order_release);
}

bool ClockAvailable() { return clockFactor.load(std::memory_order_acquire) != 0; }

FixedMs MillisecondClock() {
    const FixedMs factor = clockFactor.load(std::memory_order_acquire);
    if (!factor) return 0;
    // ticks x (factor / 10^4) ms, in ten-thousandths.
    return MonotonicMicroseconds() * factor;
}

float ClockTickMilliseconds() { return float(clockFactor.load(std::memory_order_acquire)) / 1e4f; }

void SettleMilliseconds(std::int64_t ms) {
    if (ManualClock()) AdvanceManualClock(ms * 1000);
    else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool PortIn(std::uint16_t port, std::uint8_t& value) { return PortRead8(port, &value); }

bool PortOut(std::uint16_t port, std::uint8_t value) { return PortWrite8(port, value); }

}  // namespace ports
