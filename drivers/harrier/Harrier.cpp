/*
 * Holds the Harrier driver's members and its plug-in entry point, all built on the shared
 * HarrierDevice state. One range, kept in range_, sets the scale of every channel. The mode and
 * range setters normalise their input and write it to the registry at once. Stopping waits for the
 * board to settle when a board was detected.
 */
#include "Harrier.h"

#include "DriverServer.h"
#include "dlgHarrier.h"
#include "ports/mUtils.h"

#include <QLocale>

constexpr DriverIdentity HarrierIdentity{
    "Harrier", "_Harrier", MakeGuid("{A14C6E32-5E77-4D9C-83A4-8B2D1E5F9A01}"),
    MakeGuid("{A14C6E32-5E77-4D9C-83A4-8B2D1E5F9A02}"), "HarLib", MakeGuid("{A14C6E32-5E77-4D9C-83A4-8B2D1E5F9A03}"),
    1, 0, "Harrier board driver", "\\HAR_ADC", 1, 0, 0, false};

Harrier::Harrier(NorvikLibrarySource library)
    : OneRangeDriver(HarrierIdentity, HarrierDevice()), harrier_(HarrierDevice()), library_(library) {}

void Harrier::CreateDevice() { ports::InitMillisecondClock(); }

void Harrier::StopAcquisition() {
    ::StopAcquisition(harrier_);
    // The board settles before anything else reaches it.
    if (harrier_.Detected) ports::SettleMilliseconds(200);
}

// The rate is capped at RateMax, and no lower bound is applied here.
void Harrier::SetRate(float sRate) { state_.Input.Rate = sRate > state_.Input.RateMax ? state_.Input.RateMax : sRate; }

void Harrier::SetMode(std::int32_t mode) {
    state_.Mode = mode != 0 ? 1 : 0;
    state_.Settings.SetDWORDValue(HKEY_CURRENT_USER, state_.DriverKey, "Mode", state_.Mode);
}

void Harrier::SetRange(std::int32_t range) {
    // Any range outside 0..3 is stored as 0.
    range_ = range < 0 || range > 3 ? 0 : range;
    state_.Settings.SetDWORDValue(HKEY_CURRENT_USER, state_.DriverKey, "Range", range_);
}

QString Harrier::ChannelName(std::int16_t Index) const {
    // Indices 0..15 are always accepted, whatever the mode. Titles of channels 8..15 therefore
    // stay readable in differential mode, where ChannelsCount is 8.
    return Index >= 0 && Index <= 15 ? state_.ChannelTitles.value(Index) : QString();
}

void Harrier::SetChannelName(std::int16_t Index, const QString& text) {
    if (Index < 0 || Index > 15) return;
    StoreChannelTitle(state_, Index, text);
}

// UnitScale ignores its argument, so the text follows range_. Example: range 2 gives a full scale
// built from 2000 counts per volt.
QString Harrier::RangeText() const { return FullScaleText(QStringLiteral("\u00B1"), UnitScale(0)); }

void Harrier::ShowSettingsDialog() {
    dlgHarrier form(*this);
    form.exec();
}

QUILL_DRIVER_SERVER(HarrierIdentity, Harrier)
