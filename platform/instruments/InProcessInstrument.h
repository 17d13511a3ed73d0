// A simulated instrument on an in-process simulated port: the host's bytes
// reach the simulator as they are written and its answers come straight
// back; time passes only when the test calls Advance.
#pragma once

#include "InstrumentSimulator.h"
#include "SimulatedLine.h"

#include <memory>

class QUILL_PLATFORM_API InProcessInstrument : public SerialPeer {
public:
    InProcessInstrument(std::shared_ptr<SimulatedPort> port, InstrumentSimulator& simulator);
    ~InProcessInstrument() override;
    void Advance(std::int64_t ms);

    void OnHostBytes(const QByteArray& bytes) override;
    void OnModemLines(bool, bool) override {}
    ModemStatus InputLines() override { return {}; }

private:
    std::shared_ptr<SimulatedPort> port_;
    InstrumentSimulator& simulator_;
};
