/*
 * Ties the signal generator class to its per-process state. Each override forwards to the free
 * function of the same name together with state_, so the object keeps no settings of its own.
 * Acquisition also passes the input rate along with the frame buffers, and the settings dialog
 * edits state_ directly.
 */
#include "Oscillator.h"

#include "DriverServer.h"
#include "dlgOscillator.h"
#include "mOscillator.h"

namespace {

// One identity value feeds both the server registration below and the base-class constructor.
constexpr DriverIdentity OscillatorIdentity{
    "Oscillator",
    "_Oscillator",
    MakeGuid("{6704F9B0-D6AB-4DED-8D10-31D734DBCBDB}"),
    MakeGuid("{9291AA5E-FC67-43C5-A1DF-309D80DA8157}"),
    "VezuzovEVU",
    MakeGuid("{6EA07E4D-156E-4E80-9FDE-CA20867DCBA5}"),
    1,
    1,
    "Signal Generator Driver",
    "\\VezuzovEVU",
    3,
    2,
    0,
    true,
};

}  // namespace

QUILL_DRIVER_SERVER(OscillatorIdentity, Oscillator)

Oscillator::Oscillator() : ADCDriver(OscillatorIdentity, OscillatorState()) {}

void Oscillator::InitChannelTable() { ::InitChannelTable(state_); }

void Oscillator::LoadDeviceSettings() { ::LoadDeviceSettings(state_); }

void Oscillator::SaveDeviceSettings() { ::SaveDeviceSettings(state_); }

float Oscillator::GetUnitScale(std::int16_t Index) { return ::GetUnitScale(state_, Index); }

std::int16_t Oscillator::ReadChannel(std::int16_t Index) { return ::ReadChannel(state_, Index); }

std::vector<std::int16_t> Oscillator::ReadFrame() { return ::ReadFrame(state_); }

void Oscillator::AcquireFrame(std::int64_t c, const std::int16_t* list, std::int32_t count, std::int16_t* frame) {
    // The rate cannot change while the recording runs.
    ComputeFrame(state_, input_.Rate, c, list, count, frame);
}

bool Oscillator::ShowSettingsDialog() {
    dlgOscillator dialog(SetupCaption(), state_);
    dialog.exec();
    // Any accepted change is already in state_ by the time exec returns, so the result is false
    // after OK and after Cancel.
    return false;
}
