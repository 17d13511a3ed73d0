/*
 * Drives the modal data pad dialog. The constructor builds the widgets, takes the analysed block
 * and range, fills the channel and group lists, and restores the pad text kept from an earlier
 * opening. Choosing a group refills the measurement list and turns channel choice on or off. Add
 * hands the block, range, channel, group and measurement to BuildPadLine and appends the returned
 * line. Closing stores the text in PadText with CR LF line ends. The widget shows the same lines
 * separated by plain LF.
 */
#include "anlDataPad.h"

#include "AnalysedRange.h"
#include "ChannelPoints.h"
#include "DialogService.h"
#include "Document.h"
#include "DocumentFormats.h"
#include "mMain.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextOption>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

// Survives each dialog, so reopening the pad shows the earlier lines.
QString PadText;

// BuildWindow must run first, since everything after this fills the widgets it creates.
anlDataPad::anlDataPad(QWidget* parent) : QDialog(parent) {
    setModal(true);
    setWindowTitle(QStringLiteral("Data Pad"));
    BuildWindow();

    AnalysedRange range;
    // Without an analysed range the window keeps its plain title and empty channel list, and the
    // defaults in the header stay in place.
    if (!FindAnalysedRange(range)) return;
    ViewBlock = range.Block;
    RangeFirst = range.First;
    RangeLast = range.Last;
    WholeBlock = range.WholeBlock;
    setWindowTitle((WholeBlock ? QStringLiteral("Data Pad - Block ") : QStringLiteral("Data Pad - Selection in Block ")) +
                   QString::number(ViewBlock + 1));
    // Combo index equals channel number, which cmdAdd_Click relies on when it reads currentIndex.
    for (std::int16_t c = 0; c < DocumentChannels; ++c) cboChannel->addItem(ChannelTitle(c));
    // Preselects the channel of the current graph; an out-of-range graph or channel leaves no
    // channel chosen (index -1).
    const std::int16_t graph = Document.Header.CurGraph;
    const std::int16_t channel =
        graph >= 0 && graph < static_cast<int>(Document.Graphs.size()) ? Document.Graphs[graph].Channel : std::int16_t(-1);
    cboChannel->setCurrentIndex(channel >= 0 && channel < DocumentChannels ? channel : -1);
    // Must follow the range lookup, because WholeBlock decides whether the Selection group is
    // offered.
    FillGroups();
    // The Help button is hidden and disabled unless a help file is known.
    if (!HelpFile.isEmpty()) {
        cmdHelp->setEnabled(true);
        cmdHelp->setVisible(true);
    }
    // The kept text uses CR LF and the editor uses LF, so line ends are converted here and
    // converted back in Text.
    txtData->setPlainText(QString(PadText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Copy and Clear are only useful with text present, so they stay off for an empty pad.
    if (!PadText.isEmpty()) {
        ShowEnd();
        cmdCopy->setEnabled(true);
        cmdClear->setEnabled(true);
    }
}

anlDataPad::~anlDataPad() = default;

// The dialog lives on the stack, so it is released when exec returns.
void anlDataPad::Open() {
    anlDataPad window;
    window.exec();
}

void anlDataPad::BuildWindow() {
    lstGroup = new QListWidget(this);
    lstFunc = new QListWidget(this);
    lblChannel = new QLabel(QStringLiteral("&Channel:"), this);
    cboChannel = new QComboBox(this);
    lblChannel->setBuddy(cboChannel);
    txtData = new QPlainTextEdit(this);
    txtData->setReadOnly(true);
    txtData->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtData->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Columns for the head, the measurement and the value.
    const QFontMetrics metrics = txtData->fontMetrics();
    // First tab stop sits past the widest head word "Selection" plus a margin, so heads such as
    // "Ch3" or "B12" line up before the measurement name.
    const qreal head = metrics.horizontalAdvance(QStringLiteral("Selection")) + 16;
    QTextOption columns = txtData->document()->defaultTextOption();
    // Second tab stop adds the width of "Time at Maximum Slope:", so measurement names up to that
    // width end before the value column.
    columns.setTabs({QTextOption::Tab(head, QTextOption::LeftTab),
                     QTextOption::Tab(head + metrics.horizontalAdvance(QStringLiteral("Time at Maximum Slope:")) + 16,
                                      QTextOption::LeftTab)});
    txtData->document()->setDefaultTextOption(columns);
    cmdAdd = new QPushButton(QStringLiteral("&Add to Pad"), this);
    cmdClear = new QPushButton(QStringLiteral("Clear"), this);
    cmdCopy = new QPushButton(QStringLiteral("&Copy to Clipboard"), this);
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdClear->setEnabled(false);
    cmdCopy->setEnabled(false);
    cmdHelp->setEnabled(false);
    cmdHelp->setVisible(false);
    cmdAdd->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(lstGroup, 0, 0, 1, 2);
    grid->addWidget(lstFunc, 1, 0, 1, 2);
    grid->addWidget(lblChannel, 2, 0);
    grid->addWidget(cboChannel, 2, 1);
    grid->addWidget(txtData, 0, 2, 3, 1);
    auto* buttons = new QVBoxLayout;
    // Buttons stack in the fourth column, with the stretch pushing them to the top.
    for (QPushButton* b : {cmdAdd, cmdClear, cmdCopy, cmdClose, cmdHelp}) buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 3, 3, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(1, 1);
    // Room for the five groups.
    lstGroup->setFixedHeight(5 * (lstGroup->fontMetrics().height() + 3) + 2 * lstGroup->frameWidth() + 4);
    for (QListWidget* list : {lstGroup, lstFunc}) list->setFixedWidth(200);
    resize(800, 430);

    // Every change of group row, whether by user or program, refills the measurement list.
    connect(lstGroup, &QListWidget::currentRowChanged, this, [this] { lstGroup_Click(); });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
    connect(cmdCopy, &QPushButton::clicked, this, [this] { cmdCopy_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // Pending events are processed before the help file is handed to the desktop to open.
    connect(cmdHelp, &QPushButton::clicked, this, [] {
        QApplication::processEvents();
        if (!HelpFile.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(HelpFile));
    });
}

// Selection is only offered when a part of the block is analysed.
void anlDataPad::FillGroups() {
    groups_ = {PadGroup::BlockInformation};
    if (!WholeBlock) groups_.push_back(PadGroup::Selection);
    for (PadGroup g : {PadGroup::Statistic, PadGroup::Slope, PadGroup::Integral}) groups_.push_back(g);
    {
        // Signals stay blocked while the list is cleared and refilled, so lstGroup_Click does not
        // run on a half-filled list; it is called once explicitly afterwards.
        const QSignalBlocker quiet(lstGroup);
        lstGroup->clear();
        for (PadGroup g : groups_) lstGroup->addItem(PadGroupName(g));
        lstGroup->setCurrentRow(0);
    }
    lstGroup_Click();
}

// With no row selected the first group is assumed.
PadGroup anlDataPad::ChosenGroup() const {
    const int row = lstGroup->currentRow();
    return row >= 0 && row < static_cast<int>(groups_.size()) ? groups_[row] : PadGroup::BlockInformation;
}

void anlDataPad::lstGroup_Click() {
    const PadGroup group = ChosenGroup();
    lstFunc->clear();
    lstFunc->addItems(PadMeasurements(group));
    // Channel choice is only enabled for Statistic, Slope and Integral.
    const bool channel = PadGroupReadsChannel(group);
    cboChannel->setEnabled(channel);
    lblChannel->setEnabled(channel);
    lstFunc->setCurrentRow(0);
}

// Does nothing without blocks or without a chosen measurement.
void anlDataPad::cmdAdd_Click() {
    if (Document.Blocks.empty() || !lstFunc->currentItem()) return;
    // Index -1 (no channel chosen) is kept and rejected below for channel groups.
    PadChannel = static_cast<std::int16_t>(cboChannel->currentIndex());
    const PadGroup group = ChosenGroup();
    if (PadGroupReadsChannel(group)) {
        // Without a chosen channel there is nothing to measure.
        if (PadChannel < 0 || PadChannel >= DocumentChannels) return;
        // A channel group on a channel with no loaded data shows a message instead of a line.
        if (!ChannelPoints(ViewBlock, PadChannel).Loaded()) {
            MsgBox(QStringLiteral("No data in Channel ") + QString::number(PadChannel + 1) + QStringLiteral(" of Block ") +
                       QString::number(ViewBlock + 1) + u'!',
                   MB_ICONINFORMATION, QStringLiteral("DataPad"), this);
            return;
        }
    }
    const PadContext context{ViewBlock, RangeFirst, RangeLast, PadChannel};
    const QString line = BuildPadLine(context, group, lstFunc->currentItem()->text());
    // The first line replaces the empty document and turns on Copy and Clear.
    if (txtData->document()->isEmpty()) {
        cmdCopy->setEnabled(true);
        cmdClear->setEnabled(true);
        txtData->setPlainText(line);
    } else {
        txtData->appendPlainText(line);
    }
    ShowEnd();
}

// Moving the caret to the end of a long line may scroll right, so the horizontal scroll is reset
// afterwards.
void anlDataPad::ShowEnd() {
    txtData->moveCursor(QTextCursor::End);
    txtData->horizontalScrollBar()->setValue(0);  // the heads stay in sight
}

// Converts the editor's LF line ends to the CR LF form kept in PadText and put on the clipboard.
QString anlDataPad::Text() const { return txtData->toPlainText().replace(u'\n', QStringLiteral("\r\n")); }

void anlDataPad::cmdCopy_Click() {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(Text());
}

// An empty pad leaves nothing to copy or clear, so both buttons are turned off.
void anlDataPad::cmdClear_Click() {
    txtData->clear();
    cmdCopy->setEnabled(false);
    cmdClear->setEnabled(false);
}

// Every way of closing passes through done, so the pad text is always kept for the next opening.
void anlDataPad::done(int result) {
    PadText = Text();
    QDialog::done(result);
}
