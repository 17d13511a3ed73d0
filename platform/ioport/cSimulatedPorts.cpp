/*
 * Simulates the port registers of Falcon, Osprey and Harrier boards for the whole process.
 * Configure turns the settings' boards into Board records. Read8 and Write8 find the board whose
 * 16-port window holds a port, log the access and pass it to the register handler for that board
 * type. A write to a start register runs the conversion at once through Convert or OspreyRaw and
 * stores it in result, and later reads return parts of it. pollsLeft makes one status read after
 * each start report the conversion as busy.
 */
#include "cSimulatedPorts.h"

#include "MonotonicClock.h"
#include "SimulationSettings.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcPorts, "platform.ioport")

namespace {

constexpr int Falcon = 4, Osprey = 101, Harrier = 102;
// Cap on each board's control and access logs; entries past it are dropped and the earliest are
// kept.
constexpr std::size_t MaxControlLog = 4096;
// The Osprey is jumpered for +/-10 V (0-10 V unipolar): 200 counts per volt
// about its zero code.
constexpr double OspreyCountsPerVolt = 200;

void LogControl(cSimulatedPorts::Board& b, std::uint8_t value) {
    if (b.view.controls.size() < MaxControlLog) b.view.controls.push_back(value);
}

void LogAccess(cSimulatedPorts::Board& b, bool write, int offset, std::uint8_t value) {
    if (b.view.accesses.size() < MaxControlLog)
        b.view.accesses.push_back({write, std::uint8_t(offset), value});
}

}  // namespace

// Configure must run first because it sets RealPorts from the file; QUILLMETER_REAL_PORTS, when
// set, then overrides that.
cSimulatedPorts::cSimulatedPorts() {
    Configure(FileBoardSettings());
    if (const char* real = std::getenv("QUILLMETER_REAL_PORTS")) RealPorts = SettingFlag(QString::fromLatin1(real));
}

cSimulatedPorts& cSimulatedPorts::Instance() {
    // Built on the first call from the file's boards, then shared by every caller in the process.
    static cSimulatedPorts ports;
    return ports;
}

// Replaces every board, so conversion counts, logs and register state start again from zero;
// boards of any other type are skipped.
void cSimulatedPorts::Configure(const BoardSettings& settings) {
    Boards.clear();
    RealPorts = settings.realPorts;
    for (const BoardSetting& s : settings.boards) {
        if (s.type != Falcon && s.type != Osprey && s.type != Harrier) continue;
        Board board;
        board.type = s.type;
        board.base = s.base;
        board.signal = s.signal;
        board.inputs = s.inputs;
        board.digitalIn = s.digitalIn;
        board.dead = s.dead;
        board.unipolar = s.unipolar;
        board.inputCount = s.inputCount;
        Boards.push_back(std::move(board));
    }
}

// Boards are searched in order, and the first live one whose window base..base+15 holds port wins;
// a dead board answers like an empty port.
cSimulatedPorts::Board* cSimulatedPorts::At(std::uint16_t port) {
    for (Board& b : Boards)
        if (!b.dead && port >= b.base && port < b.base + 16) return &b;
    return nullptr;
}

// Returns an offset-binary code (signed code + 2048) and counts the conversion for input; k is
// that input's number of earlier conversions.
std::uint16_t cSimulatedPorts::Board::Convert(int input, int range) {
    const std::int64_t k = converted[input]++;
    view.conversions++;
    // A board-wide ramp with no override for this input steps 32 codes per conversion, shifted by
    // the input: k 0 and input 3 give -2045, returned as 3. Otherwise the input's own signal, else
    // the board's, gives the code for k, the clock in seconds and the range.
    const std::int16_t code = signal.kind == SimulatedSignal::Kind::Ramp && !inputs.count(input)
                                  ? std::int16_t(((k * 32 + input) % 4096) - 2048)
                                  : (inputs.count(input) ? inputs[input] : signal)
                                        .Code(k, double(MonotonicMicroseconds()) / 1e6, input, range);
    return std::uint16_t(code + 2048);
}

std::uint16_t cSimulatedPorts::Board::OspreyRaw(int input) {
    const std::int64_t k = converted[input]++;
    view.conversions++;
    const SimulatedSignal& s = inputs.count(input) ? inputs[input] : signal;
    // A ramp gives raw counts directly, here even when it is set for one input only: k 2 and input
    // 5 give 69.
    if (s.kind == SimulatedSignal::Kind::Ramp) return std::uint16_t((k * 32 + input) % 4096);
    const double zero = unipolar ? 1023 : 2047;
    const double raw = zero + s.Volts(double(MonotonicMicroseconds()) / 1e6, input) * OspreyCountsPerVolt;
    // Volts are scaled about the zero code and clamped to 12 bits: bipolar 2.5 V gives 2047 + 500
    // = 2547, and 12 V gives 4447, which reads as 4095.
    return std::uint16_t(std::lround(std::clamp(raw, 0.0, 4095.0)));
}

std::uint8_t cSimulatedPorts::Read8(std::uint16_t port) {
    Board* b = At(port);
    // An unmapped port reads as all ones and is not logged.
    if (!b) return 0xFF;
    const std::uint8_t value = ReadRegister(b, port - b->base);
    LogAccess(*b, false, port - b->base, value);
    return value;
}

