/*
 * Runs one engine loop on its own thread, with the shared Busy flag as its run signal. Start
 * raises Busy before the thread exists, and the thread clears it when its loop returns. Stop
 * clears it, wakes any Pause, and joins the thread.
 */
#include "cEngineThread.h"

#include "Formats.h"

#include <cerrno>
#include <chrono>
#include <system_error>

bool cEngineThread::Start(std::function<void()> loop, QString* error) {
    // Any previous thread is stopped and joined first, so at most one runs.
    Stop();
    input_.Busy.store(true, std::memory_order_release);
    try {
        thread_ = std::thread([this, loop = std::move(loop)] {
            loop();
            input_.Busy.store(false, std::memory_order_release);
        });
    } catch (const std::system_error& e) {
        input_.Busy.store(false, std::memory_order_release);
        // An error code of zero is reported as EAGAIN.
        if (error) *error = SystemErrorText(e.code().value() ? e.code().value() : EAGAIN);
        return false;
    }
    return true;
}

void cEngineThread::Stop() {
    input_.Busy.store(false, std::memory_order_release);
    WakeProducer(input_, true);
    // Joining from the engine thread itself would throw, so that join is skipped.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool cEngineThread::Pause(int microseconds) {
    std::unique_lock<std::mutex> lock(input_.SignalLock);
    input_.Signal.wait_for(lock, std::chrono::microseconds(microseconds),
                           [this] { return !input_.Busy.load(std::memory_order_acquire); });
    return input_.Busy.load(std::memory_order_acquire);
}
