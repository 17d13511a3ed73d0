/*
 * Reads, writes, lists and exports registry keys and values through the Reg* calls. Each member
 * opens its key for that task and closes it before returning. Writers and value readers put the
 * status of a failed call in ErrNumber. Names pass through as std::string; text data goes through
 * the ANSI conversions. The enumerations return SubKey as their first entry, followed by the names
 * found, and the Col variants reshape that list. Export writes a key in the registry editor's text
 * form and, with fEnum, recurses into its subkeys through ExportSubKeys.
 */
#include "cRegistry.h"

#include "Ansi.h"

#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Read control + query value + enumerate subkeys: what the readers and the export open with.
constexpr DWORD kReadAccess = 0x20009;
constexpr qsizetype kUserNameBuffer = 255;

// Names are converted with toStdString, as UTF-8, while text data uses ToAnsi and FromAnsi.
std::string Name(const QString& text) { return text.toStdString(); }
QString FromName(const std::string& name) { return QString::fromStdString(name); }

// Text data: the ANSI characters before the first NUL, all of them when there is none.
QString TextOf(const std::uint8_t* data, std::size_t size) {
    // memchr is skipped for size 0, where data may be null.
    const void* nul = size ? std::memchr(data, 0, size) : nullptr;
    // The bytes "ab", NUL, "cd" give a length of 2.
    const std::size_t length = nul ? std::size_t(static_cast<const std::uint8_t*>(nul) - data) : size;
    return FromAnsi(reinterpret_cast<const char*>(data), qsizetype(length));
}

// The 4 data bytes of a number (missing bytes count as 0).
quint32 NumberOf(const std::vector<std::uint8_t>& data, bool bigEndian) {
    quint32 number = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const quint32 byte = i < data.size() ? data[i] : 0;
        // The bytes 01 02 03 04 give 0x04030201, or 0x01020304 when big-endian; the two bytes 01
        // 02 give 0x00000201.
        number |= byte << (bigEndian ? 8 * (3 - i) : 8 * i);
    }
    return number;
}

QString HexBytes(const std::vector<std::uint8_t>& data) {
    // The bytes 0x0a and 0xff give "0a,ff".
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())).toHex(','));
}

// One value line of the export, without its line end.
QString ExportLine(const std::string& name, DWORD type, const std::vector<std::uint8_t>& data) {
    // The default value, whose name is empty, is written as @.
    QString line = name.empty() ? QStringLiteral("@") : '"' + FromName(name) + '"';
    line += '=';
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
        case REG_MULTI_SZ:
            // Backslashes are doubled, so C:\x becomes "C:\\x"; a multi-string value keeps only
            // the text before its first NUL.
            line += '"' + TextOf(data.data(), data.size()).replace('\\', QStringLiteral("\\\\")) + '"';
            break;
        case REG_DWORD:
        case REG_DWORD_BIG_ENDIAN:
            // The number is written as eight zero-padded hex digits: 255 gives dword:000000ff.
            line += QStringLiteral("dword:%1").arg(NumberOf(data, type == REG_DWORD_BIG_ENDIAN), 8, 16, QChar('0'));
            break;
        case REG_BINARY:
            line += "hex:" + HexBytes(data);
            break;
        default:  // the registry editor's form for the other types
            // The type is written in hex with no padding: type 11 gives hex(b): followed by the
            // bytes.
            line += QStringLiteral("hex(%1):").arg(type, 0, 16) + HexBytes(data);
            break;
    }
    return line;
}

// Opens SubKey below the root for the typed members; the code of a failure goes to error.
bool OpenKey(HKEY root, const QString& subKey, DWORD access, HKEY& key, LONG& error) {
    // error is written only on failure, so a success leaves the caller's ErrNumber as it was.
    const LONG status = RegOpenKeyEx(root, Name(subKey), access, &key);
    if (status != ERROR_SUCCESS) error = status;
    return status == ERROR_SUCCESS;
}

// Opens SubKey for reading; an empty path is the root itself, which is never opened.
bool OpenForReading(HKEY root, const QString& subKey, HKEY& key, LONG* status = nullptr) {
    // key starts as the root so callers can use it either way; CloseAfterReading repeats the
    // empty-path test, so the root is never closed.
    key = root;
    if (subKey.isEmpty()) return true;
    const LONG result = RegOpenKeyEx(root, Name(subKey), kReadAccess, &key);
    if (status) *status = result;
    return result == ERROR_SUCCESS;
}

