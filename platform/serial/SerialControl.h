// The serial-communications control the serial drivers create at run time:
// port number, open state, settings string, handshaking, DTR/RTS enables,
// buffers, input length and mode, thresholds and the input line states,
// polled by its user (it raises no events). A failing property answers
// false and leaves the reason in LastError. Received bytes are taken from
// the line into the control's input buffer (InBufferSize bytes) when the
// user asks for the count or the input.
#pragma once

#include "LineSettings.h"
#include "SerialLine.h"

#include <memory>

class QUILL_PLATFORM_API SerialControl {
public:
    SerialControl();
    ~SerialControl();
    SerialControl(const SerialControl&) = delete;
    SerialControl& operator=(const SerialControl&) = delete;

    int CommPort() const { return port_; }
    // Only while the port is closed; 1..8.
    bool SetCommPort(int port);
    bool PortOpen() const { return line_ != nullptr; }
    // Opening fails when the port's device is absent or in use.
    bool SetPortOpen(bool open);
    QString Settings() const { return settingsText_; }
    bool SetSettings(const QString& text);
    int Handshaking() const { return handshaking_; }
    bool SetHandshaking(int mode);
    bool DTREnable() const { return dtr_; }
    void SetDTREnable(bool on);
    bool RTSEnable() const { return rts_; }
    void SetRTSEnable(bool on);
    int InBufferSize() const { return inBufferSize_; }
    void SetInBufferSize(int bytes) { inBufferSize_ = std::max(bytes, 1); }
    // 0 text, 1 binary; both hand over the bytes as they came.
    int InputMode() const { return inputMode_; }
    void SetInputMode(int mode) { inputMode_ = mode; }
    int InputLen() const { return inputLen_; }
    void SetInputLen(int bytes) { inputLen_ = std::max(bytes, 0); }
    bool NullDiscard() const { return nullDiscard_; }
    void SetNullDiscard(bool on) { nullDiscard_ = on; }
    int RThreshold() const { return rThreshold_; }
    void SetRThreshold(int bytes) { rThreshold_ = bytes; }
    int SThreshold() const { return sThreshold_; }
    void SetSThreshold(int bytes) { sThreshold_ = bytes; }
    char ParityReplace() const { return parityReplace_; }
    void SetParityReplace(char c) { parityReplace_ = c; }

    // Bytes waiting in the input and output buffers (0 while closed).
    int InBufferCount();
    int OutBufferCount();
    // Up to InputLen waiting bytes (all when InputLen is 0), taken out of the buffer.
    QByteArray Input();
    bool Output(const QByteArray& bytes);
    bool CDHolding();
    bool CTSHolding();
    bool DSRHolding();

    // The open port's peer went away (device unplugged, far side closed);
    // the bytes received before are still handed out.
    bool Unplugged();
    // Sleeps until input arrives, the peer goes or ms pass (no busy loop).
    void WaitForData(int ms);
    // The open line's modem lines (for drivers that drive them directly);
    // null while closed.
    SerialLine* Line() { return line_.get(); }
    QString LastError() const { return lastError_; }
    // The device the open port runs on.
    QString Device() const { return device_; }

private:
    bool Fail(const QString& text);
    void Pump();
    ModemStatus Lines();

    std::unique_ptr<SerialLine> line_;
    QByteArray in_;
    QString device_;
    QString settingsText_ = QStringLiteral("9600,n,8,1");
    LineSettings settings_;
    QString lastError_;
    int port_ = 1;
    int handshaking_ = 0;
    bool dtr_ = false;
    bool rts_ = false;
    int inBufferSize_ = 1024;
    int inputMode_ = 0;
    int inputLen_ = 0;
    bool nullDiscard_ = false;
    int rThreshold_ = 0;
    int sThreshold_ = 0;
    char parityReplace_ = '?';
};
