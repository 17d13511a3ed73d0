// The chemiluminometer: one command byte starts (bit 7) and stops it and
// sets the stirrer (bits 0-1) and thermostat (bit 2); while it runs it sends
// ten 4-byte frames a second, each byte tagged with its position (bits 4-5)
// and carrying four bits of 65536 - count; bit 7 of every byte is the
// status: the stirrer turning.
#pragma once

#include "InstrumentSimulator.h"

#include <algorithm>
#include <functional>

class QUILL_PLATFORM_API ChemiluminometerSimulator : public InstrumentSimulator {
public:
    using CountSource = std::function<std::int32_t(std::int64_t n)>;

    ChemiluminometerSimulator();
    QByteArray HostBytes(const QByteArray& bytes) override;
    QByteArray Advance(std::int64_t ms) override;

    void SetCountSource(CountSource source) { source_ = std::move(source); }
    // A frame every periodMs instead of every 100 ms (a quick run of the
    // instrument: many frames in little time).
    void SetFramePeriodMs(std::int64_t periodMs) { periodMs_ = std::max<std::int64_t>(periodMs, 1); }
    bool Running() const { return running_; }
    std::uint8_t LastCommand() const { return command_; }

    static QByteArray Frame(std::int32_t count, bool status);

private:
    CountSource source_;
    std::int64_t periodMs_ = 100;
    std::int64_t phaseMs_ = 0;
    std::int64_t n_ = 0;
    std::uint8_t command_ = 0;
    bool running_ = false;
};
