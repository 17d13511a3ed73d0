#include "ExportFormat.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>

namespace {

// The value with at most `decimals` decimals, trailing zeros dropped down to
// `keep` decimals, `point` as the decimal separator and no grouping. As format
// masks do, the value is first taken to 15 significant digits and then
// rounded half away from zero on that decimal text. The bytes go to out (at
// least ExportFormat::CellBytes); their count, 0 for a value that is not finite.
int FixedBytes(double value, int decimals, int keep, char point, char* out) {
    if (!std::isfinite(value)) return 0;
    // Digits with the decimal point after `whole` of them; room for a float's
    // range of wholes, the decimals and a carry.
    char digits[ExportFormat::CellBytes];
    int size = 1;
    int whole = 1;
    digits[0] = '0';
    if (value != 0) {
        char text[32];
        const auto result = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 14);
        const char* e = std::find(text, result.ptr, 'e');  // d.ddddddddddddddde+XX
        int exponent = 0;
        std::from_chars(e + (e[1] == '+' ? 2 : 1), result.ptr, exponent);
        whole = exponent + 1;
        size = 0;
        if (whole <= 0) {
            std::memset(digits, '0', static_cast<std::size_t>(-whole));
            size = -whole;
            whole = 0;
        }
        digits[size++] = text[0];
        for (const char* d = text + 2; d < e; ++d) digits[size++] = *d;
    }
    const int kept = whole + decimals;
    if (kept + 2 > ExportFormat::CellBytes) return 0;
    const bool roundUp = size > kept && digits[kept] >= '5';
    if (size < kept) std::memset(digits + size, '0', static_cast<std::size_t>(kept - size));
    size = kept;
    char* first = digits;
    if (roundUp) {
        int i = size;
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) {
            // All nines: one more whole digit in front.
            std::memmove(digits + 1, digits, static_cast<std::size_t>(size));
            digits[0] = '1';
            ++size;
            ++whole;
        } else {
            ++digits[i - 1];
        }
    }
    int wholeFrom = 0;
    while (wholeFrom < whole - 1 && first[wholeFrom] == '0') ++wholeFrom;
    int fractionEnd = size;
    while (fractionEnd - whole > keep && first[fractionEnd - 1] == '0') --fractionEnd;
    bool zero = whole == 0 || (whole - wholeFrom == 1 && first[wholeFrom] == '0');
    for (int i = whole; zero && i < fractionEnd; ++i) zero = first[i] == '0';
    char* o = out;
    if (value < 0 && !zero) *o++ = '-';
    if (whole == 0) {
        *o++ = '0';
    } else {
        std::memcpy(o, first + wholeFrom, static_cast<std::size_t>(whole - wholeFrom));
        o += whole - wholeFrom;
    }
    if (fractionEnd > whole) {
        *o++ = point;
        std::memcpy(o, first + whole, static_cast<std::size_t>(fractionEnd - whole));
        o += fractionEnd - whole;
    }
    return static_cast<int>(o - out);
}

// Cell bytes made with '.' as the separator, in the locale's separator.
QString CellText(const char* bytes, int n, const QLocale& locale) {
    QString out = QString::fromLatin1(bytes, n);
    if (ExportFormat::AsciiDecimalPoint(locale) != '.') {
        const qsizetype at = out.indexOf(QLatin1Char('.'));
        if (at >= 0) out.replace(at, 1, locale.decimalPoint());
    }
    return out;
}

QString Fixed(double value, int decimals, int keep, const QLocale& locale) {
    if (!std::isfinite(value)) return QString::number(value);
    char bytes[ExportFormat::CellBytes];
    return CellText(bytes, FixedBytes(value, decimals, keep, '.', bytes), locale);
}

// The locale's time separator, from its short time format.
QString TimeSeparator(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    bool afterHour = false;
    for (QChar c : format) {
        if (c == u'h' || c == u'H') {
            afterHour = true;
        } else if (afterHour) {
            return QString(c);
        }
    }
    return QStringLiteral(":");
}

