// Plover: the chemiluminometer on a serial port, two channels (luminescence
// in kPh/s and the stirrer status), recorded by a periodic 10 ms timer on
// the caller's thread that takes the instrument's frames as they come.
#pragma once

#include "ADCDriver.h"
#include "mPlover.h"
#include "mSerial.h"

#include <QTimer>

#include <atomic>
#include <memory>

struct PloverState : DriverState {
    SerialState Serial;
    PloverSettings Device;
    bool BlenderRunning = false;
    bool StatusBit = false;
    cCountReader Reader;
    std::unique_ptr<QTimer> Timer;
    // Live objects of the driver: the device stays open while any holds it.
    std::atomic<int> Objects{0};
};

PloverState& PloverModule();

class Plover final : public ADCDriver {
public:
    Plover();
    ~Plover() override;

protected:
    void InitChannelTable() override;
    void LoadDeviceSettings() override;
    void SaveDeviceSettings() override;
    void CloseDevice() override;
    bool TestDevice() override;
    std::int16_t GetChannelRange(std::int16_t Index) override;
    void SetChannelRange(std::int16_t, std::int16_t) override {}
    bool BeginRecord() override;
    void EndRecord() override;
    void SetRate(float sRate) override;
    bool StartAcquisition() override;
    void StopAcquisition() override;
    std::int16_t ReadChannel(std::int16_t Index) override;
    std::vector<std::int16_t> ReadFrame() override { return {}; }
    bool ShowSettingsDialog() override;

private:
    std::int16_t OpenPort();
    bool CheckDeviceFrames();
    void SendControlByte(bool run);
    void Tick();
    bool Busy() const { return input_.Busy.load(std::memory_order_acquire); }

    PloverState& plover_;
};
