/*
 * Turns numbers into the short texts the programs show, and checks typed keys against the locale's
 * number characters. Mask rounds a double half away from zero on its own decimal text and splits
 * it into sign, integer digits and fraction digits; MaskText adds the locale's sign and decimal
 * point. The Format functions pick a unit and decimal count for each value and build on these two.
 * InitFormats fills the separator globals read by the key filters, so it must run before them;
 * until then only digits and control characters pass.
 */
#include "Formats.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Filled by InitFormats; a separator may be empty, and then it admits no key.
QString DecimalSep;
QString ThousandSep;
QString NegativeSign;
std::array<QString, 6> FileFilters;

namespace {

// A number as a format mask shows it, before the separator and sign are added.
struct MaskDigits {
    bool negative = false;
    std::string integer;   // at least "0"
    std::string fraction;  // minDecimals..maxDecimals digits
};

// Rounds |value| half away from zero to maxDecimals places on its decimal
// text of `significant` digits (never fewer than its integer digits), so
// that 2.0005 shows as 2.001 the way a person reads the number.
MaskDigits Mask(double value, int minDecimals, int maxDecimals, int significant) {
    MaskDigits out;
    out.negative = std::signbit(value);
    const double a = std::fabs(value);
    char buf[400];
    // The value is printed in exponent form with `significant` digits, so each digit below comes
    // from its decimal text and not from binary arithmetic.
    std::snprintf(buf, sizeof buf, "%.*e", significant - 1, a);
    int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    // An integer part longer than `significant` is reprinted with all its digits, up to 17;
    // 12345678 with 7 digits gives exponent 7, so 8 digits are printed instead.
    if (exponent + 1 > significant) {
        significant = std::min(exponent + 1, 17);
        std::snprintf(buf, sizeof buf, "%.*e", significant - 1, a);
        exponent = std::atoi(std::strchr(buf, 'e') + 1);
    }
    std::string digits;
    // Collects the mantissa's digits, skipping the point, up to the 'e'.
    for (const char* p = buf; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') digits += *p;
    }
    if (exponent >= 0) {
        // Past 17 digits the integer part is padded with zeros to its full length.
        if (static_cast<int>(digits.size()) < exponent + 1) digits.append(exponent + 1 - digits.size(), '0');
        out.integer = digits.substr(0, exponent + 1);
        out.fraction = digits.substr(exponent + 1);
    } else {
        out.integer.assign(1, '0');
        // A negative exponent puts zeros after the point before the digits: 0.0012 (exponent -3)
        // gives fraction "00" + "1200000".
        out.fraction.assign(-exponent - 1, '0');
        out.fraction.append(digits);
    }
    if (static_cast<int>(out.fraction.size()) > maxDecimals) {
        // 2.0005 with 3 decimals: fraction "000500", digit [3] is '5', so it rounds up to "001",
        // giving 2.001.
        const bool up = out.fraction[maxDecimals] >= '5';
        out.fraction.resize(maxDecimals);
        if (up) {
            // The carry runs through the integer digits too: 9.9996 at 3 decimals turns "9999"
            // into "0000", gains a leading 1 and splits into "10" and "000".
            std::string all = out.integer + out.fraction;
            int i = static_cast<int>(all.size()) - 1;
            for (; i >= 0; --i) {
                if (all[i] == '9') {
                    all[i] = '0';
                } else {
                    ++all[i];
                    break;
                }
            }
            if (i < 0) all.insert(all.begin(), '1');
            out.integer = all.substr(0, all.size() - maxDecimals);
            out.fraction = all.substr(all.size() - maxDecimals);
        }
    }
    while (static_cast<int>(out.fraction.size()) > minDecimals && out.fraction.back() == '0') out.fraction.pop_back();
    if (static_cast<int>(out.fraction.size()) < minDecimals) out.fraction.append(minDecimals - out.fraction.size(), '0');
    // Leading zeros go, but an all-zero integer part stays as a single "0".
    const auto nonZero = out.integer.find_first_not_of('0');
    if (nonZero == std::string::npos) {
        out.integer.assign(1, '0');
    } else {
        out.integer.erase(0, nonZero);
    }
    // A value that rounds to zero, such as -0.0004 at 3 decimals or -0.0, shows without a minus
    // sign.
    if (out.integer == "0" && out.fraction.find_first_not_of('0') == std::string::npos) out.negative = false;
    return out;
}

QString MaskText(const MaskDigits& m, bool withInteger = true) {
    QString text;
    if (m.negative) text += QLocale().negativeSign();
    // Without the integer, 0.25 gives just the point and "25", to be appended after digits already
    // written.
    if (withInteger || m.integer != "0") text += QString::fromLatin1(m.integer.c_str());
    if (!m.fraction.empty()) text += QLocale().decimalPoint() + QString::fromLatin1(m.fraction.c_str());
    return text;
}

QString MaskText(double value, int minDecimals, int maxDecimals, int significant, bool withInteger = true) {
    return MaskText(Mask(value, minDecimals, maxDecimals, significant), withInteger);
}

// QString::number ignores the locale, so whole numbers never get group separators.
QString Digits(double wholeNumber) { return QString::number(wholeNumber, 'f', 0); }

QString TwoDigits(double wholeNumber) { return Digits(wholeNumber).rightJustified(2, u'0'); }

// The user's time separator, taken from the locale's short time format.
QString TimeSeparator() {
    // Takes the character after the first run of h or H in the short time format: "HH.mm" gives
    // ".", and a letter or a quote there gives ":".
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    int i = 0;
    while (i < format.size() && format[i] != u'h' && format[i] != u'H') ++i;
    while (i < format.size() && (format[i] == u'h' || format[i] == u'H')) ++i;
    if (i < format.size() && !format[i].isLetter() && format[i] != u'\'') return QString(format[i]);
    return QStringLiteral(":");
}

// The fraction of a second of a clock text with up to maxDecimals decimals;
// carries into `whole` when it rounds up to a full second.
QString ClockFraction(double fraction, int maxDecimals, double& whole) {
    // Rounded with at least one decimal; 0.9999996 at 6 decimals rounds to 1, so `whole` gains a
    // second and no fraction is shown.
    if (fraction <= 0) return QString();
    const MaskDigits m = Mask(fraction, 1, maxDecimals, 15);
    if (m.integer != "0") {
        whole += 1;
        return QString();
    }
    return MaskText(m, false);
}

bool FilterKey(char16_t& key, bool withSign) {
    // Control characters below 32, such as Backspace, and the digits always pass.
    if (key < 32 || (key >= u'0' && key <= u'9')) return true;
    const QChar c(key);
    if (DecimalSep.contains(c) || ThousandSep.contains(c)) return true;
    return withSign && NegativeSign.contains(c);
}

}  // namespace

