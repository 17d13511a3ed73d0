/*
 * Reads a named section from an ELF file on disk without loading it. The file is opened without
 * blocking and only a regular file is read. The header is checked, the section header table and
 * section-name table are read, and the contents of the first section with the matching name are
 * returned. Every read goes through ReadAt, which keeps it inside the file.
 */
#include "ElfSection.h"

#include <QFile>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

bool ReadAt(QFile& file, quint64 offset, void* data, qint64 size) {
    // The size is compared against the room left after offset, so offset + size cannot overflow:
    // size 100, offset 90 and 20 bytes gives 20 > 10, refused.
    if (offset > quint64(file.size()) || quint64(size) > quint64(file.size()) - offset) return false;
    return file.seek(qint64(offset)) && file.read(static_cast<char*>(data), size) == size;
}

}  // namespace

std::optional<QByteArray> ReadElfSection(const QString& path, const char* section, qint64 maxSize) {
    // Anything may lie in a plug-in folder: never block opening a FIFO or a device behind a
    // link, and read only regular files.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    QFile file;
    // Before open succeeds the descriptor is closed by hand; afterwards QFile owns it through
    // AutoCloseHandle and closes it on every later return.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    Elf64_Ehdr header;
    if (!ReadAt(file, 0, &header, sizeof header)) return std::nullopt;
    // Only 64-bit little-endian files with the standard section header size and a string table
    // index inside the table are read.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 ||
        header.e_shstrndx == SHN_UNDEF || header.e_shstrndx >= header.e_shnum)
        return std::nullopt;

    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!ReadAt(file, header.e_shoff, sections.data(), qint64(sections.size() * sizeof(Elf64_Shdr))))
        return std::nullopt;

    const Elf64_Shdr& names = sections[header.e_shstrndx];
    // The section-name table must be a string table no larger than 1 MiB.
    if (names.sh_type != SHT_STRTAB || names.sh_size > (1u << 20)) return std::nullopt;
    QByteArray nameTable(qsizetype(names.sh_size), '\0');
    if (!ReadAt(file, names.sh_offset, nameTable.data(), nameTable.size())) return std::nullopt;

    const std::size_t wanted = std::strlen(section);
    for (const Elf64_Shdr& s : sections) {
        // Names that start outside the table are skipped, and strnlen is bounded by room, so an
        // unterminated name never reads past the table.
        if (s.sh_name >= quint64(nameTable.size())) continue;
        const char* name = nameTable.constData() + s.sh_name;
        const std::size_t room = std::size_t(nameTable.size()) - s.sh_name;
        if (strnlen(name, room) != wanted || std::memcmp(name, section, wanted) != 0) continue;
        // The first section with a matching name decides: a wrong type or an oversized section
        // gives nothing, without searching on.
        if (s.sh_type != SHT_PROGBITS || s.sh_size > quint64(maxSize)) return std::nullopt;
        QByteArray data(qsizetype(s.sh_size), '\0');
        if (!ReadAt(file, s.sh_offset, data.data(), data.size())) return std::nullopt;
        return data;
    }
    return std::nullopt;
}
