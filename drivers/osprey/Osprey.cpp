/*
 * Implements the board's driver class on top of the device module. Each hook hands the shared
 * state from OspreyDevice to a module function. The range is kept per object; it sets the unit
 * scale and the range text, and it is written to the registry as soon as it is set.
 */
#include "Osprey.h"

#include "DriverServer.h"
#include "dlgOsprey.h"
#include "ports/mUtils.h"

#include <QCoreApplication>
#include <QLocale>

constexpr DriverIdentity OspreyIdentity{
    "Osprey", "_Osprey", MakeGuid("{B25D7F43-6F88-4EAD-94B5-9C3E2F60AB01}"),
    MakeGuid("{B25D7F43-6F88-4EAD-94B5-9C3E2F60AB02}"), "OSPADC", MakeGuid("{B25D7F43-6F88-4EAD-94B5-9C3E2F60AB03}"),
    1, 0, "Osprey board driver", "\\OSPADC", 1, 0, 0, false};

QStringList OspreyRangeTexts(std::int32_t mode) {
    // Fixed texts, whatever the locale (unlike the Ranges member's).
    QStringList texts;
    for (const char* scale : {"10 V", "5 V", "2,5 V", "1 V", "0,5 V"})
        texts << (mode == 1 ? QStringLiteral("0-") : QStringLiteral("\u00B1")) + QLatin1String(scale);
    // Mode 1 drops the last text, which leaves four unipolar ranges.
    if (mode == 1) texts.removeLast();
    return texts;
}

// The base class and osprey_ both bind to the same static state.
Osprey::Osprey() : OneRangeDriver(OspreyIdentity, OspreyDevice()), osprey_(OspreyDevice()) {}

void Osprey::CreateDevice() { ports::InitMillisecondClock(); }

void Osprey::StopAcquisition() {
    osprey_.Engine.Stop();
    // The board settles before anything else reaches it.
    ports::SettleMilliseconds(200);
}

void Osprey::SetRange(std::int32_t range) {
    // Any range outside 0..4 is stored as 0.
    range_ = range < 0 || range > 4 ? 0 : range;
    state_.Settings.SetDWORDValue(HKEY_CURRENT_USER, state_.DriverKey, "Range", range_);
}

QString Osprey::ChannelName(std::int16_t Index) const {
    // An invalid index gives an empty string.
    return state_.ValidIndex(Index) ? state_.ChannelTitles.value(Index) : QString();
}

void Osprey::SetChannelName(std::int16_t Index, const QString& text) {
    if (!state_.ValidIndex(Index)) return;
    StoreChannelTitle(state_, Index, text);
}

QString Osprey::RangeText() const {
    return FullScaleText(state_.Mode == 1 ? QStringLiteral("0-") : QStringLiteral("\u00B1"), OspreyUnitScale(range_));
}

void Osprey::ShowSettingsDialog() {
    // The dialog runs modally and writes its results back through this object's setters.
    dlgOsprey form(*this);
    form.exec();
}

QUILL_DRIVER_SERVER(OspreyIdentity, Osprey)
