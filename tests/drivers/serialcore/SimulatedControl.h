// A serial control open on COM1 mapped to an in-process port the test
// writes into as the instrument: the device code's readers get their bytes
// without a pseudo-terminal or real time.
#pragma once

#include "ComPortMap.h"
#include "SerialControl.h"
#include "SimulatedLine.h"

#include <gtest/gtest.h>

namespace serialtest {

struct SimulatedControl {
    SimulatedControl() {
        RegisterSimulatedPort("sim:device-test", port);
        SetComPortDevice(1, "sim:device-test");
        EXPECT_TRUE(control.SetPortOpen(true));
    }
    ~SimulatedControl() { RegisterSimulatedPort("sim:device-test", nullptr); }
    SimulatedControl(const SimulatedControl&) = delete;
    SimulatedControl& operator=(const SimulatedControl&) = delete;

    std::shared_ptr<SimulatedPort> port = std::make_shared<SimulatedPort>(false);
    SerialControl control;
};

}  // namespace serialtest
