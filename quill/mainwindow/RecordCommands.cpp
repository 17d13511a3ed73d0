// The main window's navigation, block, selection and calculated-data
// commands: go to a block, find, duplicate, delete and move blocks, export,
// copy out or delete the selected range, and write back or discard the
// channel calculator's results.
#include "Record.h"

#include "BlockStore.h"
#include "DialogService.h"
#include "Document.h"
#include "DocumentFormats.h"
#include "Formats.h"
#include "PictureBox.h"
#include "cFileDlg.h"
#include "dlgExport.h"
#include "mMain.h"
#include "ProgramSettings.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <limits>

namespace {

// A block's Next Block test: already where GoToBlock puts it when its
// visible part begins this close to the left edge.
constexpr std::int32_t PlacedBlockEdge = 36;

// Whether a text export can be written to path, checked without touching an
// existing file: a cancelled export must leave it as it was.
bool ExportTargetWritable(const QString& path, QString& why) {
    const QFileInfo file(path);
    if (file.exists()) {
        if (file.isDir() || !file.isWritable()) {
            why = path + QStringLiteral(": Permission denied");
            return false;
        }
        return true;
    }
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir()) {
        why = path + QStringLiteral(": No such file or directory");
        return false;
    }
    if (!folder.isWritable()) {
        why = path + QStringLiteral(": Permission denied");
        return false;
    }
    return true;
}

