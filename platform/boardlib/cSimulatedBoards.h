// The simulated boards and the vendor library's selection state (slot,
// declared types, bases), one instance per process behind one lock.
#pragma once

#include "BoardSimulation.h"
#include "SimulationSettings.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class cSimulatedBoards {
public:
    static cSimulatedBoards& Instance();

    struct Dma {
        bool on = false;
        std::int16_t* buffer = nullptr;
        std::int32_t blockFrames = 0;
        std::vector<std::int16_t> codes;
        double framePeriodUs = 0;
        std::int64_t t0 = 0;
        std::int64_t filled = 0;  // frames written into the buffer so far
        std::int32_t counter = 0;
    };
    struct Board {
        int type = 0;
        int base = 0;
        SimulatedSignal signal;
        std::map<int, SimulatedSignal> inputs;
        std::uint8_t digitalIn = 0;
        bool dead = false;
        boardsim::BoardView view;
        Dma dma;
        std::int16_t channel = 0;  // SETCHANNEL
        std::int64_t samples = 0;  // single readings taken (the ramp's frame number)
        const SimulatedSignal& SignalOf(int input) const;
    };
    struct Buffer {
        std::unique_ptr<std::int16_t[]> data;
        std::int32_t bytes = 0;
        std::int32_t handle = 0;
    };

    std::mutex Lock;
    std::vector<Board> Boards;
    int Slot = 0;
    int DeclaredTypes[4] = {0, 0, 0, 0};
    int Bases[4] = {0, 0, 0, 0};
    int ClockHz = 10000000;  // SET_TIMER_SCALE
    int InterDelay = 1;
    std::vector<Buffer> Buffers;
    std::int32_t NextHandle = 1;

    // The board that answers at the selected slot's base with its declared
    // type; null when none. Caller holds Lock.
    Board* Selected();
    // Moves the DMA of board b on to now: fills the frames completed since
    // the last look into its buffer and updates its counter.
    void Advance(Board& b);
    // Every board of the settings, and the slots they declare.
    void Configure(const BoardSettings& settings);

private:
    cSimulatedBoards();
};
