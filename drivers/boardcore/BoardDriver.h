// The IADC-only driver class of the board and serial drivers: the IADC
// members with their guards over the per-process BoardState, and the hooks
// each device module fills (probe, settings, start and stop, readings,
// rate rule, unit scales, settings form).
#pragma once

#include "BoardState.h"
#include "DriverComponent.h"

class BoardDriver : public DriverComponent<IADC> {
public:
    BoardDriver(const DriverIdentity& identity, BoardState& state);

    // "major.minor.revision" of the driver library.
    QString VersionText() const;

    // Creation steps, run once the object is complete: name, driver key,
    // the device's creation step and its settings. Nothing is probed.
    void Initialize();

    // IADC
    HRESULT get_ADCName(BSTR* value) override;
    HRESULT Test(VARIANT_BOOL* value) override;
    HRESULT get_Detected(VARIANT_BOOL* value) override;
    HRESULT get_BasePort(std::int16_t* value) override;
    HRESULT get_Bits(std::uint8_t* value) override;
    HRESULT get_Ranges(SAFEARRAY** value) override;
    HRESULT get_ChannelsCount(std::int16_t* value) override;
    HRESULT get_ChannelName(std::int16_t* Index, BSTR* value) override;
    HRESULT get_ChannelRange(std::int16_t* Index, std::int16_t* value) override;
    HRESULT put_ChannelRange(std::int16_t* Index, std::int16_t* RangeIndex) override;
    HRESULT get_ChannelUnitScale(std::int16_t* Index, std::int32_t* value) override;
    HRESULT put_ChannelEnabled(std::int16_t* Index, VARIANT_BOOL* Enabled) override;
    HRESULT get_ChannelEnabled(std::int16_t* Index, VARIANT_BOOL* value) override;
    HRESULT get_Channels(SAFEARRAY** value) override;
    HRESULT put_Channels(SAFEARRAY** Enabled) override;
    HRESULT get_RateMax(float* value) override;
    HRESULT put_Rate(float* sRate) override;
    HRESULT get_Rate(float* value) override;
    HRESULT get_Busy(VARIANT_BOOL* value) override;
    HRESULT StartRecord(VARIANT_BOOL* value) override;
    HRESULT StopRecord() override;
    HRESULT get_InputData(SAFEARRAY** value) override;
    HRESULT get_InputCount(std::int32_t* value) override;
    HRESULT get_InputSize(std::int32_t* value) override;
    HRESULT put_InputSize(std::int32_t* NewSize) override;
    HRESULT GetChannel(std::int16_t* Index, std::int16_t* value) override;
    HRESULT get_LastError(BSTR* value) override;
    HRESULT ShowSetting() override;

protected:
    // Device hooks.
    // The base port of the device found, 0 when none (with LastError set).
    virtual std::int16_t OpenDevice() = 0;
    // At the release of the driver's last live object: another object goes
    // on with the device as it is.
    virtual void CloseDevice() {}
    // Creation step before the settings (the Kestrel family finds its help file).
    virtual void CreateDevice() {}
    // Bits, RateMax, InputSize, Ranges, channel tables, Mode.
    virtual void LoadDeviceSettings() = 0;
    // Record list, checks, ring, engine: true with Busy set, or false with
    // Busy cleared and LastError set.
    virtual bool StartAcquisition() = 0;
    // Busy is already cleared; the engine must have ended on return.
    virtual void StopAcquisition() = 0;
    virtual std::int16_t ReadChannel(std::int16_t Index) = 0;
    // Fits and stores Rate (not called while Busy).
    virtual void SetRate(float sRate) = 0;
    // Counts per volt of a range index.
    virtual std::int32_t UnitScale(std::int16_t RangeIndex) const = 0;
    // The modal settings form, given this object.
    virtual void ShowSettingsDialog() {}

    // Stop through the object's own interface (destruction, a dead board).
    void Stop() { StopRecord(); }
    // For a probe that reprograms the board: a recording running now ends
    // first (its engine joined) and LastError says why; the frames it read
    // stay to be taken. Test is not refused while Busy.
    void EndRecordingForProbe();

    // The last reference goes: the recording ends, the device's stop runs,
    // and the device closes when no other object of the driver lives.
    void Terminate() override;

    BoardState& state_;
};