std::int32_t SumOfSamples() {
    std::int64_t total = 0;
    for (const BlockRec& block : Document.Blocks) total += block.Samples;
    return static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void Record::mnuGoTo_Click(int Index) {
    const DocHeader& header = Document.Header;
    switch (Index) {
        case 0: GoToBlock(0); break;
        case 1:
            // From a block's start this is the block before; from its middle, its own start.
            TargetBlock = std::max<std::int16_t>(View.FirstViewBlock, 0);
            GoToBlock(TargetBlock);
            break;
        case 2: {
            const auto k = static_cast<std::int16_t>(View.FirstViewBlock + 1);
            TargetBlock = k;
            if (k >= header.BlockCount || k >= static_cast<int>(Document.Caches.size())) return;
            const bool placed = k <= View.LastViewBlock && BlockView(Document.Caches[k]).ViewX() < PlacedBlockEdge;
            if (!placed)
                GoToBlock(k);
            else if (k == header.BlockCount - 1)
                mnuGoTo_Click(3);
            else
                GoToBlock(static_cast<std::int16_t>(k + 1));
            break;
        }
        case 3:
            // The scroll bar's own change handling moves the view and redraws.
            if (View.BarValue() == View.BarMax())
                Draw(true);
            else
                View.SetBarValue(View.BarMax());
            break;
        default: break;
    }
}

void Record::mnuBFind_Click() { GoToBlock(Document.Header.CurBlock); }

void Record::InsertBlockEntry(std::int16_t Index) {
    {
        const QSignalBlocker quiet(lstBlocks);
        lstBlocks->insertItem(Index, BlockCaption(Index, true));
    }
    for (auto k = static_cast<std::int16_t>(Index + 1); k < Document.Header.BlockCount; ++k) BlockUpdateTitle(k);
    lblBlocks->setText(QStringLiteral("Blocks: %1").arg(Document.Header.BlockCount));
    // An entry inserted before the selected one moves it down a place: the
    // current block, which the block commands act on, moves with it.
    if (lstBlocks->currentRow() >= 0) lstBlocks_Click();
}

bool Record::RoomForBlocks(std::size_t more) {
    if (static_cast<std::size_t>(std::max<int>(Document.Header.BlockCount, 0)) + more <=
        static_cast<std::size_t>(MaxBlocks))
        return true;
    MsgBox(QStringLiteral("The document cannot hold more blocks!"), MB_ICONEXCLAMATION, AppTitle, this);
    return false;
}

void Record::mnuBDup_Click() {
    DocHeader& header = Document.Header;
    if (Recording || header.CurBlock < 0 || header.CurBlock >= header.BlockCount) return;
    if (!RoomForBlocks(1)) return;
    TargetBlock = header.CurBlock;
    if (!InsertBlockSlot(TargetBlock)) return;
    TargetBlock = static_cast<std::int16_t>(TargetBlock + 1);
    SetBlockTitle(TargetBlock, QStringLiteral("Copy"));
    InsertBlockEntry(TargetBlock);
    // A selection in a later block moved one place with it.
    View.SelectionBlockInserted(TargetBlock);
    View.UpdateTimeScroll(false);
    GoToBlock(TargetBlock);
    Modified = true;
}

void Record::mnuBDelete_Click() {
    const int i = lstBlocks->currentRow();
    if (Recording || i < 0 || i >= Document.Header.BlockCount) return;
    if (MsgBox(QStringLiteral("Are you sure you want to delete the block?"), MB_YESNO | MB_ICONQUESTION, AppTitle,
               this) != IDYES)
        return;
    DeleteBlock(static_cast<std::int16_t>(i));
}

void Record::mnuBMove_Click(int Index) {
    const int i = lstBlocks->currentRow();
    if (Recording || i < 0) return;
    SwapBlocks(static_cast<std::int16_t>(i), Index == 0 ? -1 : 1);
}

void Record::SwapBlocks(std::int16_t n, std::int16_t direction) {
    const DocHeader& header = Document.Header;
    if (direction == 0 || n < 0 || n >= header.BlockCount) return;
    std::int16_t d = 0;
    if (direction < 0) {
        if (n < 1) return;
        d = -1;
    } else {
        if (n > header.BlockCount - 2) return;
        d = 1;
    }
    const auto m = static_cast<std::int16_t>(n + d);
    // The records change places as they are: no page is copied.
    ::SwapBlocks(n, m);
    BlockUpdateTitle(n);
    BlockUpdateTitle(m);
    SelectBlockEntry(lstBlocks->currentRow() + d);
    View.SelectionBlocksSwapped(n, m);
    Draw(true);
    Modified = true;
}

void Record::mnuSelExport_Click(int Index) {
    if (Document.Header.BlockCount < 1 || !Selection.Present) return;
    // A selection drag in progress ends first.
    if (QWidget::mouseGrabber() == pbGraph) pbGraph->releaseMouse();
    if (Index == 0) {
        dlgExport::CopySelection();
        return;
    }
    cFileDlg& dialog = ProgramFileDialog();
    dialog.SethwndOwner(pbGraph);
    dialog.SetFilter(FileFilters[4]);
    dialog.SetFilterIndex(0);
    if (!dialog.ShowSave()) return;
    QString name = dialog.Filename();
    QString why;
    if (!ExportTargetWritable(name, why)) {
        MsgBox(why, MB_OK | MB_ICONEXCLAMATION, AppTitle, this);
        return;
    }
    dlgExport::SaveSelection(name);
}

void Record::mnuBExport_Click(int Index) {
    const DocHeader& header = Document.Header;
    if (header.CurBlock < 0 || header.CurBlock >= header.BlockCount) return;
    if (Index == 0) {
        dlgExport::CopyBlock();
        return;
    }
    cFileDlg& dialog = ProgramFileDialog();
    dialog.SethwndOwner(pbGraph);
    dialog.SetFilter(FileFilters[4]);
    dialog.SetFilterIndex(0);
    dialog.SetCustomName(QString(Document.Blocks[header.CurBlock].Title).replace(QLatin1Char('.'), QLatin1Char('_')));
    if (!dialog.ShowSave()) return;
    QString name = dialog.Filename();
    QString why;
    if (!ExportTargetWritable(name, why)) {
        MsgBox(why, MB_OK | MB_ICONEXCLAMATION, AppTitle, this);
        return;
    }
    dlgExport::SaveBlock(name);
}

void Record::mnuSelAdd_Click() {
    DocHeader& header = Document.Header;
    if (Recording || !Selection.Present || Selection.Block < 0 || Selection.Block >= header.BlockCount) return;
    if (!RoomForBlocks(1)) return;
    const auto n = static_cast<std::int16_t>(header.BlockCount);
    // The new block starts as a copy of the selection's block and is cut to the range.
    if (AppendBlockCopy(Selection.Block) < 0) return;
    header.BlockCount = static_cast<std::int16_t>(n + 1);
    const std::int32_t first = std::min(Selection.SampleA, Selection.SampleB);
    const std::int32_t last = std::max(Selection.SampleA, Selection.SampleB);
    CutBlockAfter(n, last);
    // The cut moves Start to the time of the first sample kept.
    CutBlockBefore(n, first);
    SetBlockTitle(n, QStringLiteral("Selection"));
    const BlockRec& block = Document.Blocks[n];
    header.TotalSamples = SumOfSamples();
    View.SetSelection(n, 1, block.Samples);
    UpdateSelectionCommands();
    lblBlocks->setText(QStringLiteral("Blocks: %1").arg(header.BlockCount));
    {
        const QSignalBlocker quiet(lstBlocks);
        lstBlocks->addItem(BlockCaption(n, true));
    }
    SelectBlockEntry(n);
    View.UpdateTimeScroll(false);
    GoToBlock(n);
    Modified = true;
}

void Record::mnuSelDelete_Click() {
    if (Recording || !Selection.Present) return;
    if (MsgBox(QStringLiteral("Are you sure you want to delete the selected data for all channels?"),
               MB_YESNO | MB_ICONQUESTION, AppTitle, this) != IDYES)
        return;
    DeleteSelectionRange();
}

// The selection lies in one block; what is left of it either side stays,
// in two blocks when the range was inside.
void Record::DeleteSelectionRange() {
    DocHeader& header = Document.Header;
    const std::int16_t b = Selection.Block;
    if (b < 0 || b >= header.BlockCount) return;
    std::int32_t first = std::min(Selection.SampleA, Selection.SampleB);
    std::int32_t last = std::max(Selection.SampleA, Selection.SampleB);
    const std::int32_t samples = Document.Blocks[b].Samples;

    // At most 3 samples would remain: the block goes.
    if (samples <= last - first + 4) {
        View.ClearSelection();
        DeleteBlock(b);
        return;
    }
    // A range reaching within 3 samples of either end takes that end with it.
    if (first < 4) first = 1;
    if (last + 2 >= samples) last = samples;

    std::int16_t c = b;
    if (first > 1 && last < samples) {
        // Inside: a copy after the block keeps the part behind the range; its
        // start moves with the cut below. A full document is left as it is.
        if (!RoomForBlocks(1) || !InsertBlockSlot(b)) return;
        c = static_cast<std::int16_t>(b + 1);
        SetBlockTitle(c, QString());
        InsertBlockEntry(c);
    }
    if (first > 1) {
        CutBlockAfter(b, first);
        BlockUpdateTitle(b);
    }
    if (last < Document.Blocks[c].Samples) {
        CutBlockBefore(c, last);
        BlockUpdateTitle(c);
    }
    header.TotalSamples = SumOfSamples();

    View.ClearSelection();
    UpdateSelectionCommands();
    View.UpdateTimeScroll(false);
    // The current block's information follows its new length.
    if (header.CurBlock >= 0 && header.CurBlock < header.BlockCount) ShowBlockInfo(header.CurBlock);
    Draw(true);
    Modified = true;
}

std::int16_t Record::CurrentGraphChannel() const {
    const std::int16_t g = Document.Header.CurGraph;
    if (g < 0 || g >= static_cast<int>(Document.Graphs.size())) return -1;
    const std::int16_t channel = Document.Graphs[g].Channel;
    return channel >= 0 && channel < DocumentChannels ? channel : -1;
}

// Writing calculated points into the blocks changes what a save writes.
void Record::mnuChSave_Click() {
    const std::int16_t channel = CurrentGraphChannel();
    if (channel < 0 || !ChannelHasCalculatedData(channel)) return;
    CommitCalculatedChannel(channel);
    Modified = true;
    // The graphs show the channel as the blocks now hold it, the panel the
    // column it may have added.
    Draw(false);
    RefreshBlockInfo();
}

void Record::mnuSaveAll_Click() {
    if (!HasCalculatedData()) return;
    for (std::int16_t c = 0; c < DocumentChannels; ++c) CommitCalculatedChannel(c);
    Modified = true;
    Draw(false);
    RefreshBlockInfo();
}

void Record::mnuChReload_Click() {
    const std::int16_t channel = CurrentGraphChannel();
    if (channel < 0) return;
    for (std::int16_t b = 0; b < Document.Header.BlockCount; ++b) {
        bool full = true;
        ReloadChannelCache(b, channel, full);
    }
    Draw(false);
}

void Record::mnuReloadAll_Click() {
    for (std::int16_t b = 0; b < Document.Header.BlockCount; ++b) {
        for (std::int16_t c = 0; c < DocumentChannels; ++c) {
            bool full = true;
            ReloadChannelCache(b, c, full);
        }
    }
    Draw(false);
}
