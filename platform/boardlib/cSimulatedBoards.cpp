#include "cSimulatedBoards.h"

#include "MonotonicClock.h"
#include "PortSpace.h"
#include "SimulationSettings.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcBoards, "platform.boardlib")

namespace {

// One [Board...] section into a board; false names the key that is wrong.
bool ReadBoard(const QList<std::pair<QString, QString>>& keys, cSimulatedBoards::Board& board, int* slot,
               QString* wrong) {
    for (const auto& [key, value] : keys) {
        bool ok = false;
        const QString k = key.toLower();
        if (k == "type") {
            board.type = BoardTypeFromText(value, &ok);
        } else if (k == "base") {
            board.base = SettingNumber(value, &ok);
        } else if (k == "slot") {
            *slot = SettingNumber(value, &ok);
            ok = ok && *slot >= 0 && *slot <= 3;
        } else if (k == "signal") {
            ok = board.signal.Parse(value);
        } else if (k.startsWith("input") && k != "inputs") {
            const int input = k.mid(5).toInt(&ok);
            ok = ok && input >= 0 && input < 32 && board.inputs[input].Parse(value);
        } else if (k == "digitalin") {
            const int v = SettingNumber(value, &ok);
            ok = ok && v >= 0 && v <= 255;
            board.digitalIn = std::uint8_t(v);
        } else if (k == "dead") {
            ok = true;
            board.dead = SettingFlag(value);
        } else {
            ok = true;  // a port board's own keys
        }
        if (!ok) {
            *wrong = key + "=" + value;
            return false;
        }
    }
    return true;
}

}  // namespace

const SimulatedSignal& cSimulatedBoards::Board::SignalOf(int input) const {
    const auto found = inputs.find(input);
    return found != inputs.end() ? found->second : signal;
}

cSimulatedBoards::cSimulatedBoards() {
    // A damaged file leaves the boards read before the fault.
    if (!Configure(ReadSimulationSettings()))
        qCWarning(lcBoards) << "board settings" << SimulationSettingsFile() << "stop at a line that cannot be read";
}

cSimulatedBoards& cSimulatedBoards::Instance() {
    static cSimulatedBoards boards;
    return boards;
}

bool cSimulatedBoards::Configure(const QString& text) {
    Boards.clear();
    std::fill(std::begin(DeclaredTypes), std::end(DeclaredTypes), 0);
    std::fill(std::begin(Bases), std::end(Bases), 0);
    Slot = 0;
    QList<SettingsSection> sections;
    QString wrong;
    if (!ParseSimulationSettings(text, &sections, &wrong)) {
        qCWarning(lcBoards) << "board settings: cannot read" << wrong;
        return false;
    }
    for (const auto& [name, keys] : sections) {
        if (!name.startsWith("Board", Qt::CaseInsensitive)) continue;
        Board board;
        int slot = -1;
        QString wrong;
        if (!ReadBoard(keys, board, &slot, &wrong)) {
            qCWarning(lcBoards) << "board settings: section" << name << "cannot use" << wrong;
            return false;
        }
        if (slot >= 0) {
            DeclaredTypes[slot] = board.type;
            Bases[slot] = board.base;
        }
        Boards.push_back(std::move(board));
    }
    return true;
}

cSimulatedBoards::Board* cSimulatedBoards::Selected() {
    if (!DeclaredTypes[Slot]) return nullptr;
    for (Board& b : Boards)
        if (b.type == DeclaredTypes[Slot] && b.base == Bases[Slot]) return &b;
    return nullptr;
}

void cSimulatedBoards::Advance(Board& b) {
    Dma& d = b.dma;
    if (!d.on || b.dead || d.blockFrames <= 0) return;
    const auto count = std::int64_t(d.codes.size());
    const std::int64_t frames = std::int64_t(double(MonotonicMicroseconds() - d.t0) / d.framePeriodUs);
    // Frames older than one block were overwritten on the board anyway.
    std::int64_t f = std::max(d.filled, frames - d.blockFrames);
    for (; f < frames; ++f) {
        std::int16_t* slot = d.buffer + (f % d.blockFrames) * count;
        const double t = double(f) * d.framePeriodUs / 1e6;
        for (std::int64_t k = 0; k < count; ++k) {
            int input = 0, range = 0;
            DecodeChannel(d.codes[std::size_t(k)], &input, &range);
            slot[k] = b.SignalOf(input).Code(f, t, input, range);
        }
    }
    d.filled = frames;
    d.counter = std::int32_t(count * (d.blockFrames - frames % d.blockFrames));
}

namespace boardsim {

bool ConfigureBoards(const QString& settingsText) {
    cSimulatedBoards& sim = cSimulatedBoards::Instance();
    std::lock_guard<std::mutex> guard(sim.Lock);
    const bool ports = ioport::ConfigurePortBoards(settingsText);
    return sim.Configure(settingsText) && ports;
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
    BoardView view = sim.Boards[std::size_t(board)].view;
    view.dmaRunning = sim.Boards[std::size_t(board)].dma.on;
    view.buffersHeld = int(sim.Buffers.size());
    return view;
}

int DeclaredType(int slot) {
    cSimulatedBoards& sim = cSimulatedBoards::Instance();
    std::lock_guard<std::mutex> guard(sim.Lock);
    return slot >= 0 && slot <= 3 ? sim.DeclaredTypes[slot] : 0;
}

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
