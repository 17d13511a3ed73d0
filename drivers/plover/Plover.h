// Plover: the chemiluminometer on a serial port, two channels (luminescence
// in kPh/s and the stirrer status), recorded by the serial drivers' tick,
// which takes the instrument's frames as they come.
#pragma once

#include "ADCDriver.h"
#include "mPlover.h"
#include "mSerial.h"

struct PloverState : DriverState {
    SerialState Serial;
    PloverSettings Device;
    bool BlenderRunning = false;
    bool StatusBit = false;
    cCountReader Reader;
};

PloverState& PloverModule();

class Plover final : public ADCDriver, private cSerialRecorder {
public:
    Plover();
    ~Plover() override;

    HRESULT put_Rate(float* sRate) override;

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
    // Stops the instrument before its port closes.
    void StopInstrument();
    bool Busy() const { return input_.Busy.load(std::memory_order_acquire); }

    // The recording's tick
    bool Recording() const override { return Busy(); }
    QString Step() override;
    bool HasRoom() const override { return RingHasRoom(input_); }
    void EndRecording(const QString& reason) override;

    PloverState& plover_;
};
