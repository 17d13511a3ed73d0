// Documents for the X-Y view's tests: blocks built through the calculator's
// test helper, with a scale and offset of their own per channel.
#pragma once

#include "BlockStore.h"
#include "CalcDocument.h"
#include "Document.h"
#include "GDIutils.h"

#include <QLocale>

#include <cstdint>

namespace xytest {

// Codes per volt and offset of one channel of a block.
inline void SetScale(std::int16_t block, std::int16_t channel, float scale, float offset = 0) {
    BlockRec& rec = Document.Blocks[static_cast<std::size_t>(block)];
    for (std::size_t c = 0; c < rec.ChannelOf.size(); ++c) {
        if (rec.ChannelOf[c] != channel) continue;
        rec.Scale[c] = scale;
        rec.Offset[c] = offset;
    }
    ReloadBlockCaches(block);
}

// A fresh document with no selection, the C locale and the drawing globals.
inline void ResetDocument() {
    QLocale::setDefault(QLocale::c());
    InitScaleSteps();
    InitColors();
    InitDocumentDefaults();
    calctest::ClearDocument();
    Selection = SelectionRec{};
}

}  // namespace xytest
