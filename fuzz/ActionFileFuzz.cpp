// Feeds arbitrary bytes to the action-file reader: it must refuse or accept
// them without a crash or a sanitizer report, and accept only formulas that
// pass the check.
#include "ActionFile.h"
#include "CalcCatalogue.h"
#include "FuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const CalcCatalogue catalogue;
    fuzz::ReadBytes(data, size, [](QIODevice& stream) {
        std::vector<ChannelFormula> actions;
        QString message;
        if (!ReadActionFile(stream, catalogue, actions, message)) return;
        for (ChannelFormula& f : actions) {
            if (!CheckFormula(catalogue, f)) std::abort();
            (void)FormulaText(f);
        }
    });
    return 0;
}