void CloseAfterReading(const QString& subKey, HKEY key) {
    if (!subKey.isEmpty()) RegCloseKey(key);
}

}  // namespace

bool cRegistry::CreateKey(HKEY HKeyReg, const QString& SubKey) {
    HKEY key = 0;
    DWORD disposition = 0;
    const LONG status = RegCreateKeyEx(HKeyReg, Name(SubKey), KEY_CREATE_SUB_KEY, &key, &disposition);
    if (status != ERROR_SUCCESS) {
        ErrNumber = status;
        return false;
    }
    RegCloseKey(key);
    return true;
}

bool cRegistry::DeleteKey(HKEY HKeyReg, const QString& SubKey) {
    HKEY key = 0;
    // The key is opened only to check that it can be written; the delete itself goes by name
    // through the root, and ErrNumber takes its status, success included.
    if (!OpenKey(HKeyReg, SubKey, KEY_WRITE, key, ErrNumber)) return false;
    const LONG status = RegDeleteKey(HKeyReg, Name(SubKey));
    RegCloseKey(key);
    ErrNumber = status;
    return status == ERROR_SUCCESS;
}

bool cRegistry::DeleteValue(HKEY HKeyReg, const QString& SubKey, const QString& Entry) {
    HKEY key = 0;
    if (!OpenKey(HKeyReg, SubKey, KEY_WRITE, key, ErrNumber)) return false;
    const LONG status = RegDeleteValue(key, Name(Entry));
    RegCloseKey(key);
    ErrNumber = status;
    return status == ERROR_SUCCESS;
}

DWORD cRegistry::GetValue(HKEY HKeyReg, const QString& SubKey, const QString& Entry, QVariant& Value) {
    HKEY key = 0;
    LONG status = ERROR_SUCCESS;
    if (!OpenForReading(HKeyReg, SubKey, key, &status)) {
        ErrNumber = status;
        return 0;
    }
    DWORD count = 0;
    // The value count bounds a scan by index.
    RegQueryInfoKey(key, nullptr, nullptr, &count, nullptr, nullptr);
    // The name must match exactly, case included, unlike the registry's own lookup.
    const std::string wanted = Name(Entry);
    DWORD found = 0;
    std::string name;
    DWORD type = 0;
    std::vector<std::uint8_t> data;
    for (DWORD i = 0; i < count; ++i) {
        // Each value is read in full and its name compared byte by byte.
        if (RegEnumValue(key, i, &name, &type, &data) != ERROR_SUCCESS || name != wanted) continue;
        // found stays 0 when no name matches, and Value is then left untouched; for types not
        // listed below, the type is returned but Value is unchanged.
        found = type;
        switch (type) {
            case REG_SZ:
            case REG_EXPAND_SZ:
            case REG_MULTI_SZ:
                Value = TextOf(data.data(), data.size());
                break;
            case REG_BINARY:
                Value = QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
                break;
            case REG_DWORD:
            case REG_DWORD_BIG_ENDIAN:
                // Bytes of all ones give -1 through the qint32 conversion.
                Value = qint32(NumberOf(data, type == REG_DWORD_BIG_ENDIAN));
                break;
            default:
                break;
        }
        break;
    }
    CloseAfterReading(SubKey, key);
    return found;
}

bool cRegistry::SetStringValue(HKEY HKeyReg, const QString& SubKey, const QString& Entry, const QString& Value) {
    HKEY key = 0;
    if (!OpenKey(HKeyReg, SubKey, KEY_SET_VALUE, key, ErrNumber)) return false;
    // The characters only: no terminating NUL is stored.
    const QByteArray text = ToAnsi(Value);
    const LONG status = RegSetValueEx(key, Name(Entry), REG_SZ, reinterpret_cast<const std::uint8_t*>(text.constData()),
                                      DWORD(text.size()));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) ErrNumber = status;
    return status == ERROR_SUCCESS;
}

