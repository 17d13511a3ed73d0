/*
 * Fills a local copy and assigns it only at the end, so *settings is left untouched whenever the
 * text is rejected.
 */
#include "LineSettings.h"

#include <QStringList>

bool ParseLineSettings(const QString& text, LineSettings* settings) {
    const QStringList parts = text.split(',');
    if (parts.size() != 4) return false;
    LineSettings s;
    bool ok = false;
    s.Speed = parts[0].trimmed().toInt(&ok);
    if (!ok || s.Speed <= 0) return false;
    const QString parity = parts[1].trimmed().toLower();
    if (parity.size() != 1 || !QString("eonms").contains(parity)) return false;
    s.Parity = parity[0].toLatin1();
    s.DataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || s.DataBits < 4 || s.DataBits > 8) return false;
    const QString stop = parts[3].trimmed();
    // Stop bits are stored doubled so 1.5 fits an int: "1.5" gives 3.
    if (stop == "1") s.StopBits2 = 2;
    else if (stop == "1.5") s.StopBits2 = 3;
    else if (stop == "2") s.StopBits2 = 4;
    else return false;
    *settings = s;
    return true;
}