// 2.5 gives 2 and 3.5 gives 4; for -2.5 the floor is -3, odd, so it gives -2. NaN and the
// infinities come back unchanged.
double RoundHalfEven(double value) {
    if (!std::isfinite(value)) return value;
    double whole = std::floor(value);
    const double rest = value - whole;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
    return whole;
}

double RoundHalfEven(double value, int decimals) {
    // Scales by 10^decimals, rounds to a whole number and scales back: 1.25 with 1 decimal rounds
    // 12.5 to 12, giving 1.2.
    const double scale = std::pow(10.0, decimals);
    return RoundHalfEven(value * scale) / scale;
}

void InitFormats(const QString& title) {
    // Each entry is the text shown, a bar, then its patterns separated by semicolons.
    FileFilters = {
        QStringLiteral("Data Files (*.qmc,*.bin,*.dat,*.txt,*.wav)|*.qmc;*.bin;*.dat;*.txt;*.wav"),
        title + QStringLiteral(" Chart Files (*.qmc)|*.qmc"),
        title + QStringLiteral(" Setting Files (*.qms)|*.qms"),
        QStringLiteral("Binary Files (*.bin,*.dat)|*.bin;*.dat"),
        QStringLiteral("Text Files (*.txt)|*.txt"),
        QStringLiteral("Sound Files (*.wav)|*.wav"),
    };
    const QLocale locale;
    DecimalSep = locale.decimalPoint();
    // Falls back to the character between the digits of 1.1 as the locale writes it, such as ","
    // from "1,1".
    if (DecimalSep.isEmpty()) DecimalSep = locale.toString(1.1).mid(1, 1);
    // A locale that groups no digits (such as "C") gives no thousands separator.
    ThousandSep = (locale.numberOptions() & QLocale::OmitGroupSeparator) ? QString() : locale.groupSeparator();
    NegativeSign = locale.negativeSign();
    // Falls back to what precedes the digit in -1 as the locale writes it.
    if (NegativeSign.isEmpty()) NegativeSign = locale.toString(-1).chopped(1);
}