QString Clock(std::int64_t seconds, bool leadingZero, const QLocale& locale) {
    const QString sep = TimeSeparator(locale);
    const std::int64_t h = (seconds / 3600) % 24;
    const std::int64_t m = (seconds / 60) % 60;
    const std::int64_t s = seconds % 60;
    return (leadingZero ? QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')) : QString::number(h)) + sep +
           QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')) + sep +
           QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
}

// Whole seconds of row i: the quotient rounded to a float first.
std::int64_t WholeSeconds(float rowRate, std::int32_t row, float& quotient) {
    quotient = static_cast<float>(static_cast<double>(row) / rowRate);
    return static_cast<std::int64_t>(std::floor(quotient));
}

}  // namespace

namespace ExportFormat {

QString ValueCell(double value, const QLocale& locale) { return Fixed(value, 8, 1, locale); }

int ValueCellBytes(double value, char point, char* out) { return FixedBytes(value, 8, 1, point, out); }

int TimeCellBytes(float rowRate, std::int32_t row, char point, char* out) {
    if (rowRate <= 10.0f) return 0;
    if (rowRate <= 100.0f) return FixedBytes(static_cast<double>(row) / rowRate, 3, 1, point, out);
    if (rowRate <= 1000.0f) return FixedBytes(row * (1000.0 / rowRate), 0, 0, point, out);
    return FixedBytes(1000.0 / rowRate * row, 4, 1, point, out);
}

char AsciiDecimalPoint(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    return point.size() == 1 && point[0].unicode() < 0x80 ? static_cast<char>(point[0].unicode()) : 0;
}

QString TimeHeading(float rowRate) {
    if (rowRate <= 10.0f) return QStringLiteral("Time");
    if (rowRate <= 100.0f) return QStringLiteral("Time,s");
    if (rowRate <= 1000.0f) return QStringLiteral("Time,ms");
    return QStringLiteral("Time, ms");
}

QString TimeCell(float rowRate, std::int32_t row, const QLocale& locale) {
    if (rowRate <= 1.0f) {
        float quotient = 0;
        return Clock(WholeSeconds(rowRate, row, quotient), true, locale);
    }
    if (rowRate <= 10.0f) {
        float quotient = 0;
        const std::int64_t s = WholeSeconds(rowRate, row, quotient);
        const float fraction = quotient - static_cast<float>(s);
        QString tenths = Fixed(fraction, 1, 1, locale);  // pattern ".0": no integer digit below 1
        if (tenths.startsWith(QLatin1Char('0'))) tenths.remove(0, 1);
        return Clock(s, false, locale) + tenths;
    }
    char bytes[CellBytes];
    const int n = TimeCellBytes(rowRate, row, '.', bytes);
    if (n == 0) return QString::number(1000.0 / rowRate * row);  // a rate that is not a number
    return CellText(bytes, n, locale);
}

QString GeneralDate(double start, const QLocale& locale) {
    const double days = std::floor(start);
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    const qint64 ms = std::llround((start - days) * 86400000.0);
    QString text = locale.toString(date, QLocale::ShortFormat);
    if (ms == 0) return text;
    const QTime time = QTime(0, 0).addMSecs(static_cast<int>(std::min<qint64>(ms, 86399999)));
    // The long time without a time-zone name: the start is plain local time.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return text + QLatin1Char(' ') + locale.toString(time, format.trimmed());
}

std::int32_t ParseReduction(const QString& text) {
    const QString s = text.trimmed();
    qsizetype end = 0;
    if (end < s.size() && (s[end] == u'+' || s[end] == u'-')) ++end;
    const qsizetype digitsFrom = end;
    while (end < s.size() && s[end].isDigit()) ++end;
    qsizetype digits = end - digitsFrom;
    if (end < s.size() && s[end] == u'.') {
        ++end;
        while (end < s.size() && s[end].isDigit()) {
            ++end;
            ++digits;
        }
    }
    if (digits == 0) return 0;
    bool ok = false;
    const double value = s.left(end).toDouble(&ok);
    if (!ok || !std::isfinite(value)) return 0;
    const double rounded = std::nearbyint(value);  // the default mode: halves to even
    if (rounded < -32768.0 || rounded > 32767.0) return 0;
    return static_cast<std::int32_t>(rounded);
}

}  // namespace ExportFormat
