/*
 * Turns the instrument's CR LF text lines into frames. cLineReader keeps text that has no line end
 * yet in pending_, and each complete line goes to TakeLine. TakeLine reads the value, unit,
 * temperature and time fields, falls back to the previous line for numbers it cannot read, and
 * stores one frame of 16-bit codes. cStreamCheck counts unparsed lines so that a stream which is
 * not the instrument's can be given up. SyntheticReading serves GetChannel outside recordings.
 */
#include "mEgret.h"

#include "Ansi.h"

#include <QStringList>

#include <cmath>
#include <limits>

int RangeOfUnit(const QString& unit, double* factor) {
    *factor = 1;
    if (unit == QStringLiteral("мг/л")) return 0;
    // Micrograms per litre are brought to range 0: 1500 мкг/л reads as 1.5 мг/л.
    if (unit == QStringLiteral("мкг/л")) {
        *factor = 1.0 / 1000;
        return 0;
    }
    if (unit == QStringLiteral("об%")) return 2;
    if (unit == QStringLiteral("%нас")) return 3;
    if (unit == QStringLiteral("мм.рт.ст")) return 4;
    if (unit == QStringLiteral("кПа")) return 5;
    // Any other unit falls to range 1.
    return 1;
}

QLocale DecimalLocale(const QString& separator) {
    QLocale locale = separator == "," ? QLocale(QLocale::German) : QLocale::c();
    // Rejecting group separators keeps "1.234" from reading as 1234 under the German locale.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    return locale;
}

std::optional<float> FieldNumber(const QString& field, const QLocale& locale) {
    bool ok = false;
    float v = locale.toFloat(field, &ok);
    if (ok && std::isfinite(v)) return v;
    QString replaced = field;
    // The second try reads a "." written by the instrument as the locale's separator, so "1,29"
    // and "1.29" both give 1.29 under a comma locale.
    replaced.replace('.', locale.decimalPoint());
    v = locale.toFloat(replaced, &ok);
    if (ok && std::isfinite(v)) return v;
    return std::nullopt;
}

std::optional<std::int32_t> CodeOf(double value, std::int32_t scale) {
    const double c = std::rint(value * scale);
    // Written as a negation so that NaN, which fails every comparison, is rejected as well.
    if (!(std::fabs(c) <= double(std::numeric_limits<std::int32_t>::max()))) return std::nullopt;
    return std::int32_t(c);
}

// Saturates, so 40000 is stored as 32767 and -40000 as -32768.
std::int16_t StoredCode(std::int32_t code) { return std::int16_t(std::clamp<std::int32_t>(code, -32768, 32767)); }

void cLineReader::Begin(const QLocale& locale, std::function<std::int64_t()> clock) {
    locale_ = locale;
    clock_ = std::move(clock);
    check_.Begin();
    pending_.clear();
    // The first text after Begin starts inside a line and is dropped up to its CR LF.
    inLine_ = true;
    previous_ = {};
    stored_ = 0;
}

