// The driver skeleton's class: implements IADC, IADC3 and the default
// interface by forwarding to a small set of members with the skeleton's
// behaviour, over the per-process DriverState. A driver derives from it,
// fills its device description and replaces the members it does differently.
#pragma once

#include "DriverComponent.h"
#include "DriverState.h"

#include <vector>

class ADCDriver : public DriverComponent<IADC, IADC3> {
public:
    ADCDriver(const DriverIdentity& identity, DriverState& state);

    // Creation steps run for every new object (after construction, so that
    // the driver's own members take part).
    void Initialize();

    // IADC (members shared with IADC3 serve both tables)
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

    // IADC3 members of its own
    HRESULT get_Resolution(std::uint8_t* value) override;
    HRESULT get_ChannelUnitScale(std::int16_t* Index, float* value) override;
    HRESULT get_ChannelUnitOffset(std::int16_t* Index, float* value) override;
    HRESULT get_ChannelUnitName(std::int16_t* Index, BSTR* value) override;
    HRESULT put_InputSizeData(std::int32_t* NewSize) override;
    HRESULT get_InputSizeData(std::int32_t* value) override;
    HRESULT get_InputCountData(std::int32_t* value) override;
    HRESULT get_InputSizeKadrs(std::int32_t* value) override;
    HRESULT get_InputCountKadrs(std::int32_t* value) override;
    HRESULT get_InputCountChannels(std::int16_t* value) override;
    HRESULT get_InputChannels(SAFEARRAY** value) override;
    HRESULT put_InputChannels(SAFEARRAY** ChTable) override;
    HRESULT GetKadr(SAFEARRAY** value) override;
    HRESULT GetData(std::int16_t* Data, std::int32_t* DataSize, std::int32_t* InputCountData,
                    std::int32_t* value) override;
    HRESULT ShowSetting(VARIANT_BOOL* value) override;

protected:
    // The driver's device description: ranges, scales, channel names and
    // count, Bits, Detected, BasePort, RateMax, InputSize.
    virtual void InitChannelTable() = 0;
    virtual void OpenDevice() {}
    virtual void CloseDevice() {}
    // Skeleton form: the value "Rate" (bits of a Single), taken when 0 < x <= RateMax.
    virtual void LoadDeviceSettings();
    virtual void SaveDeviceSettings();
    // Runs when the last reference goes: stop a recording, CloseDevice, save.
    void Terminate() override;
    virtual bool TestDevice();
    virtual QString GetChannelName(std::int16_t Index);
    virtual float GetUnitScale(std::int16_t Index);
    virtual std::int16_t GetChannelRange(std::int16_t Index);
    virtual void SetChannelRange(std::int16_t Index, std::int16_t RangeIndex);
    virtual bool BeginRecord();
    virtual void EndRecord();
    virtual float GetRate();
    virtual void SetRate(float sRate);
    // Nothing while Busy; otherwise the settings dialog (ShowSettingsDialog).
    virtual bool ShowSetup();
    virtual bool ShowSettingsDialog() { return false; }
    virtual QString GetChannelUnitName(std::int16_t) { return {}; }
    virtual float GetChannelUnitOffset(std::int16_t) { return 0; }
    // Whether the list and size setters recompute the buffer sizes.
    virtual bool RecomputesSizes() const { return true; }

    // The device module.
    // Skeleton form: the three start checks, the ring, the paced engine.
    virtual bool StartAcquisition();
    virtual void StopAcquisition();
    virtual std::int16_t ReadChannel(std::int16_t Index) = 0;
    virtual std::vector<std::int16_t> ReadFrame() = 0;
    // One frame of a paced recording, for frame number c (see cAcquisitionEngine).
    virtual void AcquireFrame(std::int64_t c, const std::int16_t* list, std::int32_t count, std::int16_t* frame);
    virtual cAcquisitionEngine::Form EngineForm() const { return cAcquisitionEngine::Form::Timer; }
    virtual QString TimerFailureText() const { return QStringLiteral("Enable set timer!"); }
    // error: the system's text for the thread that could not be made.
    virtual QString ThreadFailureText(const QString& error) const { return error; }

    // For a probe that takes the device: a recording running now ends first
    // and LastError says why.
    void EndRecordingForProbe();
    // "No Sampling Rate selected!", "No one channel selected!", "Reduce
    // Sampling Rate!": false with LastError set and Busy cleared.
    bool CheckStart();
    // ADCName + " Setup (v.major.minor.revision)".
    QString SetupCaption() const;
    bool ValidIndex(std::int16_t Index) const { return Index >= 0 && Index < state_.Device.ChannelsCount; }
    void AfterListChange();

    DriverState& state_;
    DeviceInfo& device_;
    InputState& input_;
};
