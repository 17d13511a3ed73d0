/*
 * Sends each port read or write either to the processor's port instructions or to the process-wide
 * simulated boards, choosing by the RealPorts flag at every access. Real access first asks the
 * kernel for permission through ioperm and remembers the granted ports. Failures leave their
 * reason in a per-thread message that PortAccessError returns. The ioport functions configure and
 * inspect the simulated boards under the same lock that every simulated access takes.
 */
#include "PortSpace.h"

#include "cSimulatedPorts.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define QUILL_HAS_PORT_IO 1
#else
// No port instructions on this processor: real access is refused before these could run.
namespace {
std::uint8_t inb(std::uint16_t) { return 0xFF; }
std::uint16_t inw(std::uint16_t) { return 0xFFFF; }
void outb(std::uint8_t, std::uint16_t) {}
void outw(std::uint16_t, std::uint16_t) {}
}  // namespace
#endif

namespace {

using Guard = std::lock_guard<std::mutex>;
cSimulatedPorts& Ports() { return cSimulatedPorts::Instance(); }

// Kept per thread, so one thread's refusal does not overwrite another's reason; successes do not
// clear it, so it holds the last failure.
thread_local QString lastError;

#ifdef QUILL_HAS_PORT_IO
// Asks the kernel for the ports once; the answer holds for the process.
bool GrantPorts(std::uint16_t port, int width) {
    static std::mutex lock;
    static std::set<std::uint16_t> granted;
    Guard guard(lock);
    // A word access needs both of its ports: a grant for 0x300 alone does not cover a 16-bit
    // access there, which asks ioperm for 0x300 and 0x301.
    if (granted.count(port) && (width == 1 || granted.count(std::uint16_t(port + 1)))) return true;
    if (ioperm(port, unsigned(width), 1) != 0) {
        lastError = QStringLiteral("Port access refused (it needs root or CAP_SYS_RAWIO): %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    for (int i = 0; i < width; ++i) granted.insert(std::uint16_t(port + i));
    return true;
}
#endif

bool RealPorts() {
    Guard guard(Ports().Lock);
    return Ports().RealPorts;
}

[[maybe_unused]] bool RealUnavailable() {
    lastError = QStringLiteral("Real port access exists only on x86 processors");
    return false;
}

// Real ports when configured, else the simulated boards.
template <class Real, class Simulated>
bool Access(std::uint16_t port, int width, Real real, Simulated simulated) {
    // The flag is read under the lock, but the lock is released before a real access, so no lock
    // is held across the port instruction.
    if (RealPorts()) {
#ifdef QUILL_HAS_PORT_IO
        if (!GrantPorts(port, width)) return false;
        real();
        return true;
#else
        (void)port;
        (void)width;
        (void)real;
        return RealUnavailable();
#endif
    }
    // The simulated boards are shared state, and every use of them holds this one lock.
    Guard guard(Ports().Lock);
    simulated(Ports());
    return true;
}

}  // namespace

bool PortRead8(std::uint16_t port, std::uint8_t* value) {
    return Access(port, 1, [&] { *value = inb(port); }, [&](cSimulatedPorts& p) { *value = p.Read8(port); });
}

bool PortWrite8(std::uint16_t port, std::uint8_t value) {
    return Access(port, 1, [&] { outb(value, port); }, [&](cSimulatedPorts& p) { p.Write8(port, value); });
}

bool PortRead16(std::uint16_t port, std::uint16_t* value) {
    return Access(port, 2, [&] { *value = inw(port); }, [&](cSimulatedPorts& p) { *value = p.Read16(port); });
}

bool PortWrite16(std::uint16_t port, std::uint16_t value) {
    return Access(port, 2, [&] { outw(value, port); }, [&](cSimulatedPorts& p) { p.Write16(port, value); });
}

QString PortAccessError() { return lastError; }

namespace ioport {

void ConfigurePortBoards(const BoardSettings& settings) {
    Guard guard(Ports().Lock);
    Ports().Configure(settings);
}

PortBoardView InspectPortBoard(int board) {
    Guard guard(Ports().Lock);
    // An index outside the boards gives an empty view instead of failing.
    if (board < 0 || std::size_t(board) >= Ports().Boards.size()) return {};
    return Ports().Boards[std::size_t(board)].view;
}

void SetPortBoardDead(int board, bool dead) {
    Guard guard(Ports().Lock);
    if (board >= 0 && std::size_t(board) < Ports().Boards.size()) Ports().Boards[std::size_t(board)].dead = dead;
}

bool PortBoardAnswers(int base, int type) {
    Guard guard(Ports().Lock);
    for (const cSimulatedPorts::Board& b : Ports().Boards)
        if (b.base == base && b.type == type && !b.dead) return true;
    return false;
}

}  // namespace ioport
