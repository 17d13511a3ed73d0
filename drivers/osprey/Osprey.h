// The Osprey driver class: the skeleton's hooks answered by mOsprey, one
// range for every channel (kept per object; it only sets the scale, the
// range itself is jumpered on the board), and the properties its settings
// dialog uses (Mode, Range, ChannelName), written to the registry at once.
#pragma once

#include "OneRangeDriver.h"
#include "mOsprey.h"

extern const DriverIdentity OspreyIdentity;

class Osprey final : public OneRangeDriver {
public:
    Osprey();

    std::int32_t Mode() const { return state_.Mode; }
    std::int32_t Range() const { return range_; }
    void SetRange(std::int32_t range);
    QString ChannelName(std::int16_t Index) const;
    void SetChannelName(std::int16_t Index, const QString& text);
    const OspreyState& Device() const { return osprey_; }

protected:
    std::int16_t OpenDevice() override {
        EndRecordingForProbe();
        return ::OpenDevice(osprey_);
    }
    void CreateDevice() override;
    void LoadDeviceSettings() override { ::LoadDeviceSettings(osprey_, &range_); }
    bool StartAcquisition() override { return ::StartAcquisition(osprey_); }
    void StopAcquisition() override;
    std::int16_t ReadChannel(std::int16_t Index) override { return ::ReadChannel(osprey_, Index); }
    void SetRate(float sRate) override { state_.Input.Rate = sRate; }
    std::int32_t UnitScale(std::int16_t) const override { return OspreyUnitScale(range_); }
    void ShowSettingsDialog() override;
    QString RangeText() const override;

private:
    OspreyState& osprey_;
    std::int32_t range_ = 0;
};

// The settings dialog's range items for unipolar (Mode 1) or bipolar inputs, one per range.
QStringList OspreyRangeTexts(std::int32_t mode);
