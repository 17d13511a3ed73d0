// What a start of Quill leaves in the test process besides its window: the
// converter and its description, analysis mode, the converter manager, and
// the settings read and written on the way. A test that starts Quill or
// loads a driver holds one, so that it runs as in a process of its own and
// leaves the process to the next test as a new one would be.
#pragma once

#include "CreateSelector.h"
#include "Document.h"
#include "Registry.h"
#include "TestSupport.h"
#include "mADC.h"
#include "mMain.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quilltest {

class FreshProcess {
public:
    // An empty settings store of its own for as long as it lives.
    FreshProcess() : folder_(TempRoot() + QStringLiteral("/settings-XXXXXX")) {
        EXPECT_TRUE(folder_.isValid());
        RegUseStore(folder_.filePath(QStringLiteral("registry.db")).toStdString());
        Clear();
    }
    ~FreshProcess() {
        Clear();
        RegUseStore({});
    }
    FreshProcess(const FreshProcess&) = delete;
    FreshProcess& operator=(const FreshProcess&) = delete;

private:
    // No converter, no description of one, no manager, no help file, no
    // recording: as a new process starts.
    static void Clear() {
        SetDriver(nullptr);
        Recording = false;
        ADCInfo = ADCInfoRec{};
        AnalysisMode = false;
        if (Selector) Selector->Release();
        Selector = nullptr;
        HelpFile.clear();
    }

    QTemporaryDir folder_;
};

}  // namespace quilltest