char16_t FilterNumberKey(char16_t& key) {
    // A refused key is cleared in place as well as returned, so the caller can drop it through
    // either.
    if (!FilterKey(key, true)) key = 0;
    return key;
}

char16_t FilterPositiveKey(char16_t& key) {
    if (!FilterKey(key, false)) key = 0;
    return key;
}

char16_t TypedCharacter(const QString& keyText) {
    if (keyText.size() != 1) return 0;
    const char16_t c = keyText.at(0).unicode();
    return c < 32 || c == 127 ? 0 : c;
}

QString FormatVolts(float volts) {
    const float a = std::fabs(volts);
    // The negated test also sends NaN to "0 V". Otherwise 0.0456 gives "45.6 mV", 12.3456 gives
    // "12.346 V" and 250 gives "0.25 kV".
    if (!(a >= 0.00001f)) return QStringLiteral("0 V");
    if (a < 0.1f) return MaskText(volts * 1000.0f, 1, 2, 7) + QStringLiteral(" mV");
    if (a < 100.0f) return MaskText(volts, 1, 3, 7) + QStringLiteral(" V");
    return MaskText(volts / 1000.0f, 1, 3, 7) + QStringLiteral(" kV");
}

QString FormatRate(float rate) {
    if (rate >= 1000000.0f) return FormatNumber(rate / 1000000.0f) + QStringLiteral(" \u041CHz");
    if (rate >= 1000.0f) return FormatNumber(rate / 1000.0f) + QStringLiteral(" kHz");
    if (rate >= 1.0f) return FormatNumber(rate) + QStringLiteral(" Hz");
    // Rates below 1 Hz are shown per minute: 0.5 gives "30 /min".
    return FormatNumber(rate * 60.0f) + QStringLiteral(" /min");
}

QString FormatNumber(float number) {
    if (!std::isfinite(number)) return QLocale().toString(number);
    // A whole number shows no decimals, 50 as "50"; others get 1 to 3, 12.5 as "12.5".
    if (number - std::floor(number) == 0.0f) return MaskText(number, 0, 0, 7);
    return MaskText(number, 1, 3, 7);
}

QString FormatSeconds(double seconds) {
    if (seconds == 0) return QStringLiteral("0 s");
    if (!std::isfinite(seconds)) return QLocale().toString(seconds);
    double whole = std::trunc(seconds);
    // From a minute on, a clock text with the locale's separator: 3725.5 gives "1:02:05.5" when
    // the separator is ":". The fraction is rounded before the split so that its carry reaches the
    // seconds.
    if (whole >= 60) {
        const QString fraction = ClockFraction(seconds - whole, 4, whole);
        // Only the time of day shows: a day and more wraps around.
        const double ofDay = std::fmod(whole, 86400.0);
        const double minutes = std::floor(ofDay / 60);
        const QString sep = TimeSeparator();
        return Digits(std::floor(minutes / 60)) + sep + TwoDigits(std::fmod(minutes, 60.0)) + sep +
               TwoDigits(std::fmod(ofDay, 60.0)) + fraction;
    }
    if (whole >= 1) {
        // Between 1 and 60 seconds the value is rounded half-even to milliseconds first: 1.25
        // gives "1.25 s", and 59.9996 becomes "60 s".
        const double t = RoundHalfEven(seconds, 3);
        whole = std::trunc(t);
        const double fraction = t - whole;
        QString text = Digits(whole);
        if (fraction != 0) text += MaskText(fraction, 1, 3, 15, false);
        return text + QStringLiteral(" s");
    }
    const double fraction = seconds - whole;
    // Below 0.1 ms the text is whole microseconds: 0.00005 gives "50 mks".
    if (fraction < 0.0001) return MaskText(fraction * 1000000, 0, 0, 15) + QStringLiteral(" mks");
    const double milli = std::floor(fraction * 1000);
    const double part = fraction * 1000 - milli;
    // A part within 0.001 of a whole millisecond counts as one: 0.0125 gives "12.5 ms", while a
    // part of 0.9999 above 12 gives "13 ms".
    if (std::fabs(part - 1) < 0.001) return Digits(milli + 1) + QStringLiteral(" ms");
    if (std::fabs(part) <= 0.001) return Digits(milli) + QStringLiteral(" ms");
    return Digits(milli) + MaskText(part, 1, 3, 15, false) + QStringLiteral(" ms");
}

