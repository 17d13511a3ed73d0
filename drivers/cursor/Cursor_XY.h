// The Cursor_XY driver class: the mouse pointer as a converter, two channels
// X and Y in pixels from the centre of the screen (Y up).
#pragma once

#include "ADCDriver.h"

class Cursor_XY final : public ADCDriver {
public:
    Cursor_XY();

protected:
    void InitChannelTable() override;
    float GetUnitScale(std::int16_t Index) override;
    std::int16_t ReadChannel(std::int16_t Index) override;
    std::vector<std::int16_t> ReadFrame() override;
    void AcquireFrame(std::int64_t c, const std::int16_t* list, std::int32_t count, std::int16_t* frame) override;
    bool ShowSettingsDialog() override;
};
