/*
 * Caches the locale's decimal separator, group separator and negative sign in three globals, and
 * uses them to filter keys typed into numeric boxes; the point and comma keys of several layouts
 * become the decimal separator. Also gives a float's power of ten. FilterNumericKey fills the
 * globals itself while DecimalSep is still empty.
 */
#include "mFormats.h"

#include <QApplication>
#include <QLocale>

#include <cmath>

namespace mFormats {

QString DecimalSep;
QString ThousandSep;
QString NegativeSign;

namespace {

void Refuse() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

}  // namespace

void InitSeparators() {
    const QLocale locale;
    DecimalSep = locale.decimalPoint();
    ThousandSep = locale.groupSeparator();
    NegativeSign = locale.negativeSign();
    // When the locale gives no decimal point, the separator is the character between the two 1s of
    // the formatted 1.1 ("1,1" gives ","). The sign is the formatted -1 without its last digit.
    if (DecimalSep.isEmpty()) {
        DecimalSep = locale.toString(1.1).mid(1, 1);
        ThousandSep.clear();
        NegativeSign = locale.toString(-1).chopped(1);
    }
}

QChar FilterNumericKey(QChar key, bool integerOnly) {
    // Control characters such as backspace, and the digits, pass in both modes.
    if (key.unicode() < 32 || (key >= '0' && key <= '9')) return key;
    if (integerOnly) {
        Refuse();
        return {};
    }
    if (DecimalSep.isEmpty()) InitSeparators();
    if (DecimalSep.contains(key) || ThousandSep.contains(key) || NegativeSign.contains(key)) return key;
    // The keys that carry the point and the comma on English and Cyrillic
    // layouts all type the decimal separator.
    static const QString decimalKeys = QString::fromUtf8("бю.<>?,/БЮ");
    static const QString negativeKeys = QStringLiteral("=_+\\|");
    if (decimalKeys.contains(key)) return DecimalSep.at(0);
    if (negativeKeys.contains(key) && !NegativeSign.isEmpty()) return NegativeSign.at(0);
    if (key == 'E' || key == 'e') return key;
    Refuse();
    return {};
}

int DecimalExponent(float x) {
    if (x == 0) return 0;
    // Takes log10 of |x| through natural logs, then floors it: 0.015 gives about -1.82, floored to
    // -2.
    const float exponent = static_cast<float>(std::log(std::fabs(static_cast<double>(x))) / std::log(10.0));
    return static_cast<int>(std::floor(exponent));
}

}  // namespace mFormats
