// 16-byte identifiers of classes, interfaces and type libraries, with their
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" text form.
#pragma once

#include "ComTypes.h"
#include "PlatformApi.h"

#include <QString>

#include <cstdint>
#include <string_view>

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    friend constexpr bool operator==(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return false;
        return true;
    }
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

namespace guiddetail {
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace guiddetail

// Parses the braced text form (hex digits in either case). False leaves
// *result untouched.
constexpr bool ParseGuid(std::string_view text, GUID* result) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    // Positions of the 32 hex digits in the braced form.
    constexpr int groups[] = {8, 4, 4, 4, 12};
    std::uint8_t bytes[16] = {};
    std::size_t pos = 1;
    int byte = 0;
    for (int g = 0; g < 5; ++g) {
        if (g > 0) {
            if (text[pos] != '-') return false;
            ++pos;
        }
        for (int i = 0; i < groups[g]; i += 2) {
            const int hi = guiddetail::HexDigit(text[pos]);
            const int lo = guiddetail::HexDigit(text[pos + 1]);
            if (hi < 0 || lo < 0) return false;
            bytes[byte++] = static_cast<std::uint8_t>(hi * 16 + lo);
            pos += 2;
        }
    }
    if (pos != 37) return false;
    GUID g;
    g.Data1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) | bytes[3];
    g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
    *result = g;
    return true;
}

namespace guiddetail {
inline void InvalidGuidLiteral() {}  // not constexpr: a bad literal stops the compilation
}

// A GUID from a literal, checked at compile time: MakeGuid("{...}").
consteval GUID MakeGuid(std::string_view text) {
    GUID g;
    if (!ParseGuid(text, &g)) guiddetail::InvalidGuidLiteral();
    return g;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
QUILL_PLATFORM_API QString GuidToString(const GUID& guid);
QUILL_PLATFORM_API bool GuidFromString(const QString& text, GUID* result);

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_IUnknown = MakeGuid("{00000000-0000-0000-C000-000000000046}");
inline constexpr IID IID_IDispatch = MakeGuid("{00020400-0000-0000-C000-000000000046}");
inline constexpr IID IID_IClassFactory = MakeGuid("{00000001-0000-0000-C000-000000000046}");
inline constexpr IID IID_ITypeLib = MakeGuid("{00020402-0000-0000-C000-000000000046}");
inline constexpr IID IID_ITypeInfo = MakeGuid("{00020401-0000-0000-C000-000000000046}");
