#include "mRandom.h"

#include <chrono>

std::atomic<std::int32_t> RandomSeed{0};

namespace {

constexpr std::int32_t kModulus = 2147483647;
constexpr std::int32_t kMultiplier = 48271;
constexpr std::int32_t kQuotient = kModulus / kMultiplier;   // 44488
constexpr std::int32_t kRemainder = kModulus % kMultiplier;  // 3399

std::int32_t Step(std::int32_t seed) {
    const std::int32_t hi = seed / kQuotient;
    const std::int32_t lo = seed % kQuotient;
    const std::int32_t t = kMultiplier * lo - kRemainder * hi;
    return t > 0 ? t : t + kModulus;
}

}  // namespace

void SeedRandom() {
    // The millisecond tick count as a signed 32-bit number, made positive.
    // 0 and -2^31 (which has no positive counterpart) would make the next
    // number 2^31 - 1, outside the generator's range: those start from 1.
    const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    const auto tick = static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks));
    std::int32_t seed = tick == INT32_MIN ? 0 : (tick < 0 ? -tick : tick);
    if (seed == 0 || seed == kModulus) seed = 1;
    RandomSeed.store(seed, std::memory_order_relaxed);
}

std::int32_t NextRandom() {
    std::int32_t seed = RandomSeed.load(std::memory_order_relaxed);
    if (seed == 0 || seed == kModulus) {
        SeedRandom();
        seed = RandomSeed.load(std::memory_order_relaxed);
    }
    // A reading on the caller's thread may draw while a recording does.
    std::int32_t next = Step(seed);
    while (!RandomSeed.compare_exchange_weak(seed, next, std::memory_order_relaxed)) next = Step(seed);
    return next;
}

float RandomSingle() { return static_cast<float>(NextRandom() * 4.656612873077393e-10); }
