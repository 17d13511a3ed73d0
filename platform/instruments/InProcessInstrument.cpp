/*
 * Bridges a simulated port and a simulator. Host bytes and elapsed time both go to the simulator,
 * and whatever it returns is sent back through the port at once.
 */
#include "InProcessInstrument.h"

InProcessInstrument::InProcessInstrument(std::shared_ptr<SimulatedPort> port, InstrumentSimulator& simulator)
    : port_(std::move(port)), simulator_(simulator) {
    port_->SetPeer(this);
}

InProcessInstrument::~InProcessInstrument() { port_->SetPeer(nullptr); }

void InProcessInstrument::Advance(std::int64_t ms) { port_->PeerSend(simulator_.Advance(ms)); }

void InProcessInstrument::OnHostBytes(const QByteArray& bytes) { port_->PeerSend(simulator_.HostBytes(bytes)); }