bool cRegistry::GetStringValue(HKEY HKeyReg, const QString& SubKey, const QString& Entry, QString& Value) {
    HKEY key = 0;
    if (!OpenKey(HKeyReg, SubKey, KEY_QUERY_VALUE, key, ErrNumber)) {
        Value.clear();
        return false;
    }
    const std::string entry = Name(Entry);
    DWORD size = 0;
    // Called with no buffer, this asks only for the data size.
    LONG status = RegQueryValueEx(key, entry, nullptr, nullptr, &size);
    bool ok = false;
    if (size == 0) {
        // Missing (2), or stored with no data (0).
        Value.clear();
        ErrNumber = status;
    } else {
        // One byte more than the data, so a NUL always ends the text.
        std::vector<std::uint8_t> buffer(std::size_t(size) + 1, 0);
        // The declared length includes the extra byte.
        DWORD length = size + 1;
        status = RegQueryValueEx(key, entry, nullptr, buffer.data(), &length);
        if (status != ERROR_SUCCESS) {
            Value.clear();
            ErrNumber = status;
        } else {
            // TextOf scans the whole buffer and stops at the first NUL, which the extra byte
            // guarantees.
            Value = TextOf(buffer.data(), buffer.size());
            ok = true;
        }
    }
    RegCloseKey(key);
    return ok;
}

bool cRegistry::SetBinaryValue(HKEY HKeyReg, const QString& SubKey, const QString& Entry, const QByteArray& Value) {
    HKEY key = 0;
    if (!OpenKey(HKeyReg, SubKey, KEY_SET_VALUE, key, ErrNumber)) return false;
    const LONG status = RegSetValueEx(key, Name(Entry), REG_BINARY,
                                      reinterpret_cast<const std::uint8_t*>(Value.constData()), DWORD(Value.size()));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) ErrNumber = status;
    return status == ERROR_SUCCESS;
}

bool cRegistry::GetBinaryValue(HKEY HKeyReg, const QString& SubKey, const QString& Entry, QByteArray& Value) {
    HKEY key = 0;
    if (!OpenKey(HKeyReg, SubKey, KEY_QUERY_VALUE, key, ErrNumber)) return false;
    const std::string entry = Name(Entry);
    DWORD size = 0;
    LONG status = RegQueryValueEx(key, entry, nullptr, nullptr, &size);
    // With no data bytes the caller's array stays as it was.
    if (status == ERROR_SUCCESS && size > 0) {
        QByteArray data(qsizetype(size), '\0');
        DWORD length = size;
        status = RegQueryValueEx(key, entry, nullptr, reinterpret_cast<std::uint8_t*>(data.data()), &length);
        // left(length) keeps only the bytes the second call reports, in case that is fewer than it
        // first announced.
        if (status == ERROR_SUCCESS) Value = data.left(qsizetype(length));
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) ErrNumber = status;
    return status == ERROR_SUCCESS;
}

bool cRegistry::SetDWORDValue(HKEY HKeyReg, const QString& SubKey, const QString& Entry, qint32 Value) {
    HKEY key = 0;
    if (!OpenKey(HKeyReg, SubKey, KEY_WRITE, key, ErrNumber)) return false;
    const auto number = quint32(Value);
    // The bytes are stored little-endian: -2 is stored as fe ff ff ff.
    const std::uint8_t bytes[4] = {std::uint8_t(number), std::uint8_t(number >> 8), std::uint8_t(number >> 16),
                                   std::uint8_t(number >> 24)};
    const LONG status = RegSetValueEx(key, Name(Entry), REG_DWORD, bytes, sizeof bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) ErrNumber = status;
    return status == ERROR_SUCCESS;
}

bool cRegistry::GetDWORDValue(HKEY HKeyReg, const QString& SubKey, const QString& Entry, qint32& Value) {
    HKEY key = 0;
    if (!OpenKey(HKeyReg, SubKey, KEY_QUERY_VALUE, key, ErrNumber)) return false;
    std::uint8_t bytes[4] = {};
    DWORD length = sizeof bytes;
    const LONG status = RegQueryValueEx(key, Name(Entry), nullptr, bytes, &length);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        ErrNumber = status;
        return false;
    }
    // The bytes read replace the low-order bytes of Value; shorter data keep the rest.
    auto number = quint32(Value);
    // With Value 0x11223344 and the two bytes 0xAA 0xBB read, Value becomes 0x1122BBAA.
    for (DWORD i = 0; i < length; ++i) number = (number & ~(0xffu << (8 * i))) | (quint32(bytes[i]) << (8 * i));
    Value = qint32(number);
    return true;
}

QString cRegistry::UserName() const {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // The reentrant lookup fills a local buffer; any failure, or no entry for the effective user,
    // gives the empty text.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_name) return {};
    // A name that does not fit the buffer with its NUL gives the empty text.
    const QString name = QString::fromLocal8Bit(found->pw_name);
    return name.size() < kUserNameBuffer ? name : QString();
}

