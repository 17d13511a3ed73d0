// The Usage driver class: how busy this computer is, as four channels in
// tenths of a percent (processor load, memory load, physical and virtual
// memory in use). Virtual memory is the swap space.
#pragma once

#include "ADCDriver.h"

struct UsageDevice;

class Usage final : public ADCDriver {
public:
    Usage();

protected:
    void InitChannelTable() override;
    void OpenDevice() override;
    void CloseDevice() override;
    bool StartAcquisition() override;
    std::int16_t ReadChannel(std::int16_t Index) override;
    std::vector<std::int16_t> ReadFrame() override;
    void AcquireFrame(std::int64_t c, const std::int16_t* list, std::int32_t count, std::int16_t* frame) override;
    bool ShowSettingsDialog() override;
    QString GetChannelUnitName(std::int16_t) override { return QStringLiteral("%"); }

private:
    UsageDevice& usage_;
};
