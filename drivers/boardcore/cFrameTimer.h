// The frame-by-frame engine of the slow rates, on the thread that started
// the recording: frame n is taken n x period after the first, which is
// taken when the start delay has passed; a frame waits while the ring is
// full. Steps run from that thread's event loop (no nested loop) and pace
// on the monotonic clock, so a manual clock drives them in tests.
#pragma once

#include "mTypes3.h"

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

class cFrameTimer {
public:
    // Writes frame n into slot (one sample per record-list entry); false
    // ends the recording (the step has set LastError).
    using Step = std::function<bool(std::int64_t n, std::int16_t* slot)>;

    explicit cFrameTimer(InputState& input);
    ~cFrameTimer();
    cFrameTimer(const cFrameTimer&) = delete;
    cFrameTimer& operator=(const cFrameTimer&) = delete;

    // Sets Busy; false (Busy cleared) without an event loop on this thread.
    bool Start(int startDelayMs, double periodMs, Step step);
    void Stop();
    bool Pending() const;

private:
    void Run();

    InputState& input_;
    Step step_;
    double periodMs_ = 0;
    std::int64_t t0_ = 0;  // microseconds; -1 until the first frame
    std::int64_t n_ = 0;
    std::unique_ptr<QTimer> timer_;
};
