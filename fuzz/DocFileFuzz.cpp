// Feeds arbitrary bytes to the chart/setting-file reader: it must refuse or
// accept them without a crash, a sanitizer report or an unbounded allocation.
#include "DocFile.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ReadBytes(data, size, [](QIODevice& stream) { LoadDocumentStream(stream); });
    return 0;
}
