// The text-line instrument (an oxygen meter with a temperature probe): one
// line per measurement in Windows-1251, fields separated by blanks and the
// line ended by CR LF: value, unit, temperature, two further fields and the
// time of day "hh:mm:ss". It only talks; the host's bytes are ignored.
#pragma once

#include "InstrumentSimulator.h"

#include <QString>

#include <functional>

class QUILL_PLATFORM_API TextLineSimulator : public InstrumentSimulator {
public:
    // Value and temperature of line n (from 0).
    using Source = std::function<double(std::int64_t n)>;

    TextLineSimulator();
    QByteArray HostBytes(const QByteArray& bytes) override;
    QByteArray Advance(std::int64_t ms) override;

    void SetPeriodSeconds(int seconds) { periodMs_ = timeStepMs_ = std::int64_t(seconds) * 1000; }
    // Lines every periodMs while their time fields step by seconds (a
    // quick run of a slow instrument).
    void SetTimeLapse(std::int64_t periodMs, int seconds) {
        periodMs_ = periodMs;
        timeStepMs_ = std::int64_t(seconds) * 1000;
    }
    void SetUnit(const QString& unit) { unit_ = unit; }
    void SetValueSource(Source source) { value_ = std::move(source); }
    void SetTemperatureSource(Source source) { temperature_ = std::move(source); }
    // Time of day of the first line, in seconds.
    void SetStartTime(int secondsOfDay) { start_ = secondsOfDay; }

    // The line for the given numbers, as the instrument writes it.
    static QByteArray Line(double value, const QString& unit, double temperature, int secondsOfDay);

private:
    Source value_;
    Source temperature_;
    QString unit_ = QStringLiteral("мг/л");
    std::int64_t periodMs_ = 1000;
    std::int64_t timeStepMs_ = 1000;
    std::int64_t phaseMs_ = 0;
    std::int64_t n_ = 0;
    int start_ = 12 * 3600;
};