std::uint8_t cSimulatedPorts::ReadRegister(Board* b, int offset) {
    switch (b->type) {
    case Falcon:
        if (offset == 3) return b->digitalIn;
        return 0xFF;
    case Osprey:
        // Offset 0 puts the result's low nibble above the channel, and offset 1 holds the upper
        // eight bits: result 0x9AB on channel 5 reads 0xB5, then 0x9A.
        if (offset == 0) return std::uint8_t(((b->result & 0x0F) << 4) | (b->resultChannel & 0x0F));
        if (offset == 1) return std::uint8_t(b->result >> 4);
        if (offset == 8) {
            // Bit 0x40 mirrors unipolar and 0x20 the 16-input setting; 0x80 is set on exactly one
            // read after each start, and that read uses up the poll.
            std::uint8_t status = std::uint8_t((b->unipolar ? 0x40 : 0) | (b->inputCount == 16 ? 0x20 : 0));
            if (b->pollsLeft > 0) {
                --b->pollsLeft;
                status |= 0x80;
            }
            return status;
        }
        return 0xFF;
    case Harrier:
        if (offset == 2) {
            // The Harrier reports busy as 0x00 once after a start, then 0x80 on every later read.
            if (b->pollsLeft > 0) {
                --b->pollsLeft;
                return 0x00;
            }
            return 0x80;
        }
        if (offset == 4) return std::uint8_t(b->result & 0xFF);
        // Channel in the high nibble, result bits 8..11 in the low nibble.
        if (offset == 5) return std::uint8_t(((b->resultChannel & 0x0F) << 4) | ((b->result >> 8) & 0x0F));
        return 0xFF;
    default:
        return 0xFF;
    }
}

void cSimulatedPorts::Write8(std::uint16_t port, std::uint8_t value) {
    Board* b = At(port);
    // Writes to unmapped ports are dropped without logging.
    if (!b) return;
    LogAccess(*b, true, port - b->base, value);
    WriteRegister(b, port - b->base, value);
}

void cSimulatedPorts::WriteRegister(Board* b, int offset, std::uint8_t value) {
    switch (b->type) {
    case Falcon:
        if (offset == 2) {
            b->control = value;
            LogControl(*b, value);
        } else if (offset == 3) {
            b->view.digitalOut = value;
        } else if (offset == 4) {
            // Converts the input the control byte selects now; the gain bits give the range.
            const int input = (b->control & 0x0F) + ((b->control & 0x10) ? 16 : 0);
            // The top two control bits pick the range: gain 2 gives range 1, gain 1 gives range 2,
            // and gains 0 and 3 give range 0. Control 0x93 converts input 3 + 16 = 19 at range 1.
            const int gain = b->control >> 6;
            const int range = gain == 2 ? 1 : gain == 1 ? 2 : 0;
            // The Falcon keeps the signed code as 16 bits, which Read16 at the base returns whole.
            b->result = std::uint16_t(std::int16_t(b->Convert(input, range) - 2048));
        }
        return;
    case Osprey:
        if (offset == 2) {
            // The low nibble is the first input of the scan and the high nibble the last; each new
            // scan starts at first.
            b->first = value & 0x0F;
            b->last = value >> 4;
            b->current = b->first;
            LogControl(*b, value);
        } else if (offset == 0) {
            // Each start converts the current input, wrapped to inputCount, then steps on, going
            // back to first after last. After writing 0x31, starts convert inputs 1, 2, 3, 1 and
            // so on; with first above last, every start repeats first.
            const int input = b->current % b->inputCount;
            b->result = b->OspreyRaw(input);
            b->resultChannel = input;
            b->pollsLeft = 1;
            b->current = b->current >= b->last ? b->first : b->current + 1;
        }
        return;
    case Harrier:
        if (offset == 5) {
            b->control = value & 0x0F;
            LogControl(*b, value);
        } else if (offset == 4) {
            // The Harrier always converts at range 0; the code is masked to 12 bits, and the
            // channel is kept for the echo at offset 5.
            b->result = std::uint16_t(b->Convert(b->control, 0) & 0x0FFF);
            b->resultChannel = b->control;
            b->pollsLeft = 1;
        }
        return;
    default:
        return;
    }
}

std::uint16_t cSimulatedPorts::Read16(std::uint16_t port) {
    Board* b = At(port);
    if (!b) return 0xFFFF;
    // The Falcon's word register at the base returns the signed result without going through
    // Read8, so the read is not logged.
    if (b->type == Falcon && port == b->base) return b->result;
    // Other words are two byte reads, low then high, each with its register effects and log entry,
    // so reading a status register this way uses up its poll.
    return std::uint16_t(Read8(port) | (Read8(std::uint16_t(port + 1)) << 8));
}

void cSimulatedPorts::Write16(std::uint16_t port, std::uint16_t value) {
    Board* b = At(port);
    if (!b) return;
    if (b->type == Falcon && port == b->base) {
        // A word written to the Falcon base sets the DAC to value - 2048: 3072 gives 1024.
        b->view.dac = std::int16_t(int(value) - 2048);
        return;
    }
    // The low byte goes first: on a Harrier, a word written at base+4 starts a conversion before
    // its high byte sets the channel.
    Write8(port, std::uint8_t(value & 0xFF));
    Write8(std::uint16_t(port + 1), std::uint8_t(value >> 8));
}
