// WrenEVM: the 16-bit converter module on a serial port's control lines,
// one channel read once per frame by a worker thread over the I2C master.
// Bus transactions never interleave: while recording only the thread uses
// the bus, and a range change is handed to it.
#pragma once

#include "ADCDriver.h"
#include "mWren.h"

#include <atomic>
#include <cstdint>

struct WrenState : DriverState {
    cI2cBus Bus;
    WrenDevice Device;
    std::atomic<bool> ReconfigurePending{false};
    // The recording's thread alone: the last frame the module answered, and
    // the frames without an answer that end the recording.
    std::int64_t LastAnswerFrame = -1;
    std::int64_t SilenceFrames = 1;
};

WrenState& WrenModule();

class WrenEVM final : public ADCDriver {
public:
    WrenEVM();

protected:
    void InitChannelTable() override;
    void CloseDevice() override;
    bool TestDevice() override;
    float GetUnitScale(std::int16_t) override { return WrenUnitScale(wren_.Device); }
    std::int16_t GetChannelRange(std::int16_t) override { return device_.ChannelRanges[0]; }
    void SetChannelRange(std::int16_t Index, std::int16_t RangeIndex) override;
    void SetRate(float sRate) override;
    bool BeginRecord() override;
    bool StartAcquisition() override;
    cAcquisitionEngine::Form EngineForm() const override { return cAcquisitionEngine::Form::Thread; }
    QString ThreadFailureText(const QString&) const override { return QStringLiteral("Unable create thread!"); }
    void AcquireFrame(std::int64_t c, const std::int16_t* list, std::int32_t count, std::int16_t* frame) override;
    std::int16_t ReadChannel(std::int16_t Index) override;
    std::vector<std::int16_t> ReadFrame() override { return {}; }
    bool ShowSettingsDialog() override;

private:
    // The probe: power-cycles each port until a converter answers; base port or 0.
    std::int16_t FindModule();
    // Stops a recording, powers the module off and closes the port.
    void CloseBus();
    bool Busy() const { return input_.Busy.load(std::memory_order_acquire); }

    WrenState& wren_;
};
