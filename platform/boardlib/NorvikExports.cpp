// The vendor library's functions, as the DSP-board and port-board drivers
// bind them by name. Each acts on the board selected last.
#include "cSimulatedBoards.h"

#include "MonotonicClock.h"
#include "PortSpace.h"

#include <QFileInfo>

#include <cstring>

// C linkage keeps the names unmangled, so the drivers can bind them by their exact names. Default
// visibility exports them from the shared library.
#define NORVIK_API extern "C" __attribute__((visibility("default")))

namespace {

using Guard = std::lock_guard<std::mutex>;
// Every export goes through this one instance and holds its Lock for the whole call.
cSimulatedBoards& Sim() { return cSimulatedBoards::Instance(); }

// The path is a base name. Both base.BIN and base.DSL must be files, the BIN exactly the board
// type's image size and the DSL exactly FirmwareDslSize bytes.
bool FirmwareFits(const QString& path, int type) {
    const QFileInfo bin(path + ".BIN"), dsl(path + ".DSL");
    return bin.isFile() && dsl.isFile() && bin.size() == boardsim::FirmwareBinSize(type) &&
           dsl.size() == boardsim::FirmwareDslSize;
}

// The live board at the selected slot, or null (none there, or dead).
cSimulatedBoards::Board* Live() {
    cSimulatedBoards::Board* b = Sim().Selected();
    return b && !b->dead ? b : nullptr;
}

void StartDma(std::int32_t handle, std::int32_t blockFrames, const std::int16_t* codes, std::int32_t count,
              std::int32_t divisor) {
    cSimulatedBoards& sim = Sim();
    cSimulatedBoards::Board* b = Live();
    // Any unmet precondition returns silently, and the board's DMA state stays as it was.
    if (!b || !b->view.firmwareLoaded || blockFrames <= 0 || count <= 0 || divisor <= 0 || !codes) return;
    for (const cSimulatedBoards::Buffer& buffer : sim.Buffers) {
        if (buffer.handle != handle) continue;
        // The buffer must hold blockFrames × count samples of 2 bytes each. For example, 256
        // frames of 4 codes need 2048 bytes. The product is taken in 64 bits so that it cannot
        // overflow.
        if (std::int64_t(blockFrames) * count * 2 > buffer.bytes) return;
        cSimulatedBoards::Dma& d = b->dma;
        d.on = true;
        d.buffer = buffer.data.get();
        d.blockFrames = blockFrames;
        d.codes.assign(codes, codes + count);
        // Frame period in microseconds from the divisor and the clock set by SET_TIMER_SCALE. At
        // 1,000,000 Hz and a divisor of 100, one frame comes every 100 µs.
        d.framePeriodUs = 1e6 * double(divisor) / double(sim.ClockHz);
        d.t0 = MonotonicMicroseconds();
        d.filled = 0;
        // The counter starts at the whole block, blockFrames × count samples, with nothing filled
        // yet.
        d.counter = blockFrames * count;
        b->view.dmaRuns++;
        b->view.blockFrames = blockFrames;
        b->view.divisor = divisor;
        b->view.codes = d.codes;
        b->view.interDelay = sim.InterDelay;
        return;
    }
}

}  // namespace

NORVIK_API void SELECT_SLOT(std::int32_t slot) {
    Guard g(Sim().Lock);
    // A slot outside 0..3 is ignored and the previous selection kept. Every other export indexes
    // the slot arrays by Slot, so this bound keeps them in range.
    if (slot >= 0 && slot <= 3) Sim().Slot = slot;
}

NORVIK_API std::int32_t GET_BOARD_TYPE() {
    Guard g(Sim().Lock);
    return Sim().DeclaredTypes[Sim().Slot];
}

NORVIK_API void SET_BOARD_TYPE(std::int32_t type) {
    Guard g(Sim().Lock);
    Sim().DeclaredTypes[Sim().Slot] = type;
}

NORVIK_API void SETBASEADDRESS(std::int32_t base) {
    Guard g(Sim().Lock);
    Sim().Bases[Sim().Slot] = base;
}

NORVIK_API std::int32_t LOADBIOS(const char* path, std::int32_t) {
    Guard g(Sim().Lock);
    cSimulatedBoards::Board* b = Live();
    // The result is 1 when there is no live board, 2 when the firmware files are missing or the
    // wrong size, and 0 when the firmware is loaded.
    if (!b) return 1;
    // A null path becomes an empty base, so the files looked for are ".BIN" and ".DSL".
    const QString base = QString::fromLocal8Bit(path ? path : "");
    if (!FirmwareFits(base, b->type)) return 2;
    b->view.firmwareLoaded = true;
    b->view.firmwarePath = base;
    return 0;
}

