/*
 * Allocates each BSTR as one malloc block holding a 32-bit byte count, the UTF-16 characters and a
 * NUL, and hands out a pointer just past the count, so the string also reads as NUL-terminated
 * wide text. The length functions read the count back from just before that pointer, and
 * SysFreeString frees from there. The QString conversions copy in both directions; TakeText copies
 * and then frees.
 */
#include "Bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

// Layout: 4-byte byte length, the characters, a terminating NUL; the BSTR
// points at the first character.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    // Keeps the byte count, plus prefix and terminator, within what the 32-bit prefix can hold;
    // longer requests give null.
    constexpr UINT maxLength = (std::numeric_limits<std::uint32_t>::max() - 8) / sizeof(OLECHAR);
    if (length > maxLength) return nullptr;
    const std::size_t bytes = std::size_t(length) * sizeof(OLECHAR);
    auto* block = static_cast<std::uint8_t*>(std::malloc(sizeof(std::uint32_t) + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    const auto byteLength = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &byteLength, sizeof byteLength);
    auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(std::uint32_t));
    // Null text with a nonzero length gives a zero-filled string of that length.
    if (text && length) std::memcpy(chars, text, bytes);
    else if (length) std::memset(chars, 0, bytes);
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    UINT length = 0;
    while (text[length]) ++length;
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<std::uint8_t*>(text) - sizeof(std::uint32_t));
}

UINT SysStringByteLen(BSTR text) {
    if (!text) return 0;
    std::uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<std::uint8_t*>(text) - sizeof(std::uint32_t), sizeof bytes);
    return bytes;
}

// The character count comes from the stored byte count, so an odd byte count rounds down.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

BSTR BstrFromQString(const QString& text) {
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), static_cast<UINT>(text.size()));
}

QString TakeText(BSTR text) {
    QString result = QStringFromBstr(text);
    SysFreeString(text);
    return result;
}

QString QStringFromBstr(BSTR text) {
    if (!text) return {};
    // Uses the stored length rather than the first NUL, so embedded NULs are kept.
    return QString::fromUtf16(text, static_cast<qsizetype>(SysStringLen(text)));
}
