// Feeds arbitrary text to the formula parser and check: no crash, and a
// formula that passes the check names a catalogue function and channels 1..16.
#include "CalcCatalogue.h"
#include "ChannelFormula.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const CalcCatalogue catalogue;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ChannelFormula f;
    ParseFormula(catalogue, text, f);
    if (!CheckFormula(catalogue, f)) return 0;
    if (catalogue.FindCategory(f.Func) < 0 || f.DstCh < 0 || f.DstCh > 15 || f.SrcCh < 0 || f.SrcCh > 15) std::abort();
    ChannelFormula again = f;
    ParseFormula(catalogue, FormulaBoxText(f), again);
    return 0;
}
