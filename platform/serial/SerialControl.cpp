/*
 * Implements the serial control over a SerialLine opened through the COM port mapping. Settings,
 * handshaking and DTR/RTS live in fields while closed, are applied on open, and go straight to the
 * line when it is already open. Received bytes move into in_ only through Pump, which runs when
 * the count or the input is asked for. Failures keep their text in lastError_ through Fail.
 */
#include "SerialControl.h"

#include "ComPortMap.h"

SerialControl::SerialControl() = default;
SerialControl::~SerialControl() = default;

// Returns false so a setter can record the reason and fail in one statement.
bool SerialControl::Fail(const QString& text) {
    lastError_ = text;
    return false;
}

bool SerialControl::SetCommPort(int port) {
    // The port number cannot change while open, since the line runs on that port's device.
    if (line_) return Fail(QStringLiteral("Port already open"));
    if (port < 1 || port > kComPortCount) return Fail(QStringLiteral("Invalid port number"));
    port_ = port;
    return true;
}

bool SerialControl::SetPortOpen(bool open) {
    if (!open) {
        // Closing destroys the line and drops unread input; closing an already closed port also
        // succeeds.
        line_.reset();
        in_.clear();
        return true;
    }
    if (line_) return Fail(QStringLiteral("Port already open"));
    QString error;
    // The mapping is read at each open, so a changed device takes effect the next time the port
    // opens.
    device_ = ComPortDevice(port_);
    auto line = OpenSerialDevice(device_, &error);
    if (!line) return Fail(QStringLiteral("COM%1 (%2)").arg(port_).arg(error));
    // On failure the local line goes out of scope, which closes the device, and the port stays
    // closed.
    if (!line->Configure(settings_, handshaking_, &error)) return Fail(QStringLiteral("COM%1: %2").arg(port_).arg(error));
    line->SetModemLines(dtr_, rts_);  // a line without modem lines works without them
    line_ = std::move(line);
    in_.clear();
    return true;
}

bool SerialControl::SetSettings(const QString& text) {
    LineSettings parsed;
    if (!ParseLineSettings(text, &parsed)) return Fail(QStringLiteral("Invalid port settings: ") + text);
    QString error;
    // The settings are applied to an open line first and stored only when accepted, so the fields
    // match the line.
    if (line_ && !line_->Configure(parsed, handshaking_, &error)) return Fail(error);
    settings_ = parsed;
    settingsText_ = text;
    return true;
}

bool SerialControl::SetHandshaking(int mode) {
    if (mode < 0 || mode > 3) return Fail(QStringLiteral("Invalid handshaking"));
    QString error;
    if (line_ && !line_->Configure(settings_, mode, &error)) return Fail(error);
    handshaking_ = mode;
    return true;
}

void SerialControl::SetDTREnable(bool on) {
    dtr_ = on;
    if (line_) line_->SetModemLines(dtr_, rts_);
}

void SerialControl::SetRTSEnable(bool on) {
    rts_ = on;
    if (line_) line_->SetModemLines(dtr_, rts_);
}

void SerialControl::Pump() {
    if (!line_) return;
    // With a 1024-byte buffer holding 1000 bytes, at most 24 more are read; a full buffer reads
    // nothing and leaves the bytes in the line.
    const qint64 room = inBufferSize_ - in_.size();
    if (room <= 0) return;
    const qsizetype before = in_.size();
    line_->ReadAvailable(in_, room);
    // Only the newly read bytes are filtered, because earlier ones were filtered when they came
    // in.
    if (nullDiscard_) {
        QByteArray fresh = in_.mid(before);
        fresh.removeIf([](char c) { return c == 0; });
        in_.truncate(before);
        in_.append(fresh);
    }
}

int SerialControl::InBufferCount() {
    Pump();
    return int(in_.size());
}

int SerialControl::OutBufferCount() { return line_ ? int(line_->BytesToWrite()) : 0; }

QByteArray SerialControl::Input() {
    if (!line_) {
        Fail(QStringLiteral("Operation valid only when the port is open"));
        return {};
    }
    Pump();
    // InputLen 0 takes everything; InputLen 10 with 4 bytes waiting takes 4.
    const qsizetype n = inputLen_ == 0 ? in_.size() : std::min<qsizetype>(inputLen_, in_.size());
    QByteArray out = in_.left(n);
    in_.remove(0, n);
    return out;
}

bool SerialControl::Output(const QByteArray& bytes) {
    if (!line_) return Fail(QStringLiteral("Operation valid only when the port is open"));
    // Any failed write is reported as a disconnected device.
    if (!line_->Write(bytes)) return Fail(QStringLiteral("COM%1: device disconnected").arg(port_));
    return true;
}

ModemStatus SerialControl::Lines() {
    ModemStatus status;
    if (line_) line_->GetModemStatus(&status);
    return status;
}

bool SerialControl::CDHolding() { return Lines().Cd; }
bool SerialControl::CTSHolding() { return Lines().Cts; }
bool SerialControl::DSRHolding() { return Lines().Dsr; }

bool SerialControl::Unplugged() {
    if (!line_) return false;
    // Reading first lets the line notice a hang-up while reading; the bytes taken stay in the
    // buffer.
    Pump();
    return line_->Unplugged();
}

void SerialControl::WaitForData(int ms) {
    if (line_) line_->WaitReadable(ms);
}
