// The Harrier driver class: the skeleton's hooks answered by mHarrier, one
// range for every channel (kept per object, it only sets the scale), and
// the properties its settings dialog uses (Mode, Range, ChannelName), each
// written to the registry the moment it is set.
#pragma once

#include "OneRangeDriver.h"
#include "mHarrier.h"

extern const DriverIdentity HarrierIdentity;

class Harrier final : public OneRangeDriver {
public:
    explicit Harrier(NorvikLibrarySource library = BindNorvikLibrary);

    std::int32_t Mode() const { return state_.Mode; }
    void SetMode(std::int32_t mode);
    std::int32_t Range() const { return range_; }
    void SetRange(std::int32_t range);
    QString ChannelName(std::int16_t Index) const;
    void SetChannelName(std::int16_t Index, const QString& text);

protected:
    std::int16_t OpenDevice() override {
        EndRecordingForProbe();
        return ::OpenDevice(harrier_, library_());
    }
    void CreateDevice() override;
    void LoadDeviceSettings() override { ::LoadDeviceSettings(harrier_, &range_); }
    bool StartAcquisition() override { return ::StartAcquisition(harrier_); }
    void StopAcquisition() override;
    std::int16_t ReadChannel(std::int16_t Index) override { return ::ReadChannel(harrier_, Index); }
    void SetRate(float sRate) override;
    std::int32_t UnitScale(std::int16_t) const override { return HarrierUnitScale(range_); }
    void ShowSettingsDialog() override;
    QString RangeText() const override;

private:
    HarrierState& harrier_;
    NorvikLibrarySource library_;
    std::int32_t range_ = 0;
};