NORVIK_API std::int32_t PLATA_TEST() {
    Guard g(Sim().Lock);
    // The Falcon runs no firmware: it answers when its registers do.
    const int slot = Sim().Slot;
    // A slot declared as type 4 is judged only by its port registers at the slot's base. It gives
    // 0 when they answer and 1 otherwise, like the firmware check below.
    if (Sim().DeclaredTypes[slot] == 4) return ioport::PortBoardAnswers(Sim().Bases[slot], 4) ? 0 : 1;
    cSimulatedBoards::Board* b = Live();
    return b && b->view.firmwareLoaded ? 0 : 1;
}

NORVIK_API void STOP_INTR() {}

NORVIK_API void DMA_OFF() {
    Guard g(Sim().Lock);
    // This uses Selected rather than Live, so DMA can still be stopped on a dead board.
    if (cSimulatedBoards::Board* b = Sim().Selected()) b->dma.on = false;
}

NORVIK_API void ALLOCATEBUFFER(std::int32_t size, void** address, std::int32_t* handle) {
    Guard g(Sim().Lock);
    if (address) *address = nullptr;
    if (handle) *handle = 0;
    // Both outputs are zeroed first, so every refusal leaves a null address and handle 0. The size
    // must lie between 1 byte and 16 MiB.
    if (size <= 0 || size > (1 << 24) || !address || !handle) return;
    cSimulatedBoards::Buffer buffer;
    // Elements are 16-bit, and size/2 + 1 of them leaves room for an odd byte count. The memory is
    // zero-filled. With nothrow, a failed allocation returns nulls instead of throwing through a C
    // interface.
    buffer.data.reset(new (std::nothrow) std::int16_t[std::size_t(size) / 2 + 1]());
    if (!buffer.data) return;
    buffer.bytes = size;
    buffer.handle = Sim().NextHandle++;
    *address = buffer.data.get();
    *handle = buffer.handle;
    Sim().Buffers.push_back(std::move(buffer));
}

NORVIK_API void FREEBUFFER(void* address) {
    Guard g(Sim().Lock);
    auto& buffers = Sim().Buffers;
    // Any DMA pointing into this buffer is stopped before the buffer is erased.
    for (auto& b : Sim().Boards)
        if (b.dma.buffer == address) b.dma.on = false;
    // An address that matches no buffer removes nothing.
    std::erase_if(buffers, [address](const cSimulatedBoards::Buffer& b) { return b.data.get() == address; });
}

NORVIK_API void SETCHANNEL(std::int16_t code) {
    Guard g(Sim().Lock);
    // The code is stored as given. SAMPLE and KADR split it into an input and a range with
    // DecodeChannel.
    if (cSimulatedBoards::Board* b = Live()) b->channel = code;
}

NORVIK_API std::int16_t SAMPLE() {
    Guard g(Sim().Lock);
    cSimulatedBoards::Board* b = Live();
    if (!b) return 0;
    int input = 0, range = 0;
    DecodeChannel(b->channel, &input, &range);
    // The input's signal gets the board's running sample count and the current time in seconds.
    // Each call then advances the count by one.
    return b->SignalOf(input).Code(b->samples++, double(MonotonicMicroseconds()) / 1e6, input, range);
}

NORVIK_API void SET_ADSP_SPEED(std::int32_t) {}

NORVIK_API void SET_TIMER_SCALE(std::int32_t scale) {
    Guard g(Sim().Lock);
    // The scale picks the clock: 1 gives 10 MHz, 10 gives 1 MHz, 100 gives 100 kHz and 200 gives
    // 50 kHz. Any other scale keeps the previous clock but is still recorded in the view.
    const int clocks[][2] = {{1, 10000000}, {10, 1000000}, {100, 100000}, {200, 50000}};
    for (const auto& [s, hz] : clocks)
        if (s == scale) Sim().ClockHz = hz;
    if (cSimulatedBoards::Board* b = Sim().Selected()) b->view.timerScale = scale;
}

NORVIK_API void SET_INTER_DELAY(std::int32_t delay) {
    Guard g(Sim().Lock);
    // This is held for all boards and copied into a board's view at its next DMA start.
    Sim().InterDelay = delay;
}

NORVIK_API void SYNCHRO_MODE(std::int32_t mode, std::int32_t slope, std::int16_t code, std::int16_t level) {
    Guard g(Sim().Lock);
    if (cSimulatedBoards::Board* b = Live()) {
        b->view.synchroMode = mode;
        b->view.synchroSlope = slope;
        b->view.synchroCode = code;
        b->view.synchroLevel = level;
    }
}

