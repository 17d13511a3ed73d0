/*
 * Keeps the program's one converter driver and its description. SetDriver is the only place Driver
 * changes, and it releases the interface it replaces. SelectADC runs the selection dialog through
 * QuillSelection, which loads and probes a candidate driver and, when the user accepts it, hands
 * it to SetDriver and stores its name in the settings. ReadADCInfo then copies the driver's name,
 * port, resolution, rates, ranges and channel descriptions into ADCInfo and resets the document's
 * channel records. The Driver… and Selector… functions are thin calls that return empty or zero
 * values when there is no driver or manager.
 */
#include "mADC.h"

#include "CreateSelector.h"
#include "Document.h"
#include "IADC.h"
#include "ProgramSettings.h"
#include "dlgADC.h"
#include "mMain.h"

#include "ComModule.h"

#include <cmath>

IADC* Driver = nullptr;
bool AnalysisMode = false;
ADCInfoRec ADCInfo;

namespace {

bool IsTrue(VARIANT_BOOL value) { return value != VARIANT_FALSE; }

QString NameOf(IADC* driver) {
    BSTR name = nullptr;
    if (!driver || FAILED(driver->get_ADCName(&name))) return {};
    return TakeText(name);
}

// Quill's side of the selection dialog.
class QuillSelection : public dlgADCHost {
public:
    // Releases a candidate that was loaded but never taken, so closing the dialog without a choice
    // keeps no reference.
    ~QuillSelection() override { DropCandidate(); }

    bool HasManager() override { return Selector != nullptr; }

    QStringList Devices() override { return SelectorDevices(); }

    QString CurrentName() override { return ADCInfo.Name; }
    QString StoredName() override { return ProgramSettings.ADCName; }
    bool StoredDefault() override { return ProgramSettings.DefaultADC == 1; }

    // Any earlier candidate is released first, so at most one is held; on failure Candidate stays
    // null and error holds the selector's text.
    bool CreateCandidate(const QString& name, QString& error) override {
        DropCandidate();
        IADC* driver = SelectorItem(name, error);
        if (!driver) return false;
        Candidate = driver;
        return true;
    }

    // Requires a held candidate: this, CandidateTest and CandidateLastError use Candidate without
    // a null check.
    bool CandidateDetected() override {
        VARIANT_BOOL detected = VARIANT_FALSE;
        Candidate->get_Detected(&detected);
        return IsTrue(detected);
    }

    // The probe's result is discarded here.
    void CandidateTest() override {
        VARIANT_BOOL found = VARIANT_FALSE;
        Candidate->Test(&found);
    }

    QString CandidateLastError() override {
        BSTR text = nullptr;
        if (FAILED(Candidate->get_LastError(&text))) return {};
        return TakeText(text);
    }

    void DropCandidate() override {
        if (Candidate) Candidate->Release();
        Candidate = nullptr;
    }

    // Ownership moves to Driver, and nulling Candidate keeps the destructor from releasing the
    // interface now in use. The stored name is read back from the new driver.
    void TakeCandidate(bool asDefault) override {
        SetDriver(Candidate);
        Candidate = nullptr;
        ProgramSettings.DefaultADC = asDefault ? 1 : 0;
        ProgramSettings.ADCName = NameOf(Driver);
        AnalysisMode = false;
        SaveADCSettings();
    }

    void FreeUnusedLibraries() override { CoFreeUnusedLibraries(); }

    // Any current driver is released and the name cleared, so SelectADC then finds no Driver and
    // returns true because AnalysisMode is set.
    void Analysis() override {
        AnalysisMode = true;
        SetDriver(nullptr);
        ADCInfo.Name.clear();
    }

private:
    IADC* Candidate = nullptr;
};

}  // namespace

// The new value is stored before the old one is released, so Driver never names an interface that
// is being released. Passing the current driver again does nothing, which keeps the interface in
// use from being released. This takes over the caller's reference.
void SetDriver(IADC* driver) {
    if (Driver == driver) return;
    IADC* previous = Driver;
    Driver = driver;
    if (previous) previous->Release();
}

