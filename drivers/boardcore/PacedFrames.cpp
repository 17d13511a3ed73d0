/*
 * Reads paced frames straight into the shared ring's next slot and publishes each one. The
 * schedule is counted from t0, so a late frame does not shift the ones after it.
 */
#include "PacedFrames.h"

#include "MonotonicClock.h"

#include <thread>

void RunPacedFrames(cEngineThread& engine, InputState& input, double periodMs, const ReadFrameProc& read,
                    bool restartAfterFull) {
    const auto busy = [&input] { return input.Busy.load(std::memory_order_acquire); };
    std::int64_t t0 = MonotonicMicroseconds();
    std::int64_t frames = 0;
    while (busy()) {
        // Microseconds until frame number frames is due. For example, with a 2 ms period and 3
        // frames read, it is due 6000 µs after t0.
        const double leftUs = double(t0) + double(frames) * periodMs * 1000.0 - double(MonotonicMicroseconds());
        if (leftUs > 1000.0) {
            engine.Pause(int(std::min(leftUs - 1000.0, 10000.0)));
            continue;
        }
        if (leftUs > 0) {
            std::this_thread::yield();
            continue;
        }
        // Nothing is read while the ring is full.
        if (!RingHasRoom(input)) {
            while (busy() && !RingHasRoom(input)) engine.Pause(1000);
            if (restartAfterFull) {
                while (busy() && CountWaitingFrames(input) > 0) engine.Pause(1000);
                t0 = MonotonicMicroseconds();
                frames = 0;
            }
            continue;
        }
        // A failing read ends the loop with Busy still set; the engine thread clears it once the
        // loop returns.
        if (!read(FrameSlot(input))) return;
        PublishFrame(input);
        ++frames;
    }
}
