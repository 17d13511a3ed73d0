/*
 * Presents the process-wide sound device as a converter driver. The constructor binds the base
 * class to SoundState().Driver and keeps a reference to the same SoundDevice. Nearly every
 * override forwards to the free function of the same name on that device. The two copy-out calls
 * hold RingLock while the base class copies, so they cannot overlap with the poller writing a
 * slice into the ring.
 */
#include "Sound.h"

#include "DriverServer.h"
#include "dlgSound.h"
#include "mSound.h"

#include <QTimer>

namespace {

// The identity record handed both to the server macro and to the base constructor.
constexpr DriverIdentity SoundIdentity{
    "Sound",
    "_Sound",
    MakeGuid("{BC442B38-38E1-11D7-B688-FB83E9F45801}"),
    MakeGuid("{290E52C9-7EC2-11D9-B68C-D22075B72521}"),
    "ZurozuZUZ",
    MakeGuid("{BC442B32-38E1-11D7-B688-FB83E9F45801}"),
    1,
    1,
    "Rizav IRE  Driver",
    "\\ZurozuZUZ",
    3,
    2,
    1,
    true,
};

}  // namespace

QUILL_DRIVER_SERVER(SoundIdentity, Sound)

Sound::Sound() : ADCDriver(SoundIdentity, SoundState().Driver), sound_(SoundState()) {}

HRESULT Sound::get_InputData(SAFEARRAY** value) {
    std::lock_guard guard(sound_.RingLock);
    return ADCDriver::get_InputData(value);
}

HRESULT Sound::GetData(std::int16_t* Data, std::int32_t* DataSize, std::int32_t* InputCountData,
                       std::int32_t* value) {
    std::lock_guard guard(sound_.RingLock);
    return ADCDriver::GetData(Data, DataSize, InputCountData, value);
}

void Sound::InitChannelTable() { ::InitChannelTable(sound_); }

void Sound::CloseDevice() {
    // The snapshot's close timer goes with the object; the next reading makes a new one.
    sound_.CloseTimer.reset();
}

void Sound::LoadDeviceSettings() { ::LoadDeviceSettings(sound_); }

void Sound::SaveDeviceSettings() { ::SaveDeviceSettings(sound_); }

bool Sound::TestDevice() { return ::TestDevice(sound_); }

// Every channel shares the first scale entry. The result is 0 when the table is empty.
float Sound::GetUnitScale(std::int16_t) { return device_.UnitScales.empty() ? 0 : device_.UnitScales[0]; }

void Sound::EndRecord() {
    // StopAcquisition already clears Busy under the poll lock and joins the poller. The store
    // below repeats the clear after the capture has been closed.
    StopAcquisition();
    input_.Busy.store(false, std::memory_order_release);
}

float Sound::GetRate() {
    // The stored rate is checked for mono without opening the device. It is replaced by the first
    // rate the device accepts, and it is left as stored when none is accepted.
    float rate = input_.Rate;
    NearestRate(sound_, rate, 1, false);
    return rate;
}

bool Sound::ShowSettingsDialog() {
    dlgSound dialog(SetupCaption(), sound_);
    dialog.exec();
    // The dialog applies a changed device itself on Ok, and false is returned however it was
    // closed.
    return false;
}

bool Sound::StartAcquisition() { return ::StartAcquisition(sound_); }

void Sound::StopAcquisition() { ::StopAcquisition(sound_); }

std::int16_t Sound::ReadChannel(std::int16_t Index) { return ::ReadChannel(sound_, Index); }

std::vector<std::int16_t> Sound::ReadFrame() { return ::ReadFrame(sound_); }
