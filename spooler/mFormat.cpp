/*
 * Turns byte counts, rates and times into short label texts, writing decimals with the user's
 * locale decimal point. Decimals trims trailing zeros down to one digit, Fraction drops a leading
 * zero, and the public formatters pick their unit by the size of the value.
 */
#include "mFormat.h"

#include "Formats.h"

#include <QLocale>

#include <cmath>

namespace spooler {

namespace {

// Digits arrive with '.', so a comma locale turns "1.500" into "1,500".
QString Decimal(QString text) {
    const QChar point = QLocale().decimalPoint().at(0);
    if (point != QLatin1Char('.')) text.replace(QLatin1Char('.'), point);
    return text;
}

// x with at least one and at most `most` decimals, trailing zeros dropped.
QString Decimals(double x, int most) {
    QString text = QString::number(x, 'f', most);
    while (text.endsWith(QLatin1Char('0')) && text.at(text.size() - 2) != QLatin1Char('.')) text.chop(1);
    return text;
}

// A fraction below 1 written without its leading zero (".5").
QString Fraction(double f, int most) {
    QString text = Decimals(f, most);
    if (text.startsWith(QStringLiteral("0."))) text.remove(0, 1);
    return Decimal(text);
}

}  // namespace

QString FormatByteSize(std::int64_t n) {
    // The thresholds are decimal but the divisors binary: 1500 bytes give 1500/1024, "1.465 Kb",
    // while 999 stays "999 byte".
    if (n >= 1000000000) return Decimal(QString::number(double(n) / (1024.0 * 1024.0 * 1024.0), 'f', 3)) + " Gb";
    if (n >= 1000000) return Decimal(QString::number(double(n) / (1024.0 * 1024.0), 'f', 3)) + " Mb";
    if (n >= 1000) return Decimal(QString::number(double(n) / 1024.0, 'f', 3)) + " Kb";
    return QString::number(n) + " byte";
}

QString FormatRateHz(float r) {
    // 2500 Hz gives "2.5 kHz" and 50 Hz gives "50 Hz".
    if (r >= 1000) return FormatNumber(r / 1000.0f) + " kHz";
    return FormatNumber(r) + " Hz";
}

QString FormatNumber(float x) {
    if (x - std::floor(x) == 0) return QString::number(double(x), 'f', 0);
    return Decimal(Decimals(double(x), 5));
}

QString FormatSeconds(float t) {
    if (t == 0) return QStringLiteral("0 s");
    float w = std::floor(t);
    float f = t - w;
    // A minute or more becomes a clock with hours wrapped at 24 and up to four decimals appended,
    // with no unit: 75.5 gives "0:01:15.5". From 1 s up, the value is rounded to milliseconds.
    if (w >= 60) {
        const auto seconds = std::int64_t(w);
        const QString clock = QStringLiteral("%1:%2:%3")
                                  .arg((seconds / 3600) % 24)
                                  .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                                  .arg(seconds % 60, 2, 10, QLatin1Char('0'));
        return f != 0 ? clock + Fraction(f, 4) : clock;
    }
    if (w >= 1) {
        const auto rounded = float(RoundHalfEven(double(t), 3));
        w = std::floor(rounded);
        f = rounded - w;
        QString text = QString::number(std::int64_t(w));
        if (f != 0) text += Fraction(f, 3);
        return text + " s";
    }
    // Below 0.1 ms the value is in microseconds (0.00005 gives "50 mks"); otherwise it is in
    // milliseconds, so 0.0125 gives "12.5 ms".
    if (f < 0.0001f) return QString::number(std::llround(double(f) * 1000000.0)) + " mks";
    const float ms = std::floor(f * 1000.0f);
    const float r = f * 1000.0f - ms;
    // A remainder within 0.001 of a whole millisecond snaps to it, so 2.9999 ms shows as "3 ms".
    if (std::fabs(r - 1.0f) < 0.001f) return QString::number(std::int64_t(ms) + 1) + " ms";
    if (std::fabs(r) <= 0.001f) return QString::number(std::int64_t(ms)) + " ms";
    return QString::number(std::int64_t(ms)) + Fraction(r, 3) + " ms";
}

}  // namespace spooler
