/*
 * Implements SerialLine over a terminal device with POSIX termios. Open claims the device with a
 * non-blocking open, an advisory flock and TIOCEXCL, then flushes stale input and checks for modem
 * lines. Configure sets raw mode with the chosen framing and flow control. Reads and writes wait
 * at most a short poll. A hang-up or read error sets unplugged_, and nothing here clears it again;
 * the destructor ends exclusive mode and closes the descriptor.
 */
#include "TermiosLine.h"

#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSerial, "platform.serial")

namespace {

QString ErrnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Any other speed, such as 14400, gives 0, which Configure reports as not supported.
speed_t SpeedConstant(int speed) {
    switch (speed) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return 0;
    }
}

// What a pseudo-terminal answers to the modem-line ioctls.
bool NoModemLines(int code) { return code == ENOTTY || code == EINVAL; }

}  // namespace

std::unique_ptr<TermiosLine> TermiosLine::Open(const QString& path, QString* error) {
    // O_NONBLOCK keeps open from waiting for carrier and makes reads return at once; O_NOCTTY
    // keeps the device from becoming the controlling terminal.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = path + ": " + ErrnoText(errno);
        return nullptr;
    }
    // Turns away files that opened fine but are not terminals.
    if (!isatty(fd)) {
        ::close(fd);
        *error = path + ": not a serial device";
        return nullptr;
    }
    // Another program holding the port keeps it (root ignores TIOCEXCL, so
    // the advisory lock is what two of our programs agree on).
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        *error = path + ": " + (code == EWOULDBLOCK ? QStringLiteral("in use") : ErrnoText(code));
        return nullptr;
    }
    // The result is not checked, so a device that refuses exclusive mode still opens.
    ioctl(fd, TIOCEXCL);
    // A fresh open starts with an empty input: what the device sent while
    // the port was closed is stale.
    tcflush(fd, TCIFLUSH);
    int lines = 0;
    // A success, or any error other than the pseudo-terminal ones, counts as having modem lines.
    const bool modem = ioctl(fd, TIOCMGET, &lines) == 0 || !NoModemLines(errno);
    qCDebug(lcSerial) << "opened" << path << (modem ? "with" : "without") << "modem lines";
    return std::unique_ptr<TermiosLine>(new TermiosLine(fd, modem));
}

TermiosLine::~TermiosLine() {
    if (fd_ >= 0) {
        // Ends exclusive mode before closing so the next opener is not refused.
        ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }
}

bool TermiosLine::Configure(const LineSettings& s, int handshaking, QString* error) {
    termios t{};
    if (tcgetattr(fd_, &t) != 0) {
        *error = ErrnoText(errno);
        return false;
    }
    // Raw mode turns off echo, line editing and character translation, so bytes pass through
    // unchanged.
    cfmakeraw(&t);
    const speed_t speed = SpeedConstant(s.Speed);
    if (speed == 0) {
        *error = QString("speed %1 is not supported").arg(s.Speed);
        return false;
    }
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    // All framing bits are cleared first, so a change from 7,e,2 to 8,n,1 leaves none of the old
    // bits behind.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CLOCAL ignores carrier detect so losing CD does not hang up the line; CREAD turns on the
    // receiver.
    t.c_cflag |= CREAD | CLOCAL;
    switch (s.DataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;  // 4 data bits do not exist on this side
    }
    switch (s.Parity) {
    case 'e': t.c_cflag |= PARENB; break;
    case 'o': t.c_cflag |= PARENB | PARODD; break;
    // Mark and space parity use CMSPAR; mark adds PARODD and space leaves it out.
    case 'm': t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 's': t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    // StopBits2 of 3 or 4 (1.5 or 2 stop bits) both set the two-stop-bit flag.
    if (s.StopBits2 > 2) t.c_cflag |= CSTOPB;
    // Handshaking 2 or 3 turns on RTS/CTS, 1 or 3 turns on XON/XOFF, and 0 turns on neither.
    if (handshaking == 2 || handshaking == 3) t.c_cflag |= CRTSCTS;
    if (handshaking == 1 || handshaking == 3) t.c_iflag |= IXON | IXOFF;
    // VMIN 0 and VTIME 0 make read return at once with what is waiting, 0 when nothing is.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSANOW, &t) != 0) {
        *error = ErrnoText(errno);
        return false;
    }
    return true;
}