QStringList cRegistry::EnumKeys(HKEY HKeyReg, const QString& SubKey) {
    // The first entry is SubKey itself, so a key that cannot be opened still gives a one-entry
    // list.
    QStringList names{SubKey};
    HKEY key = 0;
    if (!OpenForReading(HKeyReg, SubKey, key)) return names;
    DWORD count = 0;
    RegQueryInfoKey(key, &count, nullptr, nullptr, nullptr, nullptr);
    std::string name;
    for (DWORD i = 0; i < count; ++i) {
        name.clear();
        RegEnumKeyEx(key, i, &name);
        names.append(FromName(name));
    }
    CloseAfterReading(SubKey, key);
    return names;
}

QStringList cRegistry::EnumKeysCol(HKEY HKeyReg, const QString& SubKey) {
    const QStringList names = EnumKeys(HKeyReg, SubKey);
    QStringList paths;
    // Each child name is joined to SubKey: child "B" of "A" gives "A\B", and with an empty SubKey
    // just "B".
    for (qsizetype i = 1; i < names.size(); ++i) paths.append(SubKey.isEmpty() ? names[i] : SubKey + '\\' + names[i]);
    return paths;
}

QStringList cRegistry::EnumValues(HKEY HKeyReg, const QString& SubKey) {
    QStringList names{SubKey};
    HKEY key = 0;
    if (!OpenForReading(HKeyReg, SubKey, key)) return names;
    DWORD count = 0;
    RegQueryInfoKey(key, nullptr, nullptr, &count, nullptr, nullptr);
    std::string name;
    for (DWORD i = 0; i < count; ++i) {
        name.clear();
        RegEnumValue(key, i, &name, nullptr, nullptr);
        names.append(FromName(name));
    }
    CloseAfterReading(SubKey, key);
    return names;
}

// mid(1) drops the leading SubKey and keeps only the value names.
QStringList cRegistry::EnumValuesCol(HKEY HKeyReg, const QString& SubKey) { return EnumValues(HKeyReg, SubKey).mid(1); }

QString cRegistry::Export(HKEY HKeyReg, const QString& SubKey, bool fEnum) {
    HKEY key = 0;
    if (!OpenForReading(HKeyReg, SubKey, key)) return {};
    // Each key starts with a blank line and its bracketed path, such as
    // [HKEY_CURRENT_USER\Software\X]; an empty SubKey gives just the root's name.
    QString text = "\r\n[" + StringFromROOT(HKeyReg) + (SubKey.isEmpty() ? QString() : '\\' + SubKey) + "]\r\n";
    DWORD count = 0;
    RegQueryInfoKey(key, nullptr, nullptr, &count, nullptr, nullptr);
    std::string name;
    DWORD type = 0;
    std::vector<std::uint8_t> data;
    for (DWORD i = 0; i < count; ++i) {
        // A value that fails to enumerate is left out and the next one is tried.
        if (RegEnumValue(key, i, &name, &type, &data) != ERROR_SUCCESS) continue;
        text += ExportLine(name, type, data) + "\r\n";
    }
    CloseAfterReading(SubKey, key);
    // Subkeys are written only after all of the key's own values.
    if (fEnum) text += ExportSubKeys(HKeyReg, SubKey, fEnum);
    return text;
}

// Depth-first, pre-order: each subkey's whole subtree before the next subkey.
QString cRegistry::ExportSubKeys(HKEY HKeyReg, const QString& SubKey, bool fEnum) {
    const QStringList names = EnumKeys(HKeyReg, SubKey);
    // names[0] is SubKey, so each child path is built from the key being exported.
    const QString prefix = names[0].isEmpty() ? QString() : names[0] + '\\';
    QString text;
    for (qsizetype i = 1; i < names.size(); ++i) text += Export(HKeyReg, prefix + names[i], fEnum);
    return text;
}

QString cRegistry::StringFromROOT(HKEY HKeyReg) const {
    switch (HKeyReg) {
        case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
        case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
        case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
        case HKEY_USERS: return QStringLiteral("HKEY_USERS");
        case HKEY_PERFORMANCE_DATA: return QStringLiteral("HKEY_PERFORMANCE_DATA");
        case HKEY_CURRENT_CONFIG: return QStringLiteral("HKEY_CURRENT_CONFIG");
        case HKEY_DYN_DATA: return QStringLiteral("HKEY_DYN_DATA");
        // An unlisted root gives an empty name, which leaves the export header as just the subkey
        // path.
        default: return {};
    }
}
