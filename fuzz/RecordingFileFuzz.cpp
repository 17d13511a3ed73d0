// Feeds arbitrary bytes to the recording-file importer: it must refuse or
// import them without a crash, a sanitizer report or an unbounded allocation.
#include "DocImport.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ReadBytes(data, size, [](QIODevice& stream) { ImportBinaryStream(stream, QStringLiteral("fuzz.bin")); });
    return 0;
}
