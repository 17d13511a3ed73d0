/*
 * Converts GUIDs to and from their braced, upper-case hex text form. Parsing goes through
 * ParseGuid, so both directions use the same digit layout.
 */
#include "Guid.h"

QString GuidToString(const GUID& guid) {
    return QString::asprintf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                             guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
                             guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}

bool GuidFromString(const QString& text, GUID* result) {
    if (!result) return false;
    // toLatin1 turns characters outside Latin-1 into '?'. ParseGuid then rejects them as non-hex
    // digits, and the length stays 38 either way.
    const QByteArray latin = text.toLatin1();
    return ParseGuid(std::string_view(latin.constData(), static_cast<std::size_t>(latin.size())), result);
}
