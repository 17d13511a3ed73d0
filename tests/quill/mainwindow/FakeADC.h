// A driver object for tests that need converter values no real plug-in
// reports (more than 16 channels, a rate of 0 or NaN): IADC with settable
// answers, reference counted like a real one and owned by the test.
#pragma once

#include "../../support/StubADC.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <vector>

// Stands in for a converter driver by answering every IADC query from public fields that a test
// sets beforehand. The channel count comes from the size of ChannelNames, and each indexed getter
// or setter checks its index against that size, so ChannelRanges and UnitScales must be at least
// as long; SetChannels refills all three together. Test copies TestFinds into DetectedValue, so
// get_Detected reports the initial true until Test runs. RateReads and SettingShows count calls,
// so a test can see whether the window read the rate or opened the settings. Every method returns
// S_OK.
class FakeADC final : public StubADC {
public:
    QString Name = QStringLiteral("Fake");
    bool DetectedValue = true;
    bool TestFinds = true;  // Test sets Detected to this
    QString Error;
    std::int16_t Port = -1;
    std::uint8_t BitsValue = 12;
    QStringList RangeNames{QStringLiteral("10 V"), QStringLiteral("1 V")};
    std::vector<QString> ChannelNames{QStringLiteral("A"), QStringLiteral("B")};
    std::vector<std::int16_t> ChannelRanges{1, 0};
    std::vector<std::int32_t> UnitScales{100, 200};
    float RateMaxValue = 1000;
    float RateValue = 100;
    // Incremented by each get_Rate call and never reset here, so a test compares the count before
    // and after an action.
    int RateReads = 0;
    int SettingShows = 0;

    // n channels named "c<i>", range i mod 2, unit scale 10 * (i + 1).
    void SetChannels(int n) {
        // Clearing all three first keeps their lengths equal; for example SetChannels(3) gives
        // names c0, c1, c2, ranges 0, 1, 0 and unit scales 10, 20, 30.
        ChannelNames.clear();
        ChannelRanges.clear();
        UnitScales.clear();
        for (int i = 0; i < n; ++i) {
            ChannelNames.push_back(QStringLiteral("c%1").arg(i));
            ChannelRanges.push_back(static_cast<std::int16_t>(i % 2));
            UnitScales.push_back(10 * (i + 1));
        }
    }

    HRESULT get_ADCName(BSTR* value) override {
        *value = BstrFromQString(Name);
        return S_OK;
    }
    HRESULT Test(VARIANT_BOOL* value) override {
        DetectedValue = TestFinds;
        *value = ToVariantBool(DetectedValue);
        return S_OK;
    }
    HRESULT get_Detected(VARIANT_BOOL* value) override {
        *value = ToVariantBool(DetectedValue);
        return S_OK;
    }
    HRESULT get_BasePort(std::int16_t* value) override {
        *value = Port;
        return S_OK;
    }
    HRESULT get_Bits(std::uint8_t* value) override {
        *value = BitsValue;
        return S_OK;
    }
    HRESULT get_Ranges(SAFEARRAY** value) override {
        // The caller receives the array and owns it; SafeArrayPutElement stores its own copy of
        // each BSTR, which is why the temporary string is freed right after it is put.
        SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(RangeNames.size()));
        for (std::int32_t i = 0; i < RangeNames.size(); ++i) {
            BSTR text = BstrFromQString(RangeNames[i]);
            SafeArrayPutElement(array, &i, text);
            SysFreeString(text);
        }
        *value = array;
        return S_OK;
    }
    HRESULT get_ChannelsCount(std::int16_t* value) override {
        *value = static_cast<std::int16_t>(ChannelNames.size());
        return S_OK;
    }
    HRESULT get_ChannelName(std::int16_t* Index, BSTR* value) override {
        *value = BstrFromQString(Valid(*Index) ? ChannelNames[*Index] : QString());
        return S_OK;
    }
    HRESULT get_ChannelRange(std::int16_t* Index, std::int16_t* value) override {
        *value = Valid(*Index) ? ChannelRanges[*Index] : 0;
        return S_OK;
    }
    HRESULT put_ChannelRange(std::int16_t* Index, std::int16_t* RangeIndex) override {
        if (Valid(*Index)) ChannelRanges[*Index] = *RangeIndex;
        return S_OK;
    }
    HRESULT get_ChannelUnitScale(std::int16_t* Index, std::int32_t* value) override {
        *value = Valid(*Index) ? UnitScales[*Index] : 0;
        return S_OK;
    }
    HRESULT get_RateMax(float* value) override {
        *value = RateMaxValue;
        return S_OK;
    }
    HRESULT put_Rate(float* sRate) override {
        // The value is stored as given, with no clamp to RateMaxValue, so a zero or NaN rate
        // reaches get_Rate unchanged.
        RateValue = *sRate;
        return S_OK;
    }
    HRESULT get_Rate(float* value) override {
        ++RateReads;
        *value = RateValue;
        return S_OK;
    }
    HRESULT get_LastError(BSTR* value) override {
        *value = BstrFromQString(Error);
        return S_OK;
    }
    HRESULT ShowSetting() override {
        ++SettingShows;
        return S_OK;
    }

private:
    bool Valid(std::int16_t index) const { return index >= 0 && index < static_cast<int>(ChannelNames.size()); }
};
