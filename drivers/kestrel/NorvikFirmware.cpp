/*
 * Embeds the six firmware files into the object at assembly time and finds an image by resource
 * type and firmware name. The returned view points straight at the embedded bytes.
 */
#include "NorvikFirmware.h"

#include <QString>

#include <cstring>

// The generated images, built into this file's object (hidden symbols, so
// that plug-ins do not share them).
#define NORVIK_IMAGE(symbol, file)                                                                   \
    asm(".pushsection .rodata\n.balign 16\n.globl " #symbol "_begin\n.hidden " #symbol "_begin\n"   \
        ".globl " #symbol "_end\n.hidden " #symbol "_end\n" #symbol "_begin:\n.incbin \"" NORVIK_FIRMWARE_DIR \
        "/" file "\"\n" #symbol "_end:\n.popsection\n");                                             \
    extern "C" const char symbol##_begin[], symbol##_end[];

// Each use puts the file's bytes between begin and end labels, 16-byte aligned in read-only data;
// the file is read from NORVIK_FIRMWARE_DIR while building.
NORVIK_IMAGE(nbios009_bin, "NBIOS009.BIN")
NORVIK_IMAGE(nbios009_dsl, "NBIOS009.DSL")
NORVIK_IMAGE(nbios11_bin, "NBIOS11.BIN")
NORVIK_IMAGE(nbios11_dsl, "NBIOS11.DSL")
NORVIK_IMAGE(nbios12_bin, "NBIOS12.BIN")
NORVIK_IMAGE(nbios12_dsl, "NBIOS12.DSL")

namespace {
struct Resource {
    const char* type;
    const char* name;
    const char* begin;
    const char* end;
};
// Each type and name pair occurs once, so the first match is the only one.
const Resource Resources[] = {
    {"NBIOS_BIN", "NBIOS009", nbios009_bin_begin, nbios009_bin_end},
    {"NBIOS_DSL", "NBIOS009", nbios009_dsl_begin, nbios009_dsl_end},
    {"NBIOS_BIN", "NBIOS11", nbios11_bin_begin, nbios11_bin_end},
    {"NBIOS_DSL", "NBIOS11", nbios11_dsl_begin, nbios11_dsl_end},
    {"NBIOS_BIN", "NBIOS12", nbios12_bin_begin, nbios12_bin_end},
    {"NBIOS_DSL", "NBIOS12", nbios12_dsl_begin, nbios12_dsl_end},
};
}  // namespace

// Linear scan: the type is compared as a C string and the name as Latin-1 text, both exact and
// case sensitive; the view refers to static storage and never dangles.
QByteArrayView FirmwareResource(const char* type, const QString& name) {
    for (const Resource& r : Resources)
        if (std::strcmp(r.type, type) == 0 && name == QLatin1String(r.name))
            return QByteArrayView(r.begin, r.end - r.begin);
    return {};
}
