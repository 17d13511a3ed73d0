/*
 * Turns the start and stop times into frame counts and arms the shared Trigger state and both
 * counters before a recording begins.
 */
#include "Trigger.h"

#include "Formats.h"

#include <cmath>
#include <limits>

TriggerSettings Trigger;
std::int64_t StartCounter = 0;
std::int32_t BlockCounter = 0;

std::int32_t SecondsOfDay(Date time) {
    // NaN or infinite dates give 0.
    if (!std::isfinite(time)) return 0;
    // A date before the epoch keeps its time of day as a positive fraction.
    const double fraction = std::fabs(time - std::trunc(time));
    const auto seconds = static_cast<std::int32_t>(RoundHalfEven(fraction * 86400.0));
    // Rounding can reach a full day: a fraction just below 1 gives 86400, which the remainder
    // turns into 0.
    return seconds % 86400;
}

std::int64_t DelayFrames(Date time, double rate) {
    // At 1000 frames per second, a time of day of 00:00:10 gives 10 x 1000 + 1 = 10001 frames.
    const double frames = RoundHalfEven(SecondsOfDay(time) * rate + 1.0);
    // The negated test also sends a NaN result, from a NaN rate, to the maximum, which ArmTrigger
    // then rejects.
    if (!(frames < 9.0e18)) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(frames);
}

bool ArmTrigger(float rate, QString* error) {
    constexpr std::int64_t kMaxFrames = std::numeric_limits<std::int32_t>::max();
    // Both delays are computed and checked before any shared state changes. A failure therefore
    // leaves Trigger and the counters as they were.
    std::int64_t startDelay = 0;
    std::int64_t stopCount = 0;
    if (Trigger.StartSource == 1) {
        startDelay = DelayFrames(Trigger.StartTime, rate);
        if (startDelay > kMaxFrames) {
            if (error) *error = QStringLiteral("Start delay is beyond the sample range!");
            return false;
        }
    }
    if (Trigger.StopSource == 1) {
        stopCount = DelayFrames(Trigger.StopTime, rate);
        if (stopCount > kMaxFrames) {
            if (error) *error = QStringLiteral("Stop time is beyond the sample range!");
            return false;
        }
    }

    StartCounter = 0;
    BlockCounter = 0;
    switch (Trigger.StartSource) {
        case 1:
            Trigger.StartDelay = static_cast<std::int32_t>(startDelay);
            Trigger.Waiting = true;
            break;
        case 2:
            Trigger.Previous = Trigger.Level;
            Trigger.Waiting = true;
            break;
        default:
            // A flag left from an earlier armed start would hold back every frame.
            Trigger.Waiting = false;
            break;
    }
    if (Trigger.StopSource == 1) Trigger.StopCount = static_cast<std::int32_t>(stopCount);
    return true;
}
