/*
 * Builds the Falcon driver on the one shared FalconDevice state, which both the skeleton and
 * falcon_ refer to. The mode and channel-title setters write to the registry as soon as they are
 * called. CreateDevice starts the millisecond clock and sets the help file.
 */
#include "Falcon.h"

#include "dlgFalcon.h"
#include "ports/mUtils.h"

Falcon::Falcon(NorvikLibrarySource library)
    : BoardDriver(FalconIdentity, FalconDevice()), falcon_(FalconDevice()), library_(library) {}

void Falcon::CreateDevice() {
    ports::InitMillisecondClock();
    falcon_.HelpFile = NorvikHelpFile();
}

void Falcon::SetMode(std::int32_t mode) {
    // Any nonzero value is stored as 1, so Mode is always 0 or 1.
    state_.Mode = mode != 0 ? 1 : 0;
    state_.Settings.SetDWORDValue(HKEY_CURRENT_USER, state_.DriverKey, "Mode", state_.Mode);
}

QString Falcon::ChannelName(std::int16_t Index) const {
    return state_.ValidIndex(Index) ? state_.ChannelTitles.value(Index) : QString();
}

void Falcon::SetChannelName(std::int16_t Index, const QString& text) {
    if (!state_.ValidIndex(Index)) return;
    StoreChannelTitle(state_, Index, text);
}

std::int32_t Falcon::UnitScale(std::int16_t RangeIndex) const {
    // Range 1 gives 800 and range 2 gives 2000. Range 0, and any index outside 0..2, gives 400.
    return RangeIndex == 1 ? 800 : RangeIndex == 2 ? 2000 : 400;
}

void Falcon::ShowSettingsDialog() {
    // exec runs the dialog modally, so this call returns only after the form closes.
    dlgFalcon form(*this);
    form.exec();
}
