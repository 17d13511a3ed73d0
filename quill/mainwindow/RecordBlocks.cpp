// The main window's command states (converter, data and selection commands)
// and its blocks list: the current block, captions and deleting a block.
#include "Record.h"

#include "BlockStore.h"
#include "Document.h"
#include "DocumentFormats.h"
#include "GDIutils.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolBar>

#include <algorithm>
#include <limits>

// One flag switches the file, converter and graph-setup commands together, and the rate arrow
// picture follows it.
void Record::UpdateAdcCommands(bool enabled) {
    for (QAction* command : {mnuNew, mnuOpen, mnuShowGraphCount->menuAction(), mnuShowRate->menuAction(),
                             mnuShowADC->menuAction(), mnuGProc->menuAction(), mnuADCSel, mnuADCSetup, mnuIAmp}) {
        command->setEnabled(enabled);
    }
    imgRate->setPixmap(enabled ? ArrowPictures[ArrowDown] : ArrowPictures[ArrowDownInactive]);
    ApplyWindowAvailability();
}

void Record::UpdateDataCommands(bool enabled) {
    QList<QAction*> commands = {mnuSave,     mnuSaveAs, mnuAppend,   mnuPrint,      mnuChCalc,    mnuChSave,
                                mnuChReload, mnuBFind,  mnuAdjustRate, mnuBDup,     mnuBDelete,   mnuSaveAll,
                                mnuReloadAll};
    // Every item of the block export, move, GoTo and analysis arrays joins the list. This includes
    // mnuAnalyze[0], which BuildMenus hides, so enabling it leaves it invisible.
    for (QAction* item : mnuBExport) commands << item;
    for (QAction* item : mnuBMove) commands << item;
    for (QAction* item : mnuGoTo) commands << item;
    for (QAction* item : mnuAnalyze) commands << item;
    for (QAction* command : commands) command->setEnabled(enabled);
    imgBlocks->setPixmap(enabled ? ArrowPictures[ArrowDown] : ArrowPictures[ArrowDownInactive]);
    ApplyWindowAvailability();
}

void Record::UpdateSelectionCommands() {
    // Any nonzero Present counts as a selection.
    const bool present = Selection.Present != 0;
    for (QAction* command : {mnuSelExport[0], mnuSelExport[1], mnuSelAdd, mnuSelDelete}) {
        command->setEnabled(present);
    }
    ShowSelectionBand();
}

void Record::BlockUpdateTitle(std::int16_t Index) {
    // The index is checked against both the header's block count and the list's own count, so an
    // index past either is ignored.
    if (Index < 0 || Index >= Document.Header.BlockCount || Index >= lstBlocks->count()) return;
    // The block being recorded keeps its "<Recording>" entry.
    if (Recording && Index == Document.Header.BlockCount - 1) return;
    lstBlocks->item(Index)->setText(BlockCaption(Index, true));
}

// Places block n's first sample at the chart margin, as far as the chart's
// end allows, and redraws.
void Record::GoToBlock(std::int16_t n) {
    DocHeader& header = Document.Header;
    if (header.BlockCount < 1 || n < 0 || n >= header.BlockCount || n >= static_cast<int>(Document.Caches.size()))
        return;
    TargetBlock = n;
    Control.StatusBlock = n;
    std::int64_t before = 0;
    for (std::int16_t k = 0; k < n; ++k) before += Document.Caches[k].Samples;
    // The value is at least 1, so the division below can never be by zero.
    const std::int32_t perPixel = std::max(View.SamplesPerPixel, 1);
    // Example: perPixel 10, GraphWidth 500, ChartMargin 100 and 20000 samples before block n give
    // x = 20000 + 400 * 10 = 24000, which is scroll position 2400. Near the chart's end, x is
    // capped at TotalSamples.
    const std::int64_t x =
        std::min<std::int64_t>(before + static_cast<std::int64_t>(View.GraphWidth - ChartMargin) * perPixel,
                               header.TotalSamples);
    View.ScrollTo(static_cast<std::int32_t>(x / perPixel));
    View.UpdateTimeScroll(false);
    Draw(true);
}

void Record::lstBlocks_Click() {
    const int row = lstBlocks->currentRow();
    // A row of -1 means no entry is current.
    if (row < 0) return;
    Document.Header.CurBlock = static_cast<std::int16_t>(row);
    // CurBlock follows the list even while recording, but block info is shown only outside
    // recording and only for rows that are real blocks.
    if (!Recording && row < Document.Header.BlockCount) ShowBlockInfo(Document.Header.CurBlock);
}

// Selects an entry as a person would: its selection handling runs once, also
// when the entry was selected already.
void Record::SelectBlockEntry(int row) {
    // setCurrentRow on the row that is already current emits no change, so the handler is called
    // directly instead.
    if (lstBlocks->currentRow() == row) {
        lstBlocks_Click();
        return;
    }
    lstBlocks->setCurrentRow(row);
}

void Record::ShowValues(const QString& text) {
    // The value -1 marks the panel as no longer showing any block's info. CRLF pairs become single
    // line feeds for the label.
    ShownInfoBlock = -1;
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    pbValues->setText(shown);
}

void Record::DeleteBlock(std::int16_t n) {
    DocHeader& header = Document.Header;
    if (n < 0 || n >= header.BlockCount) return;
    // The entry goes, the later blocks move down one place.
    if (n < lstBlocks->count()) {
        // Signals are blocked so that removing the entry does not run the selection handler before
        // the block itself is gone.
        const QSignalBlocker quiet(lstBlocks);
        delete lstBlocks->takeItem(n);
    }
    // last is the old final index, taken before anything changes. With three blocks, deleting
    // block 2 selects entry 1. Deleting block 0 selects the entry now at 0, which is the former
    // block 1.
    const auto last = static_cast<std::int16_t>(header.BlockCount - 1);
    DeleteBlocks(n, 1);
    if (n < last)
        SelectBlockEntry(n);
    else if (n >= 1)
        SelectBlockEntry(n - 1);
    View.ClearSelection();
    UpdateSelectionCommands();
    // The count drops only after the new entry is selected, so the selection handler still sees
    // the old count.
    header.BlockCount = last;
    lblBlocks->setText(QStringLiteral("Blocks: %1").arg(header.BlockCount));
    if (header.BlockCount > 0) {
        ResizeBlocks(header.BlockCount);
        std::int64_t total = 0;
        for (const BlockCache& cache : Document.Caches) total += cache.Samples;
        // The sum is kept in 64 bits and capped at the 32-bit maximum that the header stores.
        header.TotalSamples = static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
        // Every remaining title is redone because the later blocks moved down one index.
        for (std::int16_t k = 0; k < header.BlockCount; ++k) BlockUpdateTitle(k);
        View.UpdateTimeScroll(false);
        Draw(true);
    } else {
        ResizeBlocks(0);
        {
            const QSignalBlocker quiet(lstBlocks);
            // Clearing the current row with signals blocked keeps the selection handler from
            // running when there are no blocks.
            lstBlocks->setCurrentRow(-1);
        }
        UpdateDataCommands(false);
        ClearView();
        scTime->setEnabled(false);
    }
    Modified = true;
}
