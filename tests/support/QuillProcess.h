// What a start of Quill leaves in the test process besides its window: the
// converter and its description, analysis mode, the converter manager, the
// help file and a running recording. A case that starts Quill or records
// through it clears them as it starts and ends, so it runs as in a process
// of its own and leaves the process to the next case as a new one would be.
#pragma once

#include "ConverterManager.h"
#include "Document.h"
#include "mADC.h"
#include "mMain.h"

namespace quilltest {

inline void ResetQuillProcess() {
    SetDriver(nullptr);
    Recording = false;
    ADCInfo = ADCInfoRec{};
    AnalysisMode = false;
    ReleaseSelector();
    HelpFile.clear();
}

}  // namespace quilltest
