// A serial line on a terminal device (/dev/ttyS*, /dev/ttyUSB*, a
// pseudo-terminal's slave): raw termios, held exclusively by an advisory
// lock, with the modem lines through their ioctls. A pseudo-terminal has no
// modem lines (the ioctls answer ENOTTY/EINVAL); the line then works
// without them. End of file or a hang-up on read means the peer is gone.
#pragma once

#include "SerialLine.h"

#include <memory>

class QUILL_PLATFORM_API TermiosLine : public SerialLine {
public:
    // Null with *error when the device is absent, in use or not a terminal.
    static std::unique_ptr<TermiosLine> Open(const QString& path, QString* error);
    ~TermiosLine() override;

    bool Configure(const LineSettings& settings, int handshaking, QString* error) override;
    bool ReadAvailable(QByteArray& into, qint64 max) override;
    qint64 BytesAvailable() override;
    bool Write(const QByteArray& bytes) override;
    qint64 BytesToWrite() override;
    bool WaitReadable(int ms) override;
    bool SetModemLines(bool dtr, bool rts) override;
    bool SetBreak(bool on) override;
    bool GetModemStatus(ModemStatus* status) override;
    bool HasModemLines() const override { return modemLines_; }
    bool Unplugged() const override { return unplugged_; }

private:
    explicit TermiosLine(int fd, bool modemLines) : fd_(fd), modemLines_(modemLines) {}
    bool CheckHangup();

    int fd_ = -1;
    bool modemLines_ = true;
    bool unplugged_ = false;
};
