// A plug-in's type library written as constexpr tables. QUILL_TYPELIB turns
// the tables into a flat image at compile time and puts it into the ELF
// section ".quill_typelib" of the plug-in file, where LoadTypeLib reads it
// from the file without loading or running the plug-in.
//
//   constexpr typelib::Member Members[] = {{1, "GetADC"}, {2, "GetADC3"}};
//   constexpr typelib::Impl Impls[] = {{"_Usage", IID__Usage, IMPLTYPEFLAG_FDEFAULT}};
//   constexpr typelib::Type Types[] = {
//       typelib::Interface("_Usage", IID__Usage, TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL, Members),
//       typelib::CoClass("Usage", CLSID_Usage, Impls)};
//   constexpr typelib::Library Library{"ZurozuZUZ", LIBID, 1, 1, "help text", Types};
//   QUILL_TYPELIB(Library)
#pragma once

#include "Guid.h"
#include "ITypeInfo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace typelib {

struct Member {
    MEMBERID id;
    const char* name;
    INVOKEKIND kind = INVOKE_FUNC;
    std::span<const char* const> params = {};
};

// An interface a class implements; name and iid identify it (the interface
// may be described in another library).
struct Impl {
    const char* name;
    IID iid;
    std::int32_t flags = 0;
};

struct Type {
    TYPEKIND kind;
    const char* name;
    GUID guid;
    WORD flags = 0;
    const char* help = "";
    std::span<const Member> members = {};
    std::span<const Impl> impls = {};
};

struct Library {
    const char* name;
    GUID guid;
    WORD major;
    WORD minor;
    const char* help;
    std::span<const Type> types;
};

constexpr Type Interface(const char* name, const IID& iid, WORD flags, std::span<const Member> members,
                         const char* help = "") {
    return Type{TKIND_DISPATCH, name, iid, flags, help, members, {}};
}

constexpr Type CoClass(const char* name, const CLSID& clsid, std::span<const Impl> impls,
                       WORD flags = TYPEFLAG_FCANCREATE, const char* help = "") {
    return Type{TKIND_COCLASS, name, clsid, flags, help, {}, impls};
}

// Image: NUL-separated tokens (texts in UTF-8, numbers in decimal):
//   "QTLB1" | "L" name guid major minor help typeCount |
//   per type  "T" kind name guid flags help memberCount implCount |
//   per member "M" id kind name paramCount params... | per impl "I" name iid flags | "E"
inline constexpr char ImageMagic[] = "QTLB1";
inline constexpr char ImageSection[] = ".quill_typelib";

class ImageWriter {
public:
    // Without an output the writer only counts.
    constexpr ImageWriter() = default;
    constexpr explicit ImageWriter(char* out) : out_(out), writing_(true) {}
    constexpr std::size_t Size() const { return pos_; }

    constexpr void Text(const char* text) {
        for (; *text; ++text) Put(*text);
        Put('\0');
    }
    constexpr void Number(std::int64_t value) {
        char digits[24] = {};
        int n = 0;
        const bool negative = value < 0;
        std::uint64_t v = negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        if (negative) Put('-');
        while (n) Put(digits[--n]);
        Put('\0');
    }
    constexpr void Guid(const GUID& g) {
        constexpr char hex[] = "0123456789ABCDEF";
        auto byte = [&](unsigned b) {
            Put(hex[(b >> 4) & 15]);
            Put(hex[b & 15]);
        };
        Put('{');
        for (int s = 24; s >= 0; s -= 8) byte((g.Data1 >> s) & 0xFF);
        Put('-');
        byte(g.Data2 >> 8);
        byte(g.Data2 & 0xFF);
        Put('-');
        byte(g.Data3 >> 8);
        byte(g.Data3 & 0xFF);
        Put('-');
        byte(g.Data4[0]);
        byte(g.Data4[1]);
        Put('-');
        for (int i = 2; i < 8; ++i) byte(g.Data4[i]);
        Put('}');
        Put('\0');
    }

private:
    constexpr void Put(char c) {
        if (writing_) out_[pos_] = c;
        ++pos_;
    }
    char* out_ = nullptr;
    bool writing_ = false;
    std::size_t pos_ = 0;
};

constexpr void WriteImage(ImageWriter& w, const Library& lib) {
    w.Text(ImageMagic);
    w.Text("L");
    w.Text(lib.name);
    w.Guid(lib.guid);
    w.Number(lib.major);
    w.Number(lib.minor);
    w.Text(lib.help);
    w.Number(std::int64_t(lib.types.size()));
    for (const Type& t : lib.types) {
        w.Text("T");
        w.Number(t.kind);
        w.Text(t.name);
        w.Guid(t.guid);
        w.Number(t.flags);
        w.Text(t.help);
        w.Number(std::int64_t(t.members.size()));
        w.Number(std::int64_t(t.impls.size()));
        for (const Member& m : t.members) {
            w.Text("M");
            w.Number(m.id);
            w.Number(m.kind);
            w.Text(m.name);
            w.Number(std::int64_t(m.params.size()));
            for (const char* p : m.params) w.Text(p);
        }
        for (const Impl& i : t.impls) {
            w.Text("I");
            w.Text(i.name);
            w.Guid(i.iid);
            w.Number(i.flags);
        }
    }
    w.Text("E");
}

consteval std::size_t ImageSize(const Library& lib) {
    ImageWriter w;
    WriteImage(w, lib);
    return w.Size();
}

template <std::size_t N>
consteval std::array<char, N> Image(const Library& lib) {
    std::array<char, N> image{};
    ImageWriter w(image.data());
    WriteImage(w, lib);
    return image;
}

}  // namespace typelib

// Places the image of a constexpr typelib::Library into the plug-in file and
// names it QuillTypeLibImage (for the plug-in's own IDispatch members).
#define QUILL_TYPELIB(library)                                                               \
    [[gnu::used, gnu::section(".quill_typelib")]] constexpr auto QuillTypeLibImage = \
        ::typelib::Image<::typelib::ImageSize(library)>(library);
