// The Sound driver class: a capture device of the sound system as a
// converter, mono or left and right, 16-bit samples at the device's rates.
#pragma once

#include "ADCDriver.h"

struct SoundDevice;

class Sound final : public ADCDriver {
public:
    Sound();

    // The ring's copy-out waits while the poller moves a slice into it.
    HRESULT get_InputData(SAFEARRAY** value) override;
    HRESULT GetData(std::int16_t* Data, std::int32_t* DataSize, std::int32_t* InputCountData,
                    std::int32_t* value) override;

protected:
    void InitChannelTable() override;
    void CloseDevice() override;
    void LoadDeviceSettings() override;
    void SaveDeviceSettings() override;
    bool TestDevice() override;
    float GetUnitScale(std::int16_t Index) override;
    std::int16_t GetChannelRange(std::int16_t) override { return 0; }
    void SetChannelRange(std::int16_t, std::int16_t) override {}
    void EndRecord() override;
    float GetRate() override;
    bool ShowSettingsDialog() override;
    bool RecomputesSizes() const override { return false; }
    bool StartAcquisition() override;
    void StopAcquisition() override;
    std::int16_t ReadChannel(std::int16_t Index) override;
    std::vector<std::int16_t> ReadFrame() override;

private:
    SoundDevice& sound_;
};
