// The windows of other folders that the main window's commands open. Until a
// window's line is here its command stays disabled (see PostedCommands.h).
#include "Amplifier.h"
#include "PostedCommands.h"

#include "PictureBox.h"
#include "Record.h"
#include "anlDataPad.h"
#include "anlHistogram.h"
#include "anlSpectrum.h"
#include "anlXY.h"
#include "anlZoom.h"
#include "dlgCalc.h"
#include "dlgNotePad.h"
#include "dlgPrint.h"

void RegisterWindowOpeners(PostedCommands& openers) {
    // Live monitor (1, 1), channel calculator (2, 1), analysis windows
    // (3, 1..5), notes and printing register here once they exist.
    openers.RegisterDirect(DirectWindow::Notes, [](const OpenerCall& call) {
        auto* record = qobject_cast<Record*>(call.Owner);
        if (!record) return;
        dlgNotePad::Open({[record] { return record->DocFileName; }, [record](std::int16_t b) { record->BlockNotesChanged(b); }});
    });
    openers.RegisterDirect(DirectWindow::Print, [](const OpenerCall& call) {
        if (auto* record = qobject_cast<Record*>(call.Owner)) dlgPrint::ShowPrint(record->pbGraph->height());
    });
    openers.RegisterPosted(1, 1, [](const OpenerCall& call) { Amplifier::Open(call.Owner, call.Channel); });
    openers.RegisterPosted(2, 1, [](const OpenerCall& call) {
        if (auto* record = qobject_cast<Record*>(call.Owner)) dlgCalc::Open([record] { record->Draw(false); });
    });
    openers.RegisterPosted(3, 1, [](const OpenerCall& call) { anlZoom::Open(call.Owner); });
    openers.RegisterPosted(3, 2, [](const OpenerCall&) { anlDataPad::Open(); });
    openers.RegisterPosted(3, 3, [](const OpenerCall&) { anlXY::Open(); });
    openers.RegisterPosted(3, 4, [](const OpenerCall& call) {
        if (auto* record = qobject_cast<Record*>(call.Owner)) anlSpectrum::Open([record] { record->BlocksAppend(); });
    });
    openers.RegisterPosted(3, 5, [](const OpenerCall&) { anlHistogram::Open(); });
}
