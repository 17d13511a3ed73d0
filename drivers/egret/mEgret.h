// What the text-line instrument sends and how a line becomes a frame: the
// unit selects the value channel's range (and micrograms are brought to
// milligrams), unreadable numbers fall back to the previous line's, the
// time of day sets the rate. Lines are Windows-1251 text ended by CR LF.
#pragma once

#include "mSerial.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

inline constexpr int kEgretRanges = 7;
inline constexpr std::int32_t kEgretScales[kEgretRanges] = {1000, 1000, 100, 100, 1000, 100, 500};
inline constexpr std::int32_t kTemperatureScale = 500;

// The range of channel 0 for a unit, with the factor that brings the value to it.
int RangeOfUnit(const QString& unit, double* factor);
// A number field as written, or with its "." read as the decimal separator.
std::optional<float> FieldNumber(const QString& field, const QLocale& locale);
// value x scale rounded half to even, when it fits in 32 bits.
std::optional<std::int32_t> CodeOf(double value, std::int32_t scale);
// Codes go to the 16-bit range (negative temperatures are real readings).
std::int16_t StoredCode(std::int32_t code);
// The user's decimal separator as a locale that reads numbers with it.
QLocale DecimalLocale(const QString& separator);

struct EgretLine {
    float Value = 0;
    std::int32_t ValueCode = 0;
    float Temperature = 0;
    std::int32_t TemperatureCode = 0;
    std::int32_t Seconds = 0;
};

// What the reader keeps of one recording and the device values it changes.
struct EgretDevice {
    std::int16_t Range0 = 0;
    bool LineReceived = false;
    float Rate = 1;
};

// The most text kept waiting for a line end: a line of the instrument is
// far shorter, so more is a stream that is not the instrument's.
inline constexpr qsizetype kMaxPendingText = 1024;

// Reads lines from the control into the frame buffer, one step per timer
// tick, at most kStepBytes a step. A full buffer leaves the rest of the text
// pending and the bytes at the port; an incomplete line waits for its end.
// The text before the first line end after Begin (the port's open cuts the
// line in progress) and after text dropped for want of a line end is
// dropped with that line end.
class cLineReader {
public:
    // clock: the millisecond tick count that times a stream of lines that
    // are not the instrument's (none: such a stream is never given up).
    void Begin(const QLocale& locale, std::function<std::int64_t()> clock = {});
    void Step(SerialControl& control, cFrameBuffer& frames, EgretDevice& device);
    // One complete line (without CR LF); false when it holds fewer than six
    // fields, or neither its value nor its time reads as a number.
    bool TakeLine(const QString& line, cFrameBuffer& frames, EgretDevice& device);
    int LinesStored() const { return stored_; }
    const QString& Pending() const { return pending_; }
    // A second of text without the instrument's lines came.
    bool NotInstrumentLines() const { return check_.Failed(); }

private:
    void TakeLines(cFrameBuffer& frames, EgretDevice& device);
    std::int64_t Now() const { return clock_ ? clock_() : 0; }

    QLocale locale_;
    QString pending_;
    bool inLine_ = true;  // the pending text starts inside a line
    EgretLine previous_;
    int stored_ = 0;
    std::function<std::int64_t()> clock_;
    cStreamCheck check_;
};

// The synthetic reading GetChannel gives (the instrument is not asked).
// rangeOfIndex: the channel's own range, whose scale the reading takes.
std::optional<std::int16_t> SyntheticReading(int index, int rangeOfIndex, int range0, std::int64_t tick);
