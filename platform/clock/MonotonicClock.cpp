/*
 * Gives time in microseconds from CLOCK_MONOTONIC, or, while the manual flag is set, from
 * manualNow, which only AdvanceManualClock moves.
 */
#include "MonotonicClock.h"

#include <atomic>
#include <ctime>

namespace {
std::atomic<bool> manual{false};
std::atomic<std::int64_t> manualNow{0};

std::int64_t SystemMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds combine into whole microseconds; the sub-microsecond part is
    // dropped.
    return std::int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
}  // namespace

std::int64_t MonotonicMicroseconds() {
    return manual.load(std::memory_order_acquire) ? manualNow.load(std::memory_order_acquire) : SystemMicroseconds();
}

std::int64_t MonotonicMilliseconds() { return MonotonicMicroseconds() / 1000; }

void SetManualClock(bool on) {
    // The manual clock starts where the system clock stands, so readings never go back.
    if (on && !manual.load()) manualNow.store(SystemMicroseconds(), std::memory_order_release);
    // The flag is stored after manualNow with release order, so a reader that sees it set also
    // sees the starting value.
    manual.store(on, std::memory_order_release);
}

// Advances made while the manual clock is off are lost: switching it on again restarts manualNow
// from the system clock.
void AdvanceManualClock(std::int64_t microseconds) { manualNow.fetch_add(microseconds, std::memory_order_acq_rel); }

bool ManualClock() { return manual.load(std::memory_order_acquire); }
