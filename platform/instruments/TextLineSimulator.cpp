/*
 * Produces the text-line instrument's output from elapsed time alone: Advance emits one formatted
 * line per period, numbering lines from 0 and deriving each line's time of day from its number.
 */
#include "TextLineSimulator.h"

#include "Ansi.h"

#include <cmath>

TextLineSimulator::TextLineSimulator()
    : value_([](std::int64_t n) { return 8.0 + 1.5 * std::sin(double(n) * 0.3); }),
      temperature_([](std::int64_t n) { return 21.0 + 0.5 * std::cos(double(n) * 0.1); }) {}

QByteArray TextLineSimulator::HostBytes(const QByteArray&) { return {}; }

QByteArray TextLineSimulator::Line(double value, const QString& unit, double temperature, int secondsOfDay) {
    // Wraps any second count into one day, negatives too: -1 becomes 86399 and prints as 23:59:59.
    const int s = ((secondsOfDay % 86400) + 86400) % 86400;
    const QString text = QStringLiteral("%1 %2 %3 %4 %5 %6:%7:%8\r\n")
                             .arg(value, 0, 'f', 2)
                             .arg(unit)
                             .arg(temperature, 0, 'f', 1)
                             .arg(QStringLiteral("760"))
                             .arg(QStringLiteral("OK"))
                             .arg(s / 3600, 2, 10, QChar('0'))
                             .arg(s / 60 % 60, 2, 10, QChar('0'))
                             .arg(s % 60, 2, 10, QChar('0'));
    return ToAnsi(text);
}

QByteArray TextLineSimulator::Advance(std::int64_t ms) {
    QByteArray out;
    phaseMs_ += ms;
    while (phaseMs_ >= periodMs_) {
        phaseMs_ -= periodMs_;
        out += Line(value_(n_), unit_, temperature_(n_), start_ + int(n_ * timeStepMs_ / 1000));
        ++n_;
    }
    return out;
}
