// The one settings class of Quill, Convsel and the drivers: each member opens a
// key below a root, does one thing, closes it and reports success.
#pragma once

#include "Registry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class cRegistry {
public:
    // Code of the last failure a member reported (the members that succeed leave
    // it alone, except DeleteKey and DeleteValue, which set it to 0).
    LONG ErrNumber = 0;

    bool CreateKey(HKEY HKeyReg, const QString& SubKey);
    bool DeleteKey(HKEY HKeyReg, const QString& SubKey);
    bool DeleteValue(HKEY HKeyReg, const QString& SubKey, const QString& Entry);
    // The stored type of Entry (exact spelling) with its data in Value; 0 when not found.
    DWORD GetValue(HKEY HKeyReg, const QString& SubKey, const QString& Entry, QVariant& Value);
    bool SetStringValue(HKEY HKeyReg, const QString& SubKey, const QString& Entry, const QString& Value);
    bool GetStringValue(HKEY HKeyReg, const QString& SubKey, const QString& Entry, QString& Value);
    bool SetBinaryValue(HKEY HKeyReg, const QString& SubKey, const QString& Entry, const QByteArray& Value);
    bool GetBinaryValue(HKEY HKeyReg, const QString& SubKey, const QString& Entry, QByteArray& Value);
    bool SetDWORDValue(HKEY HKeyReg, const QString& SubKey, const QString& Entry, qint32 Value);
    bool GetDWORDValue(HKEY HKeyReg, const QString& SubKey, const QString& Entry, qint32& Value);
    QString UserName() const;
    // Element 0 is SubKey, then the names of its direct subkeys.
    QStringList EnumKeys(HKEY HKeyReg, const QString& SubKey);
    QStringList EnumKeysCol(HKEY HKeyReg, const QString& SubKey);
    // Element 0 is SubKey, then the key's value names.
    QStringList EnumValues(HKEY HKeyReg, const QString& SubKey);
    QStringList EnumValuesCol(HKEY HKeyReg, const QString& SubKey);
    // The key (and its subtree with fEnum) in the registry editor's line format, CR LF line ends.
    QString Export(HKEY HKeyReg, const QString& SubKey, bool fEnum);
    QString StringFromROOT(HKEY HKeyReg) const;

private:
    QString ExportSubKeys(HKEY HKeyReg, const QString& SubKey, bool fEnum);
};
