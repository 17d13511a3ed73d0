// The contents of a type-library image, parsed and checked (internal to the
// component layer).
#pragma once

#include "Guid.h"
#include "ITypeInfo.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

struct TypeLibMember {
    MEMBERID id = 0;
    INVOKEKIND kind = INVOKE_FUNC;
    QString name;
    QStringList params;
};

struct TypeLibImpl {
    QString name;
    IID iid;
    std::int32_t flags = 0;
};

struct TypeLibType {
    TYPEKIND kind = TKIND_INTERFACE;
    QString name;
    GUID guid;
    WORD flags = 0;
    QString help;
    std::vector<TypeLibMember> members;
    std::vector<TypeLibImpl> impls;
};

struct TypeLibImage {
    QString name;
    GUID guid;
    WORD major = 0;
    WORD minor = 0;
    QString help;
    std::vector<TypeLibType> types;
};

// Nothing when the bytes are not a complete, well-formed image.
std::optional<TypeLibImage> ParseTypeLibImage(const char* data, std::size_t size);
