// One open serial connection as the serial control drives it: bytes in and
// out without blocking, bounded waits, the line settings and the modem lines.
// A line that lost its peer (device unplugged, the far side of a
// pseudo-terminal closed) stays unplugged until it is closed.
#pragma once

#include "LineSettings.h"
#include "PlatformApi.h"

#include <QByteArray>
#include <QString>

struct ModemStatus {
    bool Cts = false;
    bool Dsr = false;
    bool Cd = false;
    bool Ri = false;
};

class QUILL_PLATFORM_API SerialLine {
public:
    virtual ~SerialLine();

    // False with *error when the settings cannot be applied.
    virtual bool Configure(const LineSettings& settings, int handshaking, QString* error) = 0;
    // Appends up to max waiting bytes to into without blocking; false once
    // the peer is gone (what was read before stays in into).
    virtual bool ReadAvailable(QByteArray& into, qint64 max) = 0;
    // Bytes the system holds for reading, not yet taken by ReadAvailable.
    virtual qint64 BytesAvailable() = 0;
    // Queues bytes for sending; false when the peer is gone.
    virtual bool Write(const QByteArray& bytes) = 0;
    // Bytes queued but not yet sent.
    virtual qint64 BytesToWrite() = 0;
    // Sleeps until bytes can be read, the peer is gone or ms have passed;
    // true when something happened.
    virtual bool WaitReadable(int ms) = 0;
    // Sets DTR and RTS. False when the line has no modem lines (a
    // pseudo-terminal): the data path works without them.
    virtual bool SetModemLines(bool dtr, bool rts) = 0;
    // Holds the transmit line in the break condition (or releases it).
    virtual bool SetBreak(bool on) = 0;
    // The input lines; false (all off) when the line has none.
    virtual bool GetModemStatus(ModemStatus* status) = 0;
    virtual bool HasModemLines() const = 0;
    virtual bool Unplugged() const = 0;
};
