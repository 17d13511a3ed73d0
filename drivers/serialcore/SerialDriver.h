// The IADC-only driver class of the serial instruments: the skeleton's
// members with the framework's replacements (the port's legacy base, a
// linear frame buffer, guarded readings, the serial settings dialog) and the
// recording run by the framework's serial tick, whose every tick lets the
// device's reader take what waits at the port.
#pragma once

#include "BoardDriver.h"
#include "mSerial.h"

struct SerialDriverState : BoardState {
    SerialState Serial;
};

class SerialDriver : public BoardDriver, private cSerialRecorder {
public:
    SerialDriver(const DriverIdentity& identity, SerialDriverState& state);
    ~SerialDriver() override;

    HRESULT get_BasePort(std::int16_t* value) override;
    HRESULT StopRecord() override;
    HRESULT get_InputData(SAFEARRAY** value) override;
    HRESULT get_InputCount(std::int32_t* value) override;
    HRESULT GetChannel(std::int16_t* Index, std::int16_t* value) override;

protected:
    std::int16_t OpenDevice() override;
    void CloseDevice() override;
    bool StartAcquisition() override;
    void StopAcquisition() override;
    void ShowSettingsDialog() override;

    // The device's part: the line set-up before the port search, what the
    // probe resets, the start (reader set-up and commands, the port open and
    // Busy set), one reader step, the dialog's caption.
    virtual void SetUpLine(SerialControl& control) = 0;
    virtual void ResetDevice() {}
    virtual void StartDevice() = 0;
    virtual void ReadStep() = 0;
    virtual QString DialogCaption() const = 0;
    // The reader has taken a second of input that is not the instrument's.
    virtual bool NotTheProtocol() const { return false; }

    SerialDriverState& serial_;

private:
    // The recording's tick
    bool Recording() const override { return state_.Busy(); }
    QString Step() override;
    bool HasRoom() const override { return !serial_.Serial.Frames.Full(); }
    void EndRecording(const QString& reason) override;
};
