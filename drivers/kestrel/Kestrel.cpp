/*
 * Forwards each hook of the board-driver skeleton to the device module's free functions, all
 * working on the one process-wide NorvikState that Norvik() returns; the constructor hands that
 * same state to the base class as well.
 */
#include "Kestrel.h"

#include "dlgNorvik_ISA.h"

Kestrel::Kestrel(const DriverIdentity& identity, NorvikLibrarySource library)
    : BoardDriver(identity, Norvik()), norvik_(Norvik()), library_(library) {}

std::int16_t Kestrel::OpenDevice() {
    EndRecordingForProbe();
    // The library table is fetched from the source at each open, and the module's OpenDevice
    // reports a null table as a missing driver.
    return ::OpenDevice(norvik_, library_());
}

void Kestrel::CloseDevice() {
    ::CloseDevice(norvik_);
    // The buffer is gone for every object of the process: recording needs a new probe.
    norvik_.Detected = false;
    // Base port 0 is never a probed port, so it marks "no board found".
    norvik_.BasePort = 0;
}

void Kestrel::CreateDevice() { SetHelpFile(norvik_); }

void Kestrel::LoadDeviceSettings() { ::LoadDeviceSettings(norvik_); }

bool Kestrel::StartAcquisition() { return ::StartAcquisition(norvik_); }

void Kestrel::StopAcquisition() { ::StopAcquisition(norvik_); }

std::int16_t Kestrel::ReadChannel(std::int16_t Index) { return ::ReadChannel(norvik_, Index); }

void Kestrel::SetRate(float sRate) { ::SetRate(norvik_, sRate); }

std::int32_t Kestrel::UnitScale(std::int16_t RangeIndex) const { return ::UnitScale(RangeIndex); }

void Kestrel::ShowSettingsDialog() {
    dlgNorvik_ISA form(norvik_, identity_);
    form.SetADC(this);
    form.exec();
}
