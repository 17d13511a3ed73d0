// A board driver with one input range for every channel, chosen on the
// board and known to the driver only for its scale: Ranges holds that one
// range's name, every channel reports range 0 and the one scale, and a
// channel's range cannot be set.
#pragma once

#include "BoardDriver.h"

class OneRangeDriver : public BoardDriver {
public:
    using BoardDriver::BoardDriver;

    HRESULT get_Ranges(SAFEARRAY** value) override;
    HRESULT get_ChannelRange(std::int16_t* Index, std::int16_t* value) override;
    HRESULT put_ChannelRange(std::int16_t* Index, std::int16_t* RangeIndex) override;
    HRESULT get_ChannelUnitScale(std::int16_t* Index, std::int32_t* value) override;

protected:
    // The name of the range in force.
    virtual QString RangeText() const = 0;
};

// sign, then the full scale 2000 / unitScale in the user's locale, then " V".
QString FullScaleText(const QString& sign, std::int32_t unitScale);
