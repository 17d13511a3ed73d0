// Egret: the text-line instrument (an oxygen meter with a temperature
// probe) on a serial port. It only listens: each line is a frame of the
// measured value and the temperature; the line's unit picks the value's
// range and its time of day sets the rate.
#pragma once

#include "SerialDriver.h"
#include "mEgret.h"

struct EgretState : SerialDriverState {
    EgretDevice Device;
    cLineReader Reader;
};

class Egret : public SerialDriver {
public:
    Egret();

    HRESULT get_ChannelName(std::int16_t* Index, BSTR* value) override;
    HRESULT get_ChannelRange(std::int16_t* Index, std::int16_t* value) override;
    HRESULT put_ChannelRange(std::int16_t* Index, std::int16_t* RangeIndex) override;
    HRESULT get_ChannelUnitScale(std::int16_t* Index, std::int32_t* value) override;
    HRESULT GetChannel(std::int16_t* Index, std::int16_t* value) override;

protected:
    void LoadDeviceSettings() override;
    std::int16_t ReadChannel(std::int16_t Index) override;
    void SetRate(float) override {}  // the rate follows the instrument
    std::int32_t UnitScale(std::int16_t RangeIndex) const override;
    void SetUpLine(SerialControl& control) override;
    void ResetDevice() override;
    void StartDevice() override;
    void ReadStep() override;
    QString DialogCaption() const override { return QStringLiteral("COM Port Properties"); }
    bool NotTheProtocol() const override { return egret_.Reader.NotInstrumentLines(); }

private:
    EgretState& egret_;
};
