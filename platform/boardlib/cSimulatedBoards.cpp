/*
 * Holds the process's simulated boards and the selection state (slot, declared types, bases) that
 * the boardsim functions read and change under the instance's Lock. Configure rebuilds every board
 * from the settings and clears the selection, and the constructor applies FileBoardSettings()
 * once, on the first Instance call. Selected matches the current slot's declared type and base to
 * a board. Advance fills a running DMA buffer with the codes of the frames the monotonic clock
 * says are complete. Each boardsim function takes Lock first, so any other caller of Selected or
 * Advance must hold it too.
 */
#include "cSimulatedBoards.h"

#include "MonotonicClock.h"
#include "PortSpace.h"
#include "SimulationSettings.h"

#include <algorithm>

// An input with its own entry in inputs uses that signal; every other input falls back to the
// board's signal.
const SimulatedSignal& cSimulatedBoards::Board::SignalOf(int input) const {
    const auto found = inputs.find(input);
    return found != inputs.end() ? found->second : signal;
}

cSimulatedBoards::cSimulatedBoards() { Configure(FileBoardSettings()); }

cSimulatedBoards& cSimulatedBoards::Instance() {
    static cSimulatedBoards boards;
    return boards;
}

void cSimulatedBoards::Configure(const BoardSettings& settings) {
    Boards.clear();
    // Slots declared by earlier settings must not survive: a slot not declared now reads type 0,
    // which Selected treats as no board.
    std::fill(std::begin(DeclaredTypes), std::end(DeclaredTypes), 0);
    std::fill(std::begin(Bases), std::end(Bases), 0);
    Slot = 0;
    for (const BoardSetting& s : settings.boards) {
        Board board;
        board.type = s.type;
        board.base = s.base;
        board.signal = s.signal;
        board.inputs = s.inputs;
        board.digitalIn = s.digitalIn;
        board.dead = s.dead;
        // A board with a negative slot is still simulated but declares no slot, so Selected never
        // picks it.
        if (s.slot >= 0) {
            DeclaredTypes[s.slot] = s.type;
            Bases[s.slot] = s.base;
        }
        Boards.push_back(std::move(board));
    }
}

cSimulatedBoards::Board* cSimulatedBoards::Selected() {
    if (!DeclaredTypes[Slot]) return nullptr;
    // Type 0 marks an undeclared slot. When several boards share type and base, the first in
    // settings order wins.
    for (Board& b : Boards)
        if (b.type == DeclaredTypes[Slot] && b.base == Bases[Slot]) return &b;
    return nullptr;
}

void cSimulatedBoards::Advance(Board& b) {
    Dma& d = b.dma;
    // Nothing is written while stopped or on a dead board, and a block size of 0 would make the
    // modulo below divide by zero.
    if (!d.on || b.dead || d.blockFrames <= 0) return;
    const auto count = std::int64_t(d.codes.size());
    // Frames completed since t0, truncated: with framePeriodUs 100 and 2500 µs elapsed, frames is
    // 25.
    const std::int64_t frames = std::int64_t(double(MonotonicMicroseconds() - d.t0) / d.framePeriodUs);
    // Frames older than one block were overwritten on the board anyway.
    std::int64_t f = std::max(d.filled, frames - d.blockFrames);
    // Example: blockFrames 10, filled 3, frames 25 gives f from max(3, 15) = 15, so frames 15 to
    // 24 land in ring slots 5 to 9 and then 0 to 4.
    for (; f < frames; ++f) {
        // The buffer is a ring of blockFrames frames, each holding count interleaved channel
        // codes; frame f goes to position f % blockFrames.
        std::int16_t* slot = d.buffer + (f % d.blockFrames) * count;
        // The frame's time in seconds since the DMA started, passed to the signal with the frame
        // number.
        const double t = double(f) * d.framePeriodUs / 1e6;
        for (std::int64_t k = 0; k < count; ++k) {
            int input = 0, range = 0;
            DecodeChannel(d.codes[std::size_t(k)], &input, &range);
            slot[k] = b.SignalOf(input).Code(f, t, input, range);
        }
    }
    d.filled = frames;
    // Samples left before the ring wraps: with 2 channels, blockFrames 10 and frames 25, counter
    // is 2 × (10 − 5) = 10.
    d.counter = std::int32_t(count * (d.blockFrames - frames % d.blockFrames));
}

namespace boardsim {

// The port boards and the simulated boards are both reconfigured while Lock is held. Returns true
// only when the reader refused no line.
bool ConfigureBoards(const QString& settingsText) {
    // Read once for both: each line that cannot be used is reported once.
    const BoardSettings settings = ReadBoardSettings(settingsText, QStringLiteral("board settings"));
    cSimulatedBoards& sim = cSimulatedBoards::Instance();
    std::lock_guard<std::mutex> guard(sim.Lock);
    ioport::ConfigurePortBoards(settings);
    sim.Configure(settings);
    return settings.refused == 0;
}

int BoardCount() {
    cSimulatedBoards& sim = cSimulatedBoards::Instance();
    std::lock_guard<std::mutex> guard(sim.Lock);
    return int(sim.Boards.size());
}

void SetDead(int board, bool dead) {
    cSimulatedBoards& sim = cSimulatedBoards::Instance();
    std::lock_guard<std::mutex> guard(sim.Lock);
    if (board < 0 || std::size_t(board) >= sim.Boards.size()) return;
    // What was completed before it died is still in the buffer.
    sim.Advance(sim.Boards[std::size_t(board)]);
    sim.Boards[std::size_t(board)].dead = dead;
}

void SetDigitalIn(int board, std::uint8_t value) {
    cSimulatedBoards& sim = cSimulatedBoards::Instance();
    std::lock_guard<std::mutex> guard(sim.Lock);
    if (board >= 0 && std::size_t(board) < sim.Boards.size()) sim.Boards[std::size_t(board)].digitalIn = value;
}

BoardView Inspect(int board) {
    cSimulatedBoards& sim = cSimulatedBoards::Instance();
    std::lock_guard<std::mutex> guard(sim.Lock);
    if (board < 0 || std::size_t(board) >= sim.Boards.size()) return {};
    // A copy of the stored view with two fields filled in now; buffersHeld counts the buffers of
    // all boards, not of this one. Out of range gives a default BoardView.
    BoardView view = sim.Boards[std::size_t(board)].view;
    view.dmaRunning = sim.Boards[std::size_t(board)].dma.on;
    view.buffersHeld = int(sim.Buffers.size());
    return view;
}

int DeclaredType(int slot) {
    cSimulatedBoards& sim = cSimulatedBoards::Instance();
    std::lock_guard<std::mutex> guard(sim.Lock);
    // Slots outside 0 to 3 read as undeclared.
    return slot >= 0 && slot <= 3 ? sim.DeclaredTypes[slot] : 0;
}

// Known board types have a fixed size; any other type gives 0.
std::int64_t FirmwareBinSize(int type) {
    switch (type) {
    case 1:
        return 4700;
    case 3:
        return 9596;
    case 8:
        return 5076;
    default:
        return 0;
    }
}

}  // namespace boardsim
