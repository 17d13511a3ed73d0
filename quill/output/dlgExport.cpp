/*
 * Runs the export dialog. Each of the five static entry points passes a mode and a target to
 * ShowExportDialog, which builds the dialog, sets its channel boxes from the document for that
 * mode, and runs it or a test Answer. OnOk checks the channels and the reduction, fills job_,
 * disables every control except Cancel and the status, and exports while exporting_ is set.
 * Clipboard modes build the whole text first, while file modes stream each block into the file
 * through WriteTarget. The caller gets exported_, which only OnOk sets.
 */
#include "dlgExport.h"

#include "Ansi.h"
#include "DialogService.h"
#include "Document.h"
#include "ExportFormat.h"
#include "Formats.h"
#include "GDIutils.h"
#include "SaveFile.h"
#include "WaitCursor.h"
#include "mMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cerrno>

namespace {

dlgExport::Answer& ExportAnswer() {
    static dlgExport::Answer answer;
    return answer;
}

// A channel colour (RGB, red in the low byte) as a Qt colour.
QColor ChannelColor(int channel) {
    // An out-of-range channel or colour index gives a default-constructed QColor.
    if (channel < 0 || channel >= static_cast<int>(Document.Channels.size())) return {};
    const int index = Document.Channels[channel].Color;
    if (index < 0 || index >= static_cast<int>(ChannelColors.size())) return {};
    const std::int32_t rgb = ChannelColors[index];
    // Example: rgb 0x00FF8040 gives red 0x40 (64), green 0x80 (128) and blue 0xFF (255).
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

}  // namespace

void dlgExport::SetAnswer(Answer answer) { ExportAnswer() = std::move(answer); }

bool dlgExport::SaveAll(QString& FileName) { return ShowExportDialog(ExportAllToFile, FileName); }
// The clipboard modes pass a fixed target text; their window titles do not show it, and they never
// reach WriteTarget.
bool dlgExport::CopyBlock() { return ShowExportDialog(ExportBlockToClipboard, QStringLiteral("Clipboard")); }
bool dlgExport::SaveBlock(QString& FileName) { return ShowExportDialog(ExportBlockToFile, FileName); }
bool dlgExport::CopySelection() { return ShowExportDialog(ExportSelectionToClipboard, QStringLiteral("Clipboard")); }
bool dlgExport::SaveSelection(QString& FileName) { return ShowExportDialog(ExportSelectionToFile, FileName); }

bool dlgExport::ShowExportDialog(std::int16_t mode, const QString& target) {
    dlgExport dialog(mode, target);
    dialog.PrepareExportDialog();
    if (ExportAnswer()) {
        ExportAnswer()(dialog);
    } else {
        dialog.exec();
    }
    // Stays false when the dialog is closed, cancelled or the answer never clicks Ok, because only
    // OnOk assigns it.
    return dialog.exported_;
}

dlgExport::dlgExport(std::int16_t mode, const QString& target) : QDialog(nullptr) {
    job_.ExportMode = mode;
    job_.Target = target;
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* channelsLabel = new QLabel(QStringLiteral("&Channels:"), this);
    auto* channelGrid = new QGridLayout;
    channelGrid->setSpacing(0);
    // Only the first channel box exists before the layouts are built; boxes 2 to 16 are added to
    // the same grid further down.
    chkCh[0] = new QCheckBox(QStringLiteral("1"), this);
    channelGrid->addWidget(chkCh[0], 0, 0);
    channelsLabel->setBuddy(chkCh[0]);

    auto* include = new QGroupBox(QStringLiteral("&Include"), this);
    chkInfo = new QCheckBox(QStringLiteral("&Block Info"), include);
    chkHead = new QCheckBox(QStringLiteral("&Headers"), include);
    chkTime = new QCheckBox(QStringLiteral("&Time"), include);
    for (QCheckBox* box : {chkInfo, chkHead, chkTime}) box->setChecked(true);
    auto* includeLayout = new QVBoxLayout(include);
    includeLayout->addWidget(chkInfo);
    includeLayout->addWidget(chkHead);
    includeLayout->addWidget(chkTime);

    auto* reductionLabel = new QLabel(QStringLiteral("&Reduction"), this);
    cboReduct = new QComboBox(this);
    cboReduct->setEditable(true);
    // Editable, so any text can be typed; OnOk parses it and checks its range.
    cboReduct->addItems({"1", "2", "5", "10", "20", "50", "100", "200", "500", "1000"});
    cboReduct->setEditText(QStringLiteral("1"));
    reductionLabel->setBuddy(cboReduct);

    lblStatus = new QLabel(QStringLiteral("&Status:"), this);
    pbStatus = new QProgressBar(this);
    pbStatus->setTextVisible(false);
    lblStatus->setBuddy(pbStatus);

    cmdOk = new QPushButton(QStringLiteral("Ok"), this);
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    // Help is offered only when the program has a help file.
    cmdHelp->setVisible(!HelpFile.isEmpty());
    cmdHelp->setEnabled(!HelpFile.isEmpty());

    auto* left = new QVBoxLayout;
    left->addWidget(channelsLabel);
    left->addLayout(channelGrid);
    auto* reduction = new QHBoxLayout;
    reduction->addWidget(reductionLabel);
    reduction->addWidget(cboReduct);
    left->addLayout(reduction);
    left->addWidget(lblStatus);
    left->addWidget(pbStatus);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    buttons->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(include);
    right->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left);
    main->addLayout(right);

