// A simulated instrument on an in-process port whose time is the wall
// clock, kept on the host's own thread: each time the host writes to the
// line or looks at it, the instrument first catches up with the time that
// has passed. What it has sent by now is there when the driver reads,
// however late the machine lets any thread run, as with real hardware,
// which sends whether or not the host gets the processor. Device() opens
// like a device path; nothing is sent while no program holds the port.
// Close() is the instrument being unplugged; its name stays taken until
// this object goes.
#pragma once

#include "InstrumentSimulator.h"
#include "SimulatedLine.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class QUILL_PLATFORM_API LiveInstrument : public SerialPeer {
public:
    using Clock = std::chrono::steady_clock;
    // now gives the time (the steady clock's unless a test keeps its own).
    explicit LiveInstrument(std::unique_ptr<InstrumentSimulator> simulator,
                            std::function<Clock::time_point()> now = &Clock::now);
    ~LiveInstrument() override;
    LiveInstrument(const LiveInstrument&) = delete;
    LiveInstrument& operator=(const LiveInstrument&) = delete;

    // The name the serial control opens ("sim:...").
    QString Device() const { return device_; }
    void Close();
    // Bytes the host has sent so far.
    QByteArray HostBytes() const;

    void OnHostBytes(const QByteArray& bytes) override;
    void OnModemLines(bool, bool) override {}
    ModemStatus InputLines() override { return {}; }
    int OnHostLooks() override;
    void OnHostOpen(bool open) override;

private:
    // The simulator's time up to now; what it made meanwhile goes to the host.
    void CatchUp();

    std::unique_ptr<InstrumentSimulator> simulator_;
    std::function<Clock::time_point()> now_;
    std::shared_ptr<SimulatedPort> port_;
    QString device_;
    std::mutex lock_;
    Clock::time_point last_;
};
