// The serial drivers' framework: the per-process serial state, the control
// set-up, the free-port search, the recording's 10 ms tick, bounded waits
// that sleep on the line instead of spinning, the input drain and the serial
// settings in the registry.
#pragma once

#include "SerialControl.h"
#include "cFrameBuffer.h"

#include <QString>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class cRegistry;

struct SerialState {
    std::unique_ptr<SerialControl> Control;
    std::int16_t Port = 0;  // chosen by the probe
    QString Settings = QStringLiteral("9600,n,8,1");
    std::int16_t Handshaking = 0;
    std::int32_t Test = 0;
    std::array<bool, 4> FreePorts{};
    cFrameBuffer Frames;
    // The millisecond tick count the device reads (tests put in their own).
    std::function<std::int64_t()> TickCount = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    // The recording's tick: one timer for the life of the device (a timer
    // left to the event loop to delete could outlive the plug-in's code).
    std::unique_ptr<QTimer> Timer;
};

// A serial driver as its recording tick sees it.
class cSerialRecorder {
public:
    virtual bool Recording() const = 0;
    // One reader step: takes what waits at the port; the reason the
    // recording must end, empty while it goes on.
    virtual QString Step() = 0;
    // The buffer still takes frames.
    virtual bool HasRoom() const = 0;
    // Ends the recording: LastError := reason unless it is empty, Busy
    // cleared, the device stopped (the tick with it).
    virtual void EndRecording(const QString& reason) = 0;

protected:
    ~cSerialRecorder() = default;
};

// The most one reader step takes off the line: a fast stream that is not
// the instrument's cannot hold the caller's thread.
inline constexpr int kStepBytes = 1024;

// Tells a stream that is not the instrument's protocol: unparsed input that
// keeps coming for a second while no more of it parsed than did not.
class cStreamCheck {
public:
    void Begin() { open_ = failed_ = false; }
    void Parsed() {
        if (open_ && ++parsed_ > unparsed_) open_ = false;
    }
    void Unparsed(std::int64_t nowMs) {
        if (!open_) {
            open_ = true;
            sinceMs_ = nowMs;
            parsed_ = unparsed_ = 0;
        }
        ++unparsed_;
        if (nowMs - sinceMs_ >= 1000) failed_ = true;
    }
    bool Failed() const { return failed_; }

private:
    bool open_ = false;
    bool failed_ = false;
    std::int64_t sinceMs_ = 0;
    std::int64_t parsed_ = 0;
    std::int64_t unparsed_ = 0;
};

bool CreateSerialControl(SerialState& s);
// The control for a probe: made on first use, else its port closed. False
// when it cannot be made.
bool PrepareSerialControl(SerialState& s);
// The device closes: the tick ends for good, the port closes, the control goes.
void CloseSerialControl(SerialState& s);

// Starts the recording's tick, every 10 ms on the caller's thread: while
// the recorder records and the port is open, a reader step, and the end of
// the recording with the step's reason, or with "COM<n> disconnected!" once
// the peer went and the buffer took what it sent before; otherwise the end
// without a reason. Nothing waits inside a tick. False when the timer does
// not run.
bool StartSerialTick(SerialState& s, cSerialRecorder& recorder);
void StopSerialTick(SerialState& s);
// The recorder's object goes while others of the driver live: the tick
// calls it no more.
void ForgetSerialTick(SerialState& s);
// The legacy I/O base of COM1..COM4 (COM5..COM8 repeat them when
// upTo8 is set); 0 for any other port.
std::int16_t ComPortBase(int port, bool upTo8 = false);
// FreePorts(i) := COM(i+1) can be opened; the control's port number is
// restored and the port left closed. True when any port is free.
bool FindFreeComPort(SerialState& s);
bool OpenComPort(SerialControl& control, int port);
// True as soon as count bytes wait; false after ms. Sleeps on the line meanwhile.
bool WaitForInput(SerialControl& control, int count, int ms);
// True as soon as at most count bytes wait to be sent; false after ms.
bool WaitForOutputDrained(SerialControl& control, int count, int ms);
// Reads and drops every waiting byte (input length kept).
void DrainInput(SerialControl& control);
// The serial settings under key (HKEY_CURRENT_USER).
void LoadSerialSettings(SerialState& s, cRegistry& registry, const QString& key);
void SaveSerialSettings(const SerialState& s, cRegistry& registry, const QString& key);
