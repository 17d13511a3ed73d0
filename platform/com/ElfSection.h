// Reads one named section of an ELF file from disk, without loading it.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Nothing when the file is not a readable 64-bit little-endian ELF file, has
// no such section, or the section lies outside the file or exceeds maxSize.
std::optional<QByteArray> ReadElfSection(const QString& path, const char* section, qint64 maxSize);
