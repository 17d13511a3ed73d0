// Closing the main window: the question before unsaved work is dropped (also
// asked by New and Open), the refusal while recording, and what the window
// hands back when it goes.
#include "Record.h"

#include "BlockStore.h"
#include "DialogService.h"
#include "Document.h"
#include "IADC.h"
#include "ProgramSettings.h"
#include "cFileDlg.h"
#include "mADC.h"
#include "mMain.h"

#include <QCloseEvent>
#include <QTimer>

bool Record::ConfirmSaveChanges() {
    if (!Modified && !HasCalculatedData()) return true;
    // Named as the caption names it: an imported recording by its title.
    const int answer = MsgBox(QStringLiteral("Save changes in \"") + DocumentName() + QStringLiteral("\"?"),
                              MB_YESNOCANCEL | MB_ICONQUESTION, AppTitle, this);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) {
        // Only a chart written in full clears Modified, so the flag, not the
        // save's result, tells whether the work is safe: a cancelled dialog, a
        // setting file or text export, a failed write all leave it set.
        // Calculated data not written back counts as unsaved work too.
        if (HasCalculatedData()) Modified = true;
        mnuSave_Click();
        // Save does nothing below 2 samples: there is nothing to keep.
        if (Modified && Document.Header.TotalSamples >= 2) return false;
    }
    return true;
}

// The query-unload check, then the unload; the window's end is the
// program's end, so the exit routine runs once.
void Record::closeEvent(QCloseEvent* event) {
    if (Recording || !ConfirmSaveChanges()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (!event->isAccepted()) return;
    Unload();
    if (!Terminated) {
        Terminated = true;
        AppExit();
    }
}

void Record::Unload() {
    // No driver keeps recording for a window that is gone.
    if (Recording) {
        tmrGet->stop();
        if (Driver) Driver->StopRecord();
        Recording = false;
    }
    // The off-screen picture of the graphs.
    Renderer.Offscreen = QImage();
    // Kept for the settings, which the exit routine writes.
    ProgramSettings.FilePath = ProgramFileDialog().InitDir();
    ProgramSettings.GCount = Document.Header.GraphCount;
}
