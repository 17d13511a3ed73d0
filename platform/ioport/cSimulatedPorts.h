// The simulated port boards and their register maps: Falcon (control byte,
// start register, word result and DAC, digital port), Osprey (scan range,
// start, two data bytes with the channel echoed, status) and Harrier
// (channel, start, status, two data bytes with the channel echoed).
// Conversions take one status poll on the boards that have a status bit.
#pragma once

#include "PortSpace.h"
#include "SimulatedSignal.h"
#include "SimulationSettings.h"

#include <map>
#include <mutex>
#include <vector>

class cSimulatedPorts {
public:
    static cSimulatedPorts& Instance();

    struct Board {
        int type = 0;  // 4 Falcon, 101 Osprey, 102 Harrier
        int base = 0;
        SimulatedSignal signal;
        std::map<int, SimulatedSignal> inputs;
        std::uint8_t digitalIn = 0;
        bool dead = false;
        bool unipolar = false;  // Osprey
        int inputCount = 16;    // Osprey
        ioport::PortBoardView view;
        std::map<int, std::int64_t> converted;  // conversions per input (the ramp's frame number)
        // Register state.
        std::uint8_t control = 0;  // Falcon control, Harrier channel
        int first = 0, last = 0, current = 0;  // Osprey scan
        std::uint16_t result = 0;              // 12-bit raw result (Falcon: the signed code)
        int resultChannel = 0;
        int pollsLeft = 0;  // status polls until the conversion is done

        std::uint16_t Convert(int input, int range);
        // The Osprey's 12-bit raw result of a conversion of input.
        std::uint16_t OspreyRaw(int input);
    };

    std::mutex Lock;
    std::vector<Board> Boards;
    bool RealPorts = false;

    // The port boards of the settings (the others are the vendor library's).
    void Configure(const BoardSettings& settings);
    // The live board whose 16 ports hold port; null when none.
    Board* At(std::uint16_t port);
    std::uint8_t Read8(std::uint16_t port);
    void Write8(std::uint16_t port, std::uint8_t value);
    std::uint16_t Read16(std::uint16_t port);
    void Write16(std::uint16_t port, std::uint16_t value);

private:
    std::uint8_t ReadRegister(Board* b, int offset);
    void WriteRegister(Board* b, int offset, std::uint8_t value);
    cSimulatedPorts();
};
