// Everything a skeleton driver keeps per process: every object of one driver
// in one process works on the same instance (each plug-in has its own).
#pragma once

#include "DeviceInfo.h"
#include "cAcquisitionEngine.h"
#include "cRegistry.h"
#include "mTypes3.h"

#include <atomic>

struct DriverState {
    DeviceInfo Device;
    InputState Input;
    cAcquisitionEngine Engine{Input};  // destroyed (and so stopped) before the ring
    QString DriverKey;
    cRegistry Settings;
    // Live objects of the driver: a device that stays open while any holds it
    // closes at the last one's release.
    std::atomic<int> Objects{0};
};