    // Boxes of channels 1..15 are copies of the first, two rows of eight.
    for (int c = 1; c < 16; ++c) {
        chkCh[c] = new QCheckBox(QString::number(c + 1), this);
        channelGrid->addWidget(chkCh[c], c / 8, c % 8);
    }
    for (int c = 1; c < 16; ++c) QWidget::setTabOrder(chkCh[c - 1], chkCh[c]);
    // The dialog takes the fixed size of its contents and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOk, &QPushButton::clicked, this, &dlgExport::OnOk);
    // While an export runs, Cancel stops it (nothing is written) instead of closing.
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        // During an export OnOk is still running; the flag is seen through processEvents in the
        // progress callbacks.
        if (exporting_) {
            cancelled_ = true;
        } else {
            reject();
        }
    });
    connect(cmdHelp, &QPushButton::clicked, this, [] {
        QCoreApplication::processEvents();
        QDesktopServices::openUrl(QUrl::fromLocalFile(HelpFile));
    });
}

void dlgExport::PrepareExportDialog() {
    // The default branch covers ExportSelectionToFile and any other mode value.
    switch (job_.ExportMode) {
    case ExportAllToFile: setWindowTitle(QStringLiteral("Save All Data - ") + job_.Target); break;
    case ExportBlockToClipboard: setWindowTitle(QStringLiteral("Copy Block Data")); break;
    case ExportBlockToFile: setWindowTitle(QStringLiteral("Save Block Data - ") + job_.Target); break;
    case ExportSelectionToClipboard: setWindowTitle(QStringLiteral("Copy Selection Data")); break;
    default: setWindowTitle(QStringLiteral("Save Selection Data - ") + job_.Target); break;
    }
    // Save-all starts at 0 because ExportAllBlocks sets each block in turn; the block modes use
    // the current block and the selection modes use the selection's block.
    job_.Block = job_.ExportMode == ExportAllToFile                                                   ? 0
                 : job_.ExportMode == ExportBlockToClipboard || job_.ExportMode == ExportBlockToFile ? Document.Header.CurBlock
                                                                                                       : Selection.Block;
    job_.ChannelCount = 16;
    // Cleared here and refilled by OnOk from the boxes.
    job_.Selected.fill(false);

    const auto colour = [](QCheckBox* box, int c) {
        box->setToolTip(QStringLiteral("Ch") + QString::number(c + 1));
        QPalette palette = box->palette();
        palette.setColor(QPalette::WindowText, ChannelColor(c));
        palette.setColor(QPalette::ButtonText, ChannelColor(c));
        box->setPalette(palette);
    };
    // In save-all every box stays enabled and coloured, and a box is ticked only when some graph
    // shows that channel.
    if (job_.ExportMode == ExportAllToFile) {
        for (int c = 0; c < 16; ++c) {
            colour(chkCh[c], c);
            chkCh[c]->setChecked(false);
        }
        for (int g = 0; g < Document.Header.GraphCount && g < static_cast<int>(Document.Graphs.size()); ++g) {
            const int ch = Document.Graphs[g].Channel;
            // Graph channels outside 0..15 are ignored.
            if (ch >= 0 && ch < 16) chkCh[ch]->setChecked(true);
        }
        return;
    }
    // When the block index is out of range every box ends up unticked and disabled, so OnOk finds
    // nothing selected and shows its message.
    const bool blockExists = job_.Block >= 0 && job_.Block < static_cast<int>(Document.Caches.size());
    for (int c = 0; c < 16; ++c) {
        // A channel counts only when its cache has at least one page loaded; an absent channel
        // stays uncoloured and disabled.
        const bool present = blockExists && Document.Caches[job_.Block].Channels[c].PagesLoaded > 0;
        chkCh[c]->setChecked(present);
        chkCh[c]->setEnabled(present);
        if (present) colour(chkCh[c], c);
    }
}

