// The main window's commands that open other windows: the posted commands
// (live monitor, calculator, analysis windows), notes and printing, the
// cursor style, the toolbar's customize dialog, the configuration window and
// the web pages.
#include "Record.h"

#include "BlockStore.h"
#include "DialogService.h"
#include "Document.h"
#include "PictureBox.h"
#include "ShellOpen.h"
#include "dlgCursor.h"
#include "dlgToolbarCustomize.h"
#include "frmConfig.h"
#include "mADC.h"
#include "mMain.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSizeGrip>
#include <QToolBar>

namespace {

// Group numbers passed to Openers when posting, checking and opening windows.
constexpr std::int16_t GroupAmplifier = 1;
constexpr std::int16_t GroupCalculator = 2;
constexpr std::int16_t GroupAnalysis = 3;

}  // namespace

// Only disables commands: one whose opener is not registered is greyed out, and null actions are
// skipped, so nothing is enabled here.
void Record::ApplyWindowAvailability() {
    auto offUnless = [](QAction* command, bool available) {
        if (command && !available) command->setEnabled(false);
    };
    offUnless(mnuIAmp, Openers.HasPosted(GroupAmplifier, 1));
    offUnless(mnuChCalc, Openers.HasPosted(GroupCalculator, 1));
    for (int i = 1; i <= 5; ++i) offUnless(mnuAnalyze[i], Openers.HasPosted(GroupAnalysis, static_cast<std::int16_t>(i)));
    offUnless(mnuNotes, Openers.HasDirect(DirectWindow::Notes));
    offUnless(mnuPrint, Openers.HasDirect(DirectWindow::Print));
}

// For the amplifier group both boxes repaint, but only item 1 outside analysis mode opens, on the
// current graph's channel if it is a valid driver channel and 0 otherwise: a channel of 5 with 4
// driver channels gives 0.
void Record::RunPostedCommand(std::int16_t group, std::int16_t item) {
    const DocHeader& header = Document.Header;
    OpenerCall call{this, group, item, 0};
    if (group == GroupAmplifier) {
        pbScale->repaint();
        pbGraph->repaint();
        if (item != 1 || AnalysisMode) return;
        const std::int16_t g = header.CurGraph;
        const std::int16_t c = g >= 0 && g < static_cast<int>(Document.Graphs.size()) ? Document.Graphs[g].Channel : -1;
        call.Channel = c >= 0 && c <= DriverChannelsCount() - 1 ? c : 0;
        Openers.Open(group, item, call);
        return;
    }
    // Any other group is ignored. The calculator and analysis windows need at least one block, and
    // the current block's details are shown before opening.
    if (group != GroupCalculator && group != GroupAnalysis) return;
    if (header.BlockCount < 1) {
        MsgBox(QStringLiteral("No data!"), MB_OK, AppTitle, this);
        return;
    }
    pbScale->repaint();
    pbGraph->repaint();
    if (header.CurBlock >= 0 && header.CurBlock < header.BlockCount) ShowBlockInfo(header.CurBlock);
    Openers.Open(group, item, call);
}

void Record::mnuIAmp_Click() {
    if (Recording || AnalysisMode) return;
    Openers.Post(GroupAmplifier, 1);
}

void Record::mnuChCalc_Click() { Openers.Post(GroupCalculator, 1); }

// An analysis also needs a selected list row that is an actual block, with a row below BlockCount.
void Record::mnuAnalyze_Click(int Index) {
    if (Recording || Index < 1 || Index > 5) return;
    const int row = lstBlocks->currentRow();
    if (row < 0 || row >= Document.Header.BlockCount) return;
    Openers.Post(GroupAnalysis, static_cast<std::int16_t>(Index));
}

void Record::mnuNotes_Click() { Openers.Open(DirectWindow::Notes, OpenerCall{this}); }

// The title is always updated. The readout is refreshed only while it shows this block's
// description, recognised by its first line followed by "\nTitle: ".
void Record::BlockNotesChanged(std::int16_t Index) {
    BlockUpdateTitle(Index);
    if (Recording || Index < 0 || Index >= Document.Header.BlockCount) return;
    // A block's description opens with its number and title; the selection
    // and the recording readout open otherwise.
    const QString head = BlockInfoText(Index).section(QStringLiteral("\r\n"), 0, 0) + QStringLiteral("\nTitle: ");
    if (pbValues->text().startsWith(head)) ShowBlockInfo(Index);
}

void Record::mnuPrint_Click() { Openers.Open(DirectWindow::Print, OpenerCall{this}); }

void Record::mnuPrefCursor_Click() { dlgCursor::ShowCursorStyle(this); }

// The window is laid out again after customizing, because the toolbar's height and buttons may
// have changed.
void Record::mnuPrefToolbar_Click() {
    dlgToolbarCustomize::Customize(tbMain, this);
    LayoutWindow();
}

void Record::mnuConfig_Click() { frmConfig::ShowConfig(this); }

void Record::mnuWeb_Click(int Index) {
    switch (Index) {
        case 1: ShellOpen(ProductContact().Web + QStringLiteral("support/")); break;
        case 2: ShellOpen(BoardMakerContact().Web); break;
        default: ShellOpen(ProductContact().Web); break;
    }
}

void Record::mnuStatusBar_Click() {
    mnuStatusBar->setChecked(!mnuStatusBar->isChecked());
    // The status strip is the grip's height plus 4 pixels, or 0 when it is turned off, which hides
    // the status boxes.
    Layout.StatusHeight = mnuStatusBar->isChecked() ? imgGrip->height() + 4 : 0;
    LayoutWindow();
}

// LayoutWindow reads the new check state to show or hide the toolbar and set ToolbarHeight.
void Record::mnuToolBar_Click() {
    mnuToolBar->setChecked(!mnuToolBar->isChecked());
    LayoutWindow();
}
