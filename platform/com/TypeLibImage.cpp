/*
 * Parses the NUL-separated token image written by typelib::WriteImage back into TypeLibImage
 * structures. TokenReader walks the buffer one token at a time, and each typed read checks its
 * token. ReadType reads one type record with its members and implemented interfaces. Any missing,
 * malformed or out-of-range token makes the whole parse return nothing, and an "E" token must
 * follow the last type.
 */
#include "TypeLibImage.h"

#include "TypeLibDesc.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// Counts are bounded so that a corrupt image cannot ask for huge tables.
constexpr std::int64_t MaxCount = 65535;

class TokenReader {
public:
    TokenReader(const char* data, std::size_t size) : data_(data), size_(size) {}

    // A token must end in a NUL inside the buffer, so a truncated image without its final
    // terminator is refused.
    bool Token(std::string_view* token) {
        if (pos_ >= size_) return false;
        const void* end = std::memchr(data_ + pos_, '\0', size_ - pos_);
        if (!end) return false;
        const std::size_t length = static_cast<const char*>(end) - (data_ + pos_);
        *token = std::string_view(data_ + pos_, length);
        // Steps past the NUL as well, so the next token starts right after it.
        pos_ += length + 1;
        return true;
    }
    bool Expect(std::string_view expected) {
        std::string_view token;
        return Token(&token) && token == expected;
    }
    bool Text(QString* text) {
        std::string_view token;
        if (!Token(&token)) return false;
        *text = QString::fromUtf8(token.data(), static_cast<qsizetype>(token.size()));
        return true;
    }
    // Empty tokens are refused. from_chars must consume the whole token, so "12x" and "+5" fail.
    bool Number(std::int64_t* value, std::int64_t low, std::int64_t high) {
        std::string_view token;
        if (!Token(&token) || token.empty()) return false;
        std::int64_t v = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), v);
        if (error != std::errc() || end != token.data() + token.size() || v < low || v > high) return false;
        *value = v;
        return true;
    }
    // The same 38-character braced form that ParseGuid accepts, in either case.
    bool Guid(GUID* guid) {
        std::string_view token;
        return Token(&token) && ParseGuid(token, guid);
    }

private:
    const char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

bool ReadType(TokenReader& in, TypeLibType* type) {
    std::int64_t kind, flags, members, impls;
    // Fields are read in the exact order WriteImage writes them. The kind must lie in the TYPEKIND
    // range 0 to 7, and each count is capped at MaxCount.
    if (!in.Expect("T") || !in.Number(&kind, TKIND_ENUM, TKIND_UNION) || !in.Text(&type->name) ||
        !in.Guid(&type->guid) || !in.Number(&flags, 0, 0xFFFF) || !in.Text(&type->help) ||
        !in.Number(&members, 0, MaxCount) || !in.Number(&impls, 0, MaxCount))
        return false;
    type->kind = static_cast<TYPEKIND>(kind);
    type->flags = static_cast<WORD>(flags);
    for (std::int64_t i = 0; i < members; ++i) {
        TypeLibMember m;
        std::int64_t id, invokeKind, params;
        // Member ids span the full 32-bit range. The invoke kind is only range-checked from 1 to
        // 8.
        if (!in.Expect("M") || !in.Number(&id, INT32_MIN, INT32_MAX) || !in.Number(&invokeKind, 1, 8) ||
            !in.Text(&m.name) || !in.Number(&params, 0, MaxCount))
            return false;
        m.id = static_cast<MEMBERID>(id);
        m.kind = static_cast<INVOKEKIND>(invokeKind);
        // Parameter names follow the member's name directly, one token each.
        for (std::int64_t p = 0; p < params; ++p) {
            QString name;
            if (!in.Text(&name)) return false;
            m.params.append(name);
        }
        type->members.push_back(std::move(m));
    }
    for (std::int64_t i = 0; i < impls; ++i) {
        TypeLibImpl impl;
        std::int64_t implFlags;
        // Implementation records come after all member records of the same type.
        if (!in.Expect("I") || !in.Text(&impl.name) || !in.Guid(&impl.iid) ||
            !in.Number(&implFlags, 0, 0xFFFF))
            return false;
        impl.flags = static_cast<std::int32_t>(implFlags);
        type->impls.push_back(std::move(impl));
    }
    return true;
}

}  // namespace

std::optional<TypeLibImage> ParseTypeLibImage(const char* data, std::size_t size) {
    // Only a null pointer is rejected up front. A size of 0 fails at the first Expect.
    if (!data) return std::nullopt;
    TokenReader in(data, size);
    TypeLibImage lib;
    std::int64_t major, minor, types;
    if (!in.Expect(typelib::ImageMagic) || !in.Expect("L") || !in.Text(&lib.name) || !in.Guid(&lib.guid) ||
        !in.Number(&major, 0, 0xFFFF) || !in.Number(&minor, 0, 0xFFFF) || !in.Text(&lib.help) ||
        !in.Number(&types, 0, MaxCount))
        return std::nullopt;
    lib.major = static_cast<WORD>(major);
    lib.minor = static_cast<WORD>(minor);
    for (std::int64_t i = 0; i < types; ++i) {
        TypeLibType type;
        if (!ReadType(in, &type)) return std::nullopt;
        lib.types.push_back(std::move(type));
    }
    // Bytes after "E" are not read.
    if (!in.Expect("E")) return std::nullopt;
    return lib;
}