NORVIK_API void DMAONE(std::int32_t handle, std::int32_t blockFrames, std::int16_t code, std::int32_t divisor,
                       std::int32_t) {
    Guard g(Sim().Lock);
    // The single code is passed as a list of one.
    StartDma(handle, blockFrames, &code, 1, divisor);
}

NORVIK_API void DMAALL(std::int32_t handle, std::int32_t blockFrames, const std::int16_t* codes, std::int32_t count,
                       std::int32_t divisor, std::int32_t) {
    Guard g(Sim().Lock);
    StartDma(handle, blockFrames, codes, count, divisor);
}

NORVIK_API std::int32_t DMA_COUNTER_IN() {
    Guard g(Sim().Lock);
    cSimulatedBoards::Board* b = Sim().Selected();
    if (!b) return 0;
    // Advance brings the DMA state up to the present time before the counter is read.
    Sim().Advance(*b);
    return b->dma.counter;
}

// One frame at the codes into frame; non-zero when the board does not answer.
NORVIK_API std::int32_t KADR(std::int16_t* frame, const std::int16_t* codes, std::int32_t count) {
    Guard g(Sim().Lock);
    cSimulatedBoards::Board* b = Live();
    if (!b || !frame || !codes || count <= 0) return 1;
    const double t = double(MonotonicMicroseconds()) / 1e6;
    for (std::int32_t k = 0; k < count; ++k) {
        int input = 0, range = 0;
        DecodeChannel(codes[k], &input, &range);
        // All codes in one frame share one time and one sample count. The count advances once per
        // frame, not once per code.
        frame[k] = b->SignalOf(input).Code(b->samples, t, input, range);
    }
    b->samples++;
    b->view.codes.assign(codes, codes + count);
    return 0;
}

NORVIK_API void SET_DA_NUMBER(std::int32_t, std::int32_t) {}

namespace {
void OutputDac(std::int16_t code, bool stream) {
    Guard g(Sim().Lock);
    if (cSimulatedBoards::Board* b = Live()) {
        b->view.dac = code;
        b->view.dacWrites++;
        b->view.dacStreamed = stream;
    }
}
// The Hobby's port sits behind its signal processor and answers only the
// DSP_ functions; the other boards answer only the plain ones.
bool PortAnswers(const cSimulatedBoards::Board& b, bool dsp) { return (b.type == 8) == dsp; }
std::uint8_t InputByte(bool dsp) {
    Guard g(Sim().Lock);
    cSimulatedBoards::Board* b = Live();
    // A dead board, or a port called through the wrong kind of function, reads as 0.
    return b && PortAnswers(*b, dsp) ? b->digitalIn : 0;
}
void OutputByte(std::uint8_t value, bool dsp) {
    Guard g(Sim().Lock);
    if (cSimulatedBoards::Board* b = Live(); b && PortAnswers(*b, dsp)) b->view.digitalOut = value;
}
}  // namespace

NORVIK_API void OUTDA(std::int16_t code) { OutputDac(code, false); }
NORVIK_API void STREAM_OUTDA(std::int16_t code) { OutputDac(code, true); }
NORVIK_API std::uint8_t INPBYTE() { return InputByte(false); }
NORVIK_API void OUTBYTE(std::uint8_t value) { OutputByte(value, false); }
NORVIK_API std::uint8_t DSP_INPBYTE() { return InputByte(true); }
NORVIK_API void DSP_OUTBYTE(std::uint8_t value) { OutputByte(value, true); }

// Port access of the port boards goes to the port space; a refused access
// reads as all ones, as a port without a board does.
NORVIK_API std::uint8_t IN_BYTE(std::int32_t port) {
    // A refused read returns all ones, whatever PortRead8 left in value.
    std::uint8_t value = 0xFF;
    return PortRead8(std::uint16_t(port), &value) ? value : 0xFF;
}
NORVIK_API void OUT_BYTE(std::int32_t port, std::uint8_t value) { PortWrite8(std::uint16_t(port), value); }
NORVIK_API std::uint16_t IN_WORD(std::int32_t port) {
    std::uint16_t value = 0xFFFF;
    // A refused read returns all ones, as for IN_BYTE.
    return PortRead16(std::uint16_t(port), &value) ? value : 0xFFFF;
}
NORVIK_API void OUT_WORD(std::int32_t port, std::uint16_t value) { PortWrite16(std::uint16_t(port), value); }