// Polls without waiting. It sets unplugged_ only when a hang-up or error is reported and no bytes
// wait, or when the waiting count cannot be read.
bool TermiosLine::CheckHangup() {
    pollfd p{fd_, POLLIN, 0};
    int waiting = 0;
    // A hung-up line still hands out what it had received before.
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) &&
        (ioctl(fd_, FIONREAD, &waiting) != 0 || waiting == 0))
        unplugged_ = true;
    return unplugged_;
}

bool TermiosLine::ReadAvailable(QByteArray& into, qint64 max) {
    if (unplugged_) return false;
    char chunk[4096];
    // Reads in chunks up to max: with max 10000 and 6000 bytes waiting, it reads 4096, then 1904,
    // then a read that finds nothing ends the loop.
    while (max > 0) {
        const ssize_t n = ::read(fd_, chunk, std::min<qint64>(max, sizeof chunk));
        if (n > 0) {
            into.append(chunk, n);
            max -= n;
            continue;
        }
        // A raw terminal reads 0 bytes when none wait; only a hang-up says
        // the peer is gone. EIO: the device or the pseudo-terminal's far side went away.
        if (n == 0 || errno == EAGAIN || errno == EINTR) {
            if (CheckHangup()) qCDebug(lcSerial) << "peer gone: hang-up";
            return !unplugged_;
        }
        qCDebug(lcSerial) << "peer gone:" << ErrnoText(errno);
        unplugged_ = true;
        return false;
    }
    // The limit was reached first; more bytes may still wait.
    return true;
}

qint64 TermiosLine::BytesAvailable() {
    int n = 0;
    // Answers 0 when unplugged or when the count cannot be read.
    if (unplugged_ || ioctl(fd_, FIONREAD, &n) != 0) return 0;
    return n;
}

bool TermiosLine::Write(const QByteArray& bytes) {
    if (unplugged_) return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Partial writes loop until every byte is out.
        const ssize_t n = ::write(fd_, bytes.constData() + done, bytes.size() - done);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd_, POLLOUT, 0};
            // Waits up to 100 ms for room; on timeout the unsent rest is dropped and unplugged_
            // stays as it was, so later writes still try.
            if (::poll(&p, 1, 100) <= 0) return false;  // output stuck: the bytes are dropped
        } else {
            // A zero-byte write or any other error marks the peer as gone.
            unplugged_ = true;
            return false;
        }
    }
    return true;
}

qint64 TermiosLine::BytesToWrite() {
    int n = 0;
    if (unplugged_ || ioctl(fd_, TIOCOUTQ, &n) != 0) return 0;
    return n;
}

bool TermiosLine::WaitReadable(int ms) {
    // An unplugged line counts as something happened, so a caller stops waiting.
    if (unplugged_) return true;
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, std::max(ms, 0));
    // A wake for hang-up marks the line unplugged only once no received bytes are left.
    if (r > 0 && (p.revents & (POLLHUP | POLLERR))) CheckHangup();
    return r > 0;
}

bool TermiosLine::SetModemLines(bool dtr, bool rts) {
    if (!modemLines_) return false;
    // DTR and RTS are set by separate calls; when the DTR call fails, RTS is left as it was.
    int bits = TIOCM_DTR;
    if (ioctl(fd_, dtr ? TIOCMBIS : TIOCMBIC, &bits) != 0) return false;
    bits = TIOCM_RTS;
    return ioctl(fd_, rts ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

bool TermiosLine::SetBreak(bool on) { return !unplugged_ && ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0; }

bool TermiosLine::GetModemStatus(ModemStatus* status) {
    *status = {};
    int bits = 0;
    // With no modem lines or a failed query, every field stays false.
    if (!modemLines_ || ioctl(fd_, TIOCMGET, &bits) != 0) return false;
    status->Cts = bits & TIOCM_CTS;
    status->Dsr = bits & TIOCM_DSR;
    status->Cd = bits & TIOCM_CD;
    status->Ri = bits & TIOCM_RI;
    return true;
}