QString FormatClock(double seconds) {
    if (!std::isfinite(seconds)) return QLocale().toString(seconds);
    double whole = std::trunc(seconds);
    const QString fraction = ClockFraction(seconds - whole, 6, whole);
    // Unlike FormatSeconds, hours do not wrap at a day and the separator is always ":": 90061.25
    // gives "25:01:01.25".
    const double rest = std::fmod(whole, 3600.0);
    const double hours = (whole - rest) / 3600;
    const double minutes = (rest - std::fmod(rest, 60.0)) / 60;
    return Digits(hours) + u':' + TwoDigits(minutes) + u':' + TwoDigits(std::fmod(rest, 60.0)) + fraction;
}

QString FormatDurationAtRate(std::int32_t samples, float rate) {
    if (!(rate > 0) || !std::isfinite(rate)) return QString();
    const float interval = 1.0f / rate;
    const std::int32_t exponent = DecimalExponent(interval);
    // Two decimals below the sample interval's first digit, at most 6: 100 Hz (exponent -2) gives
    // 4 and 10 kHz gives 6.
    const int decimals = std::min(exponent < 2 ? 2 - exponent : 0, 6);
    // Divided in double: the float interval's error, times a long count,
    // would reach the decimals shown (866000 at 10 kHz gave 86.599998 s).
    const double length = RoundHalfEven(samples / static_cast<double>(rate), decimals);
    // Only when a sample lasts under a second and the whole length is under a minute is seconds
    // text used; otherwise a clock text.
    if (interval < 1 && length < 60) return FormatSeconds(length);
    return FormatClock(length);
}

std::int32_t DecimalExponent(double number) {
    if (number == 0 || !std::isfinite(number)) return 0;
    // The floor of the base-10 logarithm, taken in float: 0.0001 gives -4 and 250 gives 2.
    const float exponent = static_cast<float>(std::log(std::fabs(number)) / std::log(10.0));
    return static_cast<std::int32_t>(std::floor(exponent));
}

QString CompactNumberList(const QString& list) {
    if (list.isEmpty()) return QString();
    const QStringList parts = list.split(u',');
    std::vector<int> numbers;
    numbers.reserve(parts.size());
    for (const QString& part : parts) {
        bool ok = false;
        const short v = part.trimmed().toShort(&ok);
        // One bad part, an empty one as in "1,,2" included, empties the whole result.
        if (!ok) return QString();
        numbers.push_back(v);
    }
    int previous = -10;
    bool pending = false;
    QString result;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int v = numbers[i];
        // A number one above the one before extends the run; a run that ends is closed with "-"
        // and its last number. "1,2,3,5" gives "1", marks 2 and 3 pending, then writes "-3,5".
        if (v != previous + 1) {
            if (result.isEmpty()) {
                result = QString::number(v);
            } else {
                if (pending) result += u'-' + QString::number(previous);
                result += u',' + QString::number(v);
            }
            pending = false;
        } else if (i + 1 == numbers.size()) {
            // A run that reaches the end of the list is closed here: "4,5" gives "4-5".
            result += u'-' + QString::number(v);
            pending = false;
        } else {
            pending = true;
        }
        previous = v;
    }
    return result;
}

QString SystemErrorText(std::int32_t code) {
    // glibc gives null for a number it has no text for, and this becomes the empty text.
    const char* text = strerrordesc_np(code);
    return text ? QString::fromUtf8(text) : QString();
}

QString FileErrorText(const QString& fileName, const QString& reason) {
    return QStringLiteral("\"") + fileName + QStringLiteral("\"\r\n") + reason;
}
