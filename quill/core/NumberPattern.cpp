/*
 * Writes a number with at most maxDecimals decimals, drops trailing zeros down to minDecimals, and
 * uses the user's locale.
 */
#include "NumberPattern.h"

#include <QLocale>

#include <cmath>

QString PatternNumber(double value, int minDecimals, int maxDecimals) {
    if (!std::isfinite(value)) return QLocale().toString(value);
    // The 'f' format always writes '.', which is replaced by the locale's point below.
    QString text = QString::number(value, 'f', maxDecimals);
    const int point = text.indexOf(u'.');
    if (point >= 0) {
        int keep = text.size();
        while (keep > point + 1 + minDecimals && text[keep - 1] == u'0') --keep;
        if (keep == point + 1) keep = point;  // no decimals left
        text.truncate(keep);
    }
    // "-0" and "-0.0" read as zero.
    bool zero = true;
    for (QChar c : text) {
        if (c.isDigit() && c != u'0') zero = false;
    }
    if (zero && text.startsWith(u'-')) text.remove(0, 1);
    const QLocale locale;
    text.replace(u'.', locale.decimalPoint());
    if (text.startsWith(u'-')) text.replace(0, 1, locale.negativeSign());
    return text;
}
