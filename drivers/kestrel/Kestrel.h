// The DSP-board driver class, built as Kestrel, Merlin and Hobby: the
// skeleton's hooks answered by the device module mNorvik_ISA.
#pragma once

#include "BoardDriver.h"
#include "mNorvik_ISA.h"

class Kestrel : public BoardDriver {
public:
    explicit Kestrel(const DriverIdentity& identity, NorvikLibrarySource library = BindNorvikLibrary);

protected:
    std::int16_t OpenDevice() override;
    void CloseDevice() override;
    void CreateDevice() override;
    void LoadDeviceSettings() override;
    bool StartAcquisition() override;
    void StopAcquisition() override;
    std::int16_t ReadChannel(std::int16_t Index) override;
    void SetRate(float sRate) override;
    std::int32_t UnitScale(std::int16_t RangeIndex) const override;
    void ShowSettingsDialog() override;

private:
    NorvikState& norvik_;
    NorvikLibrarySource library_;
};
