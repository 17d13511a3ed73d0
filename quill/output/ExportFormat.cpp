#include "ExportFormat.h"

#include <QDate>
#include <QDateTime>

#include <charconv>
#include <cmath>
#include <string>

namespace {

// The value with at most `decimals` decimals, trailing zeros dropped down to
// `keep` decimals, the locale's decimal separator and no grouping. As format
// masks do, the value is first taken to 15 significant digits and then
// rounded half away from zero on that decimal text.
QString Fixed(double value, int decimals, int keep, const QLocale& locale) {
    if (!std::isfinite(value)) return QString::number(value);
    std::string digits = "0";
    int point = 1;  // digits before the decimal point
    if (value != 0) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                          std::chars_format::scientific, 14);
        const std::string text(buffer, result.ptr);  // d.ddddddddddddddde+XX
        const auto e = text.find('e');
        digits = text.substr(0, 1) + text.substr(2, e - 2);
        point = std::stoi(text.substr(e + 1)) + 1;
        if (point <= 0) {
            digits.insert(0, static_cast<std::size_t>(-point), '0');
            point = 0;
        }
    }
    if (static_cast<int>(digits.size()) < point) digits.append(point - digits.size(), '0');
    const std::size_t kept = static_cast<std::size_t>(point + decimals);
    const bool roundUp = digits.size() > kept && digits[kept] >= '5';
    digits.resize(std::max(digits.size(), kept), '0');
    digits.resize(kept);
    if (roundUp) {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            ++point;
        } else {
            ++digits[i - 1];
        }
    }
    std::string whole = digits.substr(0, point);
    std::string fraction = digits.substr(point);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty()) whole = "0";
    while (static_cast<int>(fraction.size()) > keep && fraction.back() == '0') fraction.pop_back();
    const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    QString out = QString::fromLatin1((value < 0 && !zero) ? "-" : "") + QString::fromStdString(whole);
    if (!fraction.empty()) out += locale.decimalPoint() + QString::fromStdString(fraction);
    return out;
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
    if (rowRate <= 100.0f) return Fixed(static_cast<double>(row) / rowRate, 3, 1, locale);
    if (rowRate <= 1000.0f) return Fixed(row * (1000.0 / rowRate), 0, 0, locale);
    return Fixed(1000.0 / rowRate * row, 4, 1, locale);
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
