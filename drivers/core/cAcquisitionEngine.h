// The paced recording loop of the skeleton drivers: frame c is taken c x
// period ms after the start (late frames are taken back to back, none is
// skipped), written into the ring, and the loop waits while the ring is full.
// Clearing Busy ends it at once. Two forms: a worker thread, or steps of a
// QTimer on the thread that started it (no nested event loop).
#pragma once

#include "mTypes3.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class QTimer;

class cAcquisitionEngine {
public:
    enum class Form { Thread, Timer };
    // Fills frame (one sample per entry of list, in list order) for frame
    // number c, counted from 0 at the start.
    using ReadFrameProc =
        std::function<void(std::int64_t c, const std::int16_t* list, std::int32_t count, std::int16_t* frame)>;

    explicit cAcquisitionEngine(InputState& input);
    ~cAcquisitionEngine();
    cAcquisitionEngine(const cAcquisitionEngine&) = delete;
    cAcquisitionEngine& operator=(const cAcquisitionEngine&) = delete;

    // The ring must be allocated. Sets Busy; false (Busy cleared) when the
    // thread or timer cannot be had, with the reason in *error.
    bool Start(Form form, float rate, ReadFrameProc read, QString* error);
    // Busy := false, wakes the loop and waits for a worker thread to end;
    // no frame is written after it returns.
    void Stop();

private:
    using Clock = std::chrono::steady_clock;
    double Due(std::int64_t c) const { return double(period_) * double(c); }
    double ElapsedMs() const;
    void ThreadLoop();
    void TimerStep();
    void WriteFrame();

    InputState& input_;
    ReadFrameProc read_;
    float period_ = 0;  // ms, computed once per recording
    Clock::time_point t0_;
    std::int64_t c_ = 0;
    std::vector<std::int16_t> list_;
    std::thread thread_;
    std::unique_ptr<QTimer> timer_;
};