void dlgExport::OnOk() {
    int columns = 0;
    job_.FirstChannel = -1;
    // Counting down leaves FirstChannel at the lowest selected index. Example: boxes 3 and 7
    // ticked give FirstChannel 3 and columns 2.
    for (int c = 15; c >= 0; --c) {
        // A disabled box counts as unselected even when it is ticked.
        job_.Selected[c] = chkCh[c]->isEnabled() && chkCh[c]->isChecked();
        if (job_.Selected[c]) {
            job_.FirstChannel = static_cast<std::int16_t>(c);
            ++columns;
        }
    }
    if (columns == 0) {
        MsgBox(QStringLiteral("Please, select one of the graphs!"), MB_OK | MB_ICONINFORMATION, AppTitle, this);
        chkCh[0]->setFocus();
        return;
    }
    const std::int32_t reduction = ExportFormat::ParseReduction(cboReduct->currentText());
    // Anything outside 1..1000 is refused, and focus goes back to the combo box.
    if (reduction < 1 || reduction > 1000) {
        MsgBox(QStringLiteral("Please, select number in range 1-1000!"), MB_OK | MB_ICONINFORMATION, AppTitle, this);
        cboReduct->setFocus();
        return;
    }
    job_.Reduction = static_cast<std::int16_t>(reduction);
    job_.WithInfo = chkInfo->isChecked();
    job_.WithHeading = chkHead->isChecked();
    job_.WithTime = chkTime->isChecked();
    // The time column is one more progress step per block.
    if (job_.WithTime) ++columns;
    // Save-all repeats the columns for every block. Example: 2 channels plus time over 5 blocks
    // gives 15 steps.
    if (job_.ExportMode == ExportAllToFile) columns *= Document.Header.BlockCount;
    job_.ProgressTotal = columns;
    pbStatus->setValue(0);
    // Keeps the maximum at least 1 when BlockCount is 0 and columns becomes 0.
    pbStatus->setMaximum(std::max(columns, 1));

    setWindowTitle(QStringLiteral("Building Data  - Please, wait ..."));
    // Everything except Cancel, the status label and the bar is disabled, so the job cannot change
    // during the export.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child != cmdCancel && child != lblStatus && child != pbStatus) child->setEnabled(false);
    }
    exporting_ = true;
    exported_ = job_.ExportMode == ExportAllToFile ? ExportAllBlocks() : ExportOneBlock();
    exporting_ = false;
    // A cancelled run closes as rejected, and exported_ keeps what the export returned.
    if (cancelled_) {
        reject();
        return;
    }
    accept();
}

QString dlgExport::BuildText() {
    // Clicks on Cancel are handled here, but the text is still built to the end; ExportOneBlock
    // checks cancelled_ only afterwards.
    return BuildExportText(job_, [this](const QString& status) {
        lblStatus->setText(status);
        // Each status step advances the bar by one and stops at its maximum.
        pbStatus->setValue(std::min(pbStatus->value() + 1, pbStatus->maximum()));
        QCoreApplication::processEvents();
    });
}

// The text goes out in the ANSI code page to a file beside the target, which
// replaces the target only once it is complete and on the disk; nothing of a
// failed or cancelled export is left behind.
bool dlgExport::WriteTarget(const std::function<bool(QIODevice&)>& write) {
    const SaveResult saved = SaveFile(job_.Target, write);
    // A cancelled export fails without a message; any other failure shows the file error, with a
    // generic reason when SaveFile gave no code.
    if (!saved && !cancelled_) {
        const QString reason = saved.Code ? saved.Reason : QStringLiteral("The file could not be written.");
        MsgBox(FileErrorText(job_.Target, reason), MB_OK | MB_ICONEXCLAMATION, AppTitle, this);
    }
    return bool(saved);
}

bool dlgExport::ExportOneBlock() {
    WaitCursor wait;
    if (job_.ExportMode == ExportBlockToClipboard || job_.ExportMode == ExportSelectionToClipboard) {
        const QString text = BuildText();
        // A cancelled copy leaves the clipboard as it was.
        if (cancelled_) return false;
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
        return true;
    }
    // A single block ends with one line end.
    return WriteTarget([this](QIODevice& file) { return StreamBlock(file, 1); });
}

// The block's text straight into the file as it is made, then its line ends.
bool dlgExport::StreamBlock(QIODevice& file, int lineEnds) {
    // A write counts only when every byte of the part was written.
    const auto write = [&file](const QByteArray& part) { return file.write(part) == part.size(); };
    const bool written = WriteExportText(
        job_, write,
        [this](const QString& status) {
            lblStatus->setText(status);
            pbStatus->setValue(std::min(pbStatus->value() + 1, pbStatus->maximum()));
        },
        [this] {
            QCoreApplication::processEvents();
            // Returning cancelled_ tells WriteExportText to stop after a click on Cancel.
            return cancelled_;
        });
    if (!written) return false;
    // Example: one line end after a single block, or two after each block in save-all, which
    // leaves an empty line between blocks.
    for (int i = 0; i < lineEnds; ++i) {
        if (!write(QByteArrayLiteral("\r\n"))) return false;
    }
    return true;
}

bool dlgExport::ExportAllBlocks() {
    WaitCursor wait;
    return WriteTarget([this](QIODevice& file) {
        // Bounded by both the header's count and the size of the block vector.
        for (std::int16_t b = 0; b < Document.Header.BlockCount && b < static_cast<int>(Document.Blocks.size());
             ++b) {
            // StreamBlock reads the block through job_, so it is set before each call.
            job_.Block = b;
            // The first block that fails stops the loop and fails the whole write.
            if (!StreamBlock(file, 2)) return false;
        }
        return true;
    });
}