bool SelectADC() {
    QString previous;
    // In analysis mode no previous name is kept, so choosing any named converter afterwards counts
    // as a change.
    if (Driver && !AnalysisMode) previous = NameOf(Driver);

    QuillSelection host;
    dlgADCOptions options;
    options.ProgramTitle = AppTitle;
    options.HelpFile = HelpFile;
    dlgADC dialog(host, options);
    dialog.exec();

    // Without a driver, a refresh is needed only if analysis mode was chosen. A converter with the
    // same name as before needs no refresh, and its description is not read again.
    if (!Driver) return AnalysisMode;
    if (NameOf(Driver) == previous) return false;
    ReadADCInfo();
    return true;
}

void ReadADCInfo() {
    if (!Driver) return;
    IADC* driver = Driver;

    // Name, port, resolution, maximum rate, channels, ranges.
    ADCInfo.Name = NameOf(driver);
    driver->get_BasePort(&ADCInfo.BasePort);
    driver->get_Bits(&ADCInfo.Bits);
    driver->get_RateMax(&ADCInfo.RateMax);
    driver->get_ChannelsCount(&ADCInfo.ChannelCount);
    SAFEARRAY* ranges = nullptr;
    if (SUCCEEDED(driver->get_Ranges(&ranges))) ADCInfo.Ranges = TakeStrings(ranges, &ADCInfo.RangesLowerBound);

    // One description per converter channel; the document holds
    // channel records for channels 0..15 only.
    ADCInfo.Channels.assign(std::max<int>(ADCInfo.ChannelCount, 0), ADCChannelInfo{});
    for (std::int16_t i = 0; i < ADCInfo.ChannelCount; ++i) {
        std::int16_t index = i;
        BSTR name = nullptr;
        if (SUCCEEDED(driver->get_ChannelName(&index, &name))) ADCInfo.Channels[i].Name = TakeText(name);
        std::int16_t range = 0;
        driver->get_ChannelRange(&index, &range);
        std::int32_t scale = 0;
        driver->get_ChannelUnitScale(&index, &scale);
        ADCInfo.Channels[i].UnitScale = static_cast<float>(scale);
        // Channels past DocumentChannels or past the document's vector keep their records. With 32
        // converter channels, only records 0..15 get the driver's range, with gain and offset
        // reset to 0.
        if (i < DocumentChannels && i < static_cast<int>(Document.Channels.size())) {
            ChannelRec& record = Document.Channels[i];
            record.RangeIndex = range;
            record.Gain = 0;
            record.Offset = 0;
        }
    }

    // The document's rate follows the driver's; a rate that is not a
    // positive number never becomes the document's.
    float r = 0;
    driver->get_Rate(&r);
    // When the first reading is valid, a second reading decides. When it is not, the document's
    // rate is only capped: with RateMax 100000 and a document rate of 200000, the rate becomes
    // 100000, and a rate at or below the maximum stays.
    if (r > 0 && std::isfinite(r)) {
        float again = 0;
        driver->get_Rate(&again);
        if (again > 0 && std::isfinite(again)) Document.Header.Rate = again;
    } else if (ADCInfo.RateMax > 0 && Document.Header.Rate > ADCInfo.RateMax) {
        Document.Header.Rate = ADCInfo.RateMax;
    }
}

QString DriverADCName() { return NameOf(Driver); }

std::int16_t DriverChannelsCount() {
    std::int16_t count = 0;
    if (Driver) Driver->get_ChannelsCount(&count);
    return count;
}

QString DriverChannelName(std::int16_t index) {
    BSTR name = nullptr;
    if (!Driver || FAILED(Driver->get_ChannelName(&index, &name))) return {};
    return TakeText(name);
}

void DriverShowSetting() {
    if (Driver) Driver->ShowSetting();
}

QStringList SelectorDevices() {
    SAFEARRAY* names = nullptr;
    if (!Selector || FAILED(Selector->get_Devices(&names))) return {};
    return TakeStrings(names);
}

QString SelectorVersion() {
    if (!Selector) return {};
    std::int16_t major = 0, minor = 0, revision = 0;
    Selector->get_Major(&major);
    Selector->get_Minor(&minor);
    Selector->get_Revision(&revision);
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision);
}