bool cLineReader::TakeLine(const QString& text, cFrameBuffer& frames, EgretDevice& device) {
    // Splitting on single spaces makes doubled spaces count as empty fields.
    const QStringList fields = text.trimmed().split(' ');
    if (fields.size() < 6) return false;
    const auto value = FieldNumber(fields[0], locale_);
    const QStringList time = fields[5].split(':');
    bool ok[3] = {false, false, false};
    std::int64_t seconds = 0;
    if (time.size() >= 3)
        seconds = std::int64_t(time[0].toInt(&ok[0])) * 3600 + std::int64_t(time[1].toInt(&ok[1])) * 60 +
                  time[2].toInt(&ok[2]);
    // A time that does not fit in 32 bits is no time of day.
    const bool timed = ok[0] && ok[1] && ok[2] && seconds >= std::numeric_limits<std::int32_t>::min() &&
                       seconds <= std::numeric_limits<std::int32_t>::max();
    // Six words without a number are not the instrument's line.
    if (!value && !timed) return false;
    EgretLine line;
    double factor = 1;
    // The unit sets the range even when the value field cannot be read.
    device.Range0 = std::int16_t(RangeOfUnit(fields[1], &factor));
    const std::int32_t scale = kEgretScales[device.Range0];
    // A missing value is the previous line's as stored (already brought to
    // the unit of its range), coded in this line's range.
    std::optional<std::int32_t> code;
    if (value) code = CodeOf(double(*value) * factor, scale);
    if (code) {
        line.Value = float(double(*value) * factor);
        line.ValueCode = *code;
    } else {
        line.Value = previous_.Value;
        // The previous value is recoded in this line's range: 1.5 stored at scale 1000 (1500)
        // becomes 150 at scale 100.
        line.ValueCode = CodeOf(previous_.Value, scale).value_or(previous_.ValueCode);
    }
    // From here on put_ChannelRange ignores the user's range for channel 0.
    device.LineReceived = true;
    const auto temperature = FieldNumber(fields[2], locale_);
    const auto temperatureCode = temperature ? CodeOf(*temperature, kTemperatureScale) : std::nullopt;
    if (temperatureCode) {
        line.Temperature = *temperature;
        line.TemperatureCode = *temperatureCode;
    } else {
        line.Temperature = previous_.Temperature;
        line.TemperatureCode = previous_.TemperatureCode;
    }
    if (timed) {
        line.Seconds = std::int32_t(seconds);
        const std::int64_t interval = std::int64_t(line.Seconds) - previous_.Seconds;
        // The rate is set from the third stored line onward, and only for intervals of 1 to 999 s:
        // 12:00:00 then 12:00:05 gives 0.2 frames/s.
        if (stored_ > 1 && interval > 0 && interval < 1000) device.Rate = 1.0f / float(interval);
    }
    const std::int16_t valueCode = StoredCode(line.ValueCode);
    const std::int16_t temperatureStored = StoredCode(line.TemperatureCode);
    // Channel 1 gets the temperature; any other channel gets the value.
    frames.Store([&](std::int16_t channel) { return channel == 1 ? temperatureStored : valueCode; });
    ++stored_;
    previous_ = line;
    return true;
}

void cLineReader::TakeLines(cFrameBuffer& frames, EgretDevice& device) {
    qsizetype end;
    // The text up to the first line end is the tail of a line whose head
    // never came: its fields would read as other numbers ("1.29" as "29").
    if (inLine_) {
        // Until a CR LF arrives, nothing is taken.
        if ((end = pending_.indexOf(QStringLiteral("\r\n"))) < 0) return;
        pending_.remove(0, end + 2);
        inLine_ = false;
    }
    // The loop stops at a full buffer, a failed check or the lack of a complete line, and the rest
    // stays in pending_.
    while (!frames.Full() && !check_.Failed() && (end = pending_.indexOf(QStringLiteral("\r\n"))) >= 0) {
        const QString line = pending_.left(end);
        pending_.remove(0, end + 2);
        if (TakeLine(line, frames, device)) check_.Parsed();
        else if (!line.trimmed().isEmpty()) check_.Unparsed(Now());
    }
}

void cLineReader::Step(SerialControl& control, cFrameBuffer& frames, EgretDevice& device) {
    TakeLines(frames, device);
    // Full: the rest waits in the text and at the port.
    if (frames.Full() || check_.Failed() || control.InBufferCount() == 0) return;
    control.SetInputLen(kStepBytes);
    pending_ += FromAnsi(control.Input());
    TakeLines(frames, device);
    if (!frames.Full() && pending_.size() > kMaxPendingText) {
        // No line end in sight: the text goes (a CR may still begin one),
        // and so does the rest of that line when its end comes.
        pending_ = pending_.endsWith('\r') ? QStringLiteral("\r") : QString();
        inLine_ = true;
        check_.Unparsed(Now());
    }
}

std::optional<std::int16_t> SyntheticReading(int index, int rangeOfIndex, int range0, std::int64_t tick) {
    double x;
    if (index == 1) {
        // Temperature: a sine of the tick scaled to 0..50, so tick 0 gives 25.
        x = (std::sin(double(tick) / 1000.0) + 1) * 25;
    } else {
        const float c = float(std::cos(double(tick) / 2000.0) + 1);
        // Value: a cosine of the tick in 0..2 times 100 for ranges 1 and 3, 50 for range 2,
        // otherwise 10.
        x = c * (range0 == 1 || range0 == 3 ? 100 : range0 == 2 ? 50 : 10);
    }
    const double v = std::rint(x * kEgretScales[std::clamp(rangeOfIndex, 0, kEgretRanges - 1)]);
    // At range 1 (scale 1000) the value can reach 200 x 1000 = 200000, which fails here.
    if (v < -32768 || v > 32767) return std::nullopt;
    return std::int16_t(v);
}
