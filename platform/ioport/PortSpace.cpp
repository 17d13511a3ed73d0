#include "PortSpace.h"

#include "cSimulatedPorts.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define QUILL_HAS_PORT_IO 1
#endif

namespace {

using Guard = std::lock_guard<std::mutex>;
cSimulatedPorts& Ports() { return cSimulatedPorts::Instance(); }

thread_local QString lastError;

#ifdef QUILL_HAS_PORT_IO
// Asks the kernel for the ports once; the answer holds for the process.
bool GrantPorts(std::uint16_t port, int width) {
    static std::mutex lock;
    static std::set<std::uint16_t> granted;
    Guard guard(lock);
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

bool Real() {
    Guard guard(Ports().Lock);
    return Ports().RealPorts;
}

[[maybe_unused]] bool RealUnavailable() {
    lastError = QStringLiteral("Real port access exists only on x86 processors");
    return false;
}

}  // namespace

bool PortRead8(std::uint16_t port, std::uint8_t* value) {
    if (Real()) {
#ifdef QUILL_HAS_PORT_IO
        if (!GrantPorts(port, 1)) return false;
        *value = inb(port);
        return true;
#else
        return RealUnavailable();
#endif
    }
    Guard guard(Ports().Lock);
    *value = Ports().Read8(port);
    return true;
}

bool PortWrite8(std::uint16_t port, std::uint8_t value) {
    if (Real()) {
#ifdef QUILL_HAS_PORT_IO
        if (!GrantPorts(port, 1)) return false;
        outb(value, port);
        return true;
#else
        return RealUnavailable();
#endif
    }
    Guard guard(Ports().Lock);
    Ports().Write8(port, value);
    return true;
}

bool PortRead16(std::uint16_t port, std::uint16_t* value) {
    if (Real()) {
#ifdef QUILL_HAS_PORT_IO
        if (!GrantPorts(port, 2)) return false;
        *value = inw(port);
        return true;
#else
        return RealUnavailable();
#endif
    }
    Guard guard(Ports().Lock);
    *value = Ports().Read16(port);
    return true;
}

bool PortWrite16(std::uint16_t port, std::uint16_t value) {
    if (Real()) {
#ifdef QUILL_HAS_PORT_IO
        if (!GrantPorts(port, 2)) return false;
        outw(value, port);
        return true;
#else
        return RealUnavailable();
#endif
    }
    Guard guard(Ports().Lock);
    Ports().Write16(port, value);
    return true;
}

QString PortAccessError() { return lastError; }

namespace ioport {

bool ConfigurePortBoards(const QString& settingsText) {
    Guard guard(Ports().Lock);
    return Ports().Configure(settingsText);
}

PortBoardView InspectPortBoard(int board) {
    Guard guard(Ports().Lock);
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
