// A board driver's acquisition thread: started with Busy set, ended by
// clearing Busy, and always joined before a new start or the driver's
// buffers go away. Its waits are cut short by a stop.
#pragma once

#include "mTypes3.h"

#include <QString>

#include <functional>
#include <thread>

class cEngineThread {
public:
    explicit cEngineThread(InputState& input) : input_(input) {}
    ~cEngineThread() { Stop(); }
    cEngineThread(const cEngineThread&) = delete;
    cEngineThread& operator=(const cEngineThread&) = delete;

    // Sets Busy and runs loop on a new thread; false (Busy cleared, the
    // system's reason in *error) when no thread can be had. Busy is cleared
    // when loop returns.
    bool Start(std::function<void()> loop, QString* error);
    // Clears Busy, wakes the thread and waits for it to end.
    void Stop();
    // Waits about the given real time; false once Busy is cleared.
    bool Pause(int microseconds);

private:
    InputState& input_;
    std::thread thread_;
};
