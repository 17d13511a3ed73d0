#include "LiveInstrument.h"

#include <atomic>

namespace {

// Finer than any instrument's period, as the pseudo-terminal's simulator thread.
constexpr int kLookAgainMs = 5;

}  // namespace

LiveInstrument::LiveInstrument(std::unique_ptr<InstrumentSimulator> simulator, std::function<Clock::time_point()> now)
    : simulator_(std::move(simulator)),
      now_(std::move(now)),
      port_(std::make_shared<SimulatedPort>(false)),
      last_(now_()) {
    static std::atomic<int> instruments{0};
    device_ = QStringLiteral("sim:live-instrument-%1").arg(++instruments);
    port_->SetPeer(this);
    RegisterSimulatedPort(device_, port_);
}

LiveInstrument::~LiveInstrument() {
    RegisterSimulatedPort(device_, nullptr);
    port_->SetPeer(nullptr);
}

void LiveInstrument::Close() { port_->PeerClose(); }

QByteArray LiveInstrument::HostBytes() const { return port_->HostWritten(); }

void LiveInstrument::CatchUp() {
    const auto now = now_();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_).count();
    if (ms <= 0) return;
    last_ += std::chrono::milliseconds(ms);
    port_->PeerSend(simulator_->Advance(ms));
}

void LiveInstrument::OnHostBytes(const QByteArray& bytes) {
    std::lock_guard guard(lock_);
    // What the instrument sent before the bytes came goes first.
    CatchUp();
    port_->PeerSend(simulator_->HostBytes(bytes));
}

int LiveInstrument::OnHostLooks() {
    std::lock_guard guard(lock_);
    CatchUp();
    return kLookAgainMs;
}

void LiveInstrument::OnHostOpen(bool open) {
    std::lock_guard guard(lock_);
    // The instrument idles while no program holds the port.
    if (open) last_ = now_();
}
