// The Falcon driver class: the skeleton's hooks answered by mFalcon, and
// the properties its settings dialog uses (Mode, ChannelName, DACValue),
// each written to the registry the moment it is set.
#pragma once

#include "BoardDriver.h"
#include "mFalcon.h"

// Defined with the plug-in's entry points.
extern const DriverIdentity FalconIdentity;

class Falcon final : public BoardDriver {
public:
    explicit Falcon(NorvikLibrarySource library = BindNorvikLibrary);

    std::int32_t Mode() const { return state_.Mode; }
    void SetMode(std::int32_t mode);
    QString ChannelName(std::int16_t Index) const;
    void SetChannelName(std::int16_t Index, const QString& text);
    std::int16_t DACValue() const { return falcon_.DacValue; }
    void SetDACValue(std::int16_t value) { WriteDac(falcon_, value); }
    FalconState& Device() { return falcon_; }

protected:
    std::int16_t OpenDevice() override {
        EndRecordingForProbe();
        return ::OpenDevice(falcon_, library_());
    }
    void CreateDevice() override;
    void LoadDeviceSettings() override { ::LoadDeviceSettings(falcon_); }
    bool StartAcquisition() override { return ::StartAcquisition(falcon_); }
    void StopAcquisition() override { ::StopAcquisition(falcon_); }
    std::int16_t ReadChannel(std::int16_t Index) override { return ::ReadChannel(falcon_, Index); }
    void SetRate(float sRate) override { state_.Input.Rate = sRate; }
    std::int32_t UnitScale(std::int16_t RangeIndex) const override;
    void ShowSettingsDialog() override;

private:
    FalconState& falcon_;
    NorvikLibrarySource library_;
};
