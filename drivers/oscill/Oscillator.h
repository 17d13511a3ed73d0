// The Oscillator driver class: a converter without hardware whose eight
// channels carry synthetic periodic signals (sine, pulse, ramp, triangle,
// arctangent, exponent, shape, noise).
#pragma once

#include "ADCDriver.h"

class Oscillator final : public ADCDriver {
public:
    Oscillator();

protected:
    void InitChannelTable() override;
    void LoadDeviceSettings() override;
    void SaveDeviceSettings() override;
    float GetUnitScale(std::int16_t Index) override;
    std::int16_t ReadChannel(std::int16_t Index) override;
    std::vector<std::int16_t> ReadFrame() override;
    void AcquireFrame(std::int64_t c, const std::int16_t* list, std::int32_t count, std::int16_t* frame) override;
    QString TimerFailureText() const override { return QStringLiteral("Unable set timer!"); }
    bool ShowSettingsDialog() override;
};
