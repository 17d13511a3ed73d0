// Heron: the photon-counting head on a serial port, one channel of counts
// divided by a power of ten chosen as the input range.
#pragma once

#include "SerialDriver.h"
#include "mHeron.h"

struct HeronState : SerialDriverState {
    std::int32_t Gate = 10;
    cHeadReader Reader;
};

class Heron : public SerialDriver {
public:
    Heron();

    HRESULT get_ChannelName(std::int16_t* Index, BSTR* value) override;
    HRESULT get_ChannelRange(std::int16_t* Index, std::int16_t* value) override;
    HRESULT put_ChannelRange(std::int16_t* Index, std::int16_t* RangeIndex) override;
    HRESULT get_ChannelUnitScale(std::int16_t* Index, std::int32_t* value) override;

protected:
    void LoadDeviceSettings() override;
    std::int16_t ReadChannel(std::int16_t Index) override;
    void SetRate(float sRate) override;
    std::int32_t UnitScale(std::int16_t) const override { return 1000; }
    void SetUpLine(SerialControl& control) override;
    void StartDevice() override;
    void ReadStep() override;
    QString DialogCaption() const override;
    bool NotTheProtocol() const override { return heron_.Reader.NotHeadRecords(); }

private:
    HeronState& heron_;
};
