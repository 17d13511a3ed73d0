/*
 * Builds Spooler's fixed-size main window by absolute geometry: a converter panel with rate box,
 * channel list, range and title editors, and a file panel with output toolbar, recording labels
 * and buffer gauge. UpdateADC rebuilds the converter panel from the global Driver and
 * ADCProperties. The channel handlers write range and title edits back into ADCProperties and
 * rewrite the edited row. ListUpdating is raised while rows are rebuilt so the handlers it guards
 * ignore the signals this causes. Unload, reached from closeEvent and from the destructor, runs
 * once.
 */
#include "frmMain.h"

#include "AppSettings.h"
#include "ChannelRowDelegate.h"
#include "CompanionSelection.h"
#include "CreateSelector.h"
#include "DialogService.h"
#include "IADC.h"
#include "OleColor.h"
#include "SelectADC.h"
#include "SpoolerImages.h"
#include "FramePlacement.h"
#include "mFile.h"
#include "mFormat.h"
#include "mMain.h"
#include "ucProgressBar.h"
#include "ucToolBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace spooler {

namespace {

// Creates a label with an object name at a fixed position inside parent, which owns it.
QLabel* MakeLabel(QWidget* parent, const QString& text, const char* name, const QRect& at) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(at);
    return label;
}

}  // namespace

frmMain::frmMain(QWidget* parent) : QWidget(parent), FileState(RecordingFile()) {
    setObjectName(QStringLiteral("frmMain"));
    // With delete-on-close off, closing hides the window and runs Unload; the object lives until
    // its owner destroys it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildControls();
    CentreWindowOnScreen(this);

    // Load.
    FileDialog.SethwndOwner(this);
    FileDialog.SetFilter(QStringLiteral("Binary file (*.bin)|*.bin|Data only file (*.dat)|*.dat"));
    // The save dialog asks only before it replaces a file.
    FileDialog.SetSaveFlags(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY);
    // The dialog starts in the home folder (never among the programs and
    // plug-ins), then where the last recording went.
    const QString folder = AppSettings(AppTitle).Value(QStringLiteral("Setting"), QStringLiteral("FilePath"));
    // A saved folder that no longer exists is ignored and the dialog keeps its own start folder.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) FileDialog.SetInitDir(folder);
    setWindowTitle(AppTitle + QStringLiteral(" v%1.%2").arg(VersionMajor).arg(VersionMinor));
    // The buffer picture starts in its rest state.
    ShowBufferPicture(0);
    // Without a Selector the Select ADC button is disabled; tbADC_ButtonClick checks Selector as
    // well.
    if (!Selector) tbADC->ButtonDisable(1, true);
    UpdateADC();
}

frmMain::~frmMain() { Unload(); }

void frmMain::BuildControls() {
    setFixedSize(568, 388);
    // A fixed size: the frame offers minimise and close, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont font = this->font();

    frADC = new QGroupBox(QStringLiteral("ADC"), this);
    frADC->setObjectName(QStringLiteral("frADC"));
    frADC->setGeometry(8, 4, 270, 376);
    tbADC = new ucToolBar(frADC);
    tbADC->setObjectName(QStringLiteral("tbADC"));
    tbADC->setGeometry(8, 20, 254, 25);
    tbADC->SetButtonsCount(3);
    // Toolbar buttons are numbered from 1, so button i uses entry i - 1. Button 2 becomes a gap
    // with no picture or tip, which is why its entries are empty.
    const QPixmap adcPictures[] = {ConverterPicture(), QPixmap(), SettingsPicture()};
    const char* adcTips[] = {"Select ADC", "", "ADC Settings"};
    for (std::int16_t i = 1; i <= 3; ++i) {
        tbADC->SetButtonIndex(i);
        if (i == 2) {
            tbADC->SetButtonStyle(ucToolBar::Gap);
            continue;
        }
        tbADC->SetButtonImage(adcPictures[i - 1]);
        tbADC->SetButtonToolTip(QLatin1String(adcTips[i - 1]));
    }
    lblRate = MakeLabel(frADC, QStringLiteral("Sampling &Rate:"), "lblRate", QRect(8, 56, 96, 20));
    cboRate = new QComboBox(frADC);
    cboRate->setObjectName(QStringLiteral("cboRate"));
    cboRate->setEditable(true);
    cboRate->setInsertPolicy(QComboBox::NoInsert);
    cboRate->setGeometry(106, 54, 120, 24);
    lblRate->setBuddy(cboRate);
    lblHz = MakeLabel(frADC, QStringLiteral("Hz"), "lblHz", QRect(232, 56, 30, 20));
    lblADCCh = MakeLabel(frADC, QStringLiteral("&Channels:"), "lblADCCh", QRect(8, 84, 120, 18));
    lstChannels = new QListWidget(frADC);
    lstChannels->setObjectName(QStringLiteral("lstChannels"));
    lstChannels->setGeometry(8, 102, 254, 156);
    lstChannels->setItemDelegate(new ChannelRowDelegate(lstChannels));
    lstChannels->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lblADCCh->setBuddy(lstChannels);
    const char* selectCaptions[] = {"Select All", "Clear All"};
    for (int i = 0; i < 2; ++i) {
        cmdChSel[i] = new QPushButton(QLatin1String(selectCaptions[i]), frADC);
        cmdChSel[i]->setObjectName(QStringLiteral("cmdChSel%1").arg(i));
        cmdChSel[i]->setGeometry(8 + i * 130, 264, 124, 26);
        // Each button passes its index to cmdChSel_Click: 0 checks every row, any other value
        // clears them.
        connect(cmdChSel[i], &QPushButton::clicked, this, [this, i] { cmdChSel_Click(i); });
    }
    lblRange = MakeLabel(frADC, QStringLiteral("R&ange:"), "lblRange", QRect(8, 304, 56, 20));
    cboRange = new QComboBox(frADC);
    cboRange->setObjectName(QStringLiteral("cboRange"));
    cboRange->setGeometry(66, 302, 196, 24);
    lblRange->setBuddy(cboRange);
    lblTitle = MakeLabel(frADC, QStringLiteral("&Title:"), "lblTitle", QRect(8, 338, 56, 20));
    txtChTitle = new QLineEdit(frADC);
    txtChTitle->setObjectName(QStringLiteral("txtChTitle"));
    txtChTitle->setMaxLength(32);
    txtChTitle->setGeometry(66, 336, 196, 24);
    lblTitle->setBuddy(txtChTitle);

    frFile = new QGroupBox(QStringLiteral("File: "), this);
    frFile->setObjectName(QStringLiteral("frFile"));
    frFile->setGeometry(286, 4, 274, 330);
    tbFile = new ucToolBar(frFile);
    tbFile->setObjectName(QStringLiteral("tbFile"));
    tbFile->setGeometry(8, 20, 258, 25);
    tbFile->SetButtonsCount(3);
    // imgStart holds the start and stop pictures; button 3 begins with the start one.
    imgStart = {StartPicture(), StopPicture()};
    tbFile->SetButtonIndex(1);
    tbFile->SetButtonImage(FilePicture());
    tbFile->SetButtonToolTip(QStringLiteral("Output File"));
    tbFile->SetButtonIndex(2);
    tbFile->SetButtonStyle(ucToolBar::Gap);
    tbFile->SetButtonIndex(3);
    tbFile->SetButtonImage(imgStart[0]);
    tbFile->SetButtonToolTip(QStringLiteral("Start/Stop"));
    lblNewFile = MakeLabel(frFile, QStringLiteral("New File: "), "lblNewFile", QRect(8, 54, 258, 20));
    lblFRate = MakeLabel(frFile, QStringLiteral("Rate:"), "lblFRate", QRect(8, 86, 258, 20));
    lblFChannels = MakeLabel(frFile, QStringLiteral("Channels:"), "lblFChannels", QRect(8, 110, 258, 20));
    lblTime = MakeLabel(frFile, QStringLiteral("Time:"), "lblTime", QRect(8, 134, 258, 20));
    lblCount = MakeLabel(frFile, QStringLiteral("Count:"), "lblCount", QRect(8, 158, 258, 20));
    lblSize = MakeLabel(frFile, QStringLiteral("Data Size:"), "lblSize", QRect(8, 182, 258, 20));
    lblBuffer = MakeLabel(frFile, QStringLiteral("ADC Buffer:"), "lblBuffer", QRect(8, 222, 120, 20));
    ucProgress = new ucProgressBar(frFile);
    ucProgress->setObjectName(QStringLiteral("ucProgress"));
    ucProgress->setGeometry(8, 246, 224, 20);
    ucProgress->ReadProperties({{QStringLiteral("Smooth"), true}, {QStringLiteral("Value"), 0}});
    imgBuffer = MakeLabel(frFile, QString(), "imgBuffer", QRect(240, 246, 20, 20));
    // The three buffer pictures are kept by state index, 0 to 2, for ShowBufferPicture.
    for (int i = 0; i < 3; ++i) imgStatus[i] = StatusPicture(i);

    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(460, 350, 100, 28);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);

    tmrGet.setTimerType(Qt::PreciseTimer);
    connect(&tmrGet, &QTimer::timeout, this, &frmMain::tmrGet_Timer);
    connect(tbADC, &ucToolBar::ButtonClick, this, &frmMain::tbADC_ButtonClick);
    connect(tbFile, &ucToolBar::ButtonClick, this, &frmMain::tbFile_ButtonClick);
    // The lambdas drop the signals' arguments; the handlers read the current row and index
    // themselves.
    connect(lstChannels, &QListWidget::currentRowChanged, this, [this] { lstChannels_Click(); });
    connect(lstChannels, &QListWidget::itemChanged, this, [this] { lstChannels_ItemCheck(); });
    // This handler is not guarded by ListUpdating; its own index checks keep it from writing when
    // no row is current.
    connect(cboRange, &QComboBox::currentIndexChanged, this, [this] { cboRange_Click(); });
    connect(txtChTitle, &QLineEdit::textChanged, this, [this] { txtChTitle_Change(); });
    setFont(font);
}

void frmMain::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The first activation warns; later ones come from the program's own
    // dialogs, after which the handlers call Activate themselves.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) {
        activated_ = true;
        Activate();
    }
}

void frmMain::Activate() { WarnWithoutDrivers(this, AppTitle); }

// Active inputs get the system window colour as their base and inactive ones the button-face
// colour, so disabled boxes look greyed.
void frmMain::SetInputColors(bool active) {
    const QColor color = ResolveOleColor(active ? SystemColorWindow : SystemColorButtonFace, palette());
    for (QWidget* w : std::initializer_list<QWidget*>{cboRate, cboRange, lstChannels, txtChTitle}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, color);
        w->setPalette(pal);
    }
}

// Builds the tab-separated text ChannelRowDelegate splits into columns. For example, index 0 with
// range 2 gives "1", Ranges[2] and ChannelName[0]. A channel without a range slot uses range 0,
// and value() yields an empty string for a missing range or name.
QString frmMain::RowText(int i) const {
    const std::int16_t range = i < int(ADCProperties.ChannelRange.size()) ? ADCProperties.ChannelRange[i] : 0;
    return QString::number(i + 1) + QLatin1Char('\t') + ADCProperties.Ranges.value(range) + QLatin1Char('\t') +
           ADCProperties.ChannelName.value(i);
}

void frmMain::RewriteRow(int i) {
    if (QListWidgetItem* row = lstChannels->item(i)) row->setText(RowText(i));
}

void frmMain::SelectRow(int i) {
    // The row is also marked selected explicitly so it shows highlighted, not just current.
    lstChannels->setCurrentRow(i);
    if (QListWidgetItem* row = lstChannels->item(i)) row->setSelected(true);
}

void frmMain::SetChannelsLabel() {
    int checked = 0;
    for (int i = 0; i < lstChannels->count(); ++i) checked += lstChannels->item(i)->checkState() == Qt::Checked;
    lblFChannels->setText(QStringLiteral("Channels: ") + QString::number(checked));
}

void frmMain::UpdateADC() {
    // Clearing the list emits currentRowChanged, which ListUpdating makes lstChannels_Click
    // ignore.
    ListUpdating = true;
    cboRate->clear();
    cboRange->clear();
    lstChannels->clear();
    ListUpdating = false;
    const bool present = Driver != nullptr;
    if (!present) {
        frADC->setTitle(QStringLiteral("ADC"));
    } else {
        frADC->setTitle(QStringLiteral("ADC - ") + ADCProperties.ADCName);
        // Walks RateTable from index 18 downwards, adding entries while they stay below RateMax;
        // the first entry not below it ends the walk. RateMax itself is added last.
        for (int i = 18; i >= 0 && float(RateTable[i]) < ADCProperties.RateMax; --i) {
            cboRate->addItem(QString::number(RateTable[i]));
        }
        cboRate->addItem(FormatNumber(ADCProperties.RateMax));
        ListUpdating = true;
        cboRange->addItems(ADCProperties.Ranges);
        for (int i = 0; i < ADCProperties.ChannelsCount; ++i) {
            auto* row = new QListWidgetItem(RowText(i), lstChannels);
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(Qt::Unchecked);
        }
        // The box is editable with NoInsert, so "10" is shown as text without becoming a list
        // entry.
        cboRate->setEditText(QStringLiteral("10"));
        if (lstChannels->count() > 0) {
            SelectRow(0);
            // This checkState change is silenced by ListUpdating. The label is counted once by
            // SetChannelsLabel below.
            lstChannels->item(0)->setCheckState(Qt::Checked);
            // With no range slots the range box shows no selection (-1).
            cboRange->setCurrentIndex(ADCProperties.ChannelRange.empty() ? -1 : ADCProperties.ChannelRange[0]);
            txtChTitle->setText(ADCProperties.ChannelName.value(0));
        }
        ListUpdating = false;
        SetChannelsLabel();
    }
    tbADC->ButtonDisable(3, !present);
    tbFile->ButtonDisable(1, !present);
    // Start/Stop needs both a driver and an output file name longer than six characters.
    tbFile->ButtonDisable(3, !(present && FileState.OutputFile.size() > 6));
    for (QWidget* w : std::initializer_list<QWidget*>{cboRate, cboRange, lstChannels, txtChTitle, cmdChSel[0],
                                                      cmdChSel[1]}) {
        w->setEnabled(present);
    }
    SetInputColors(present);
}

void frmMain::lstChannels_Click() {
    if (ListUpdating) return;
    const int i = lstChannels->currentRow();
    if (i < 0) return;
    // Setting -1 for a channel without a range slot reaches cboRange_Click, which ignores it
    // because the index is negative.
    cboRange->setCurrentIndex(i < int(ADCProperties.ChannelRange.size()) ? ADCProperties.ChannelRange[i] : -1);
    // This setText reaches txtChTitle_Change, which stores the same name back into the channel.
    txtChTitle->setText(ADCProperties.ChannelName.value(i));
}

void frmMain::cboRange_Click() {
    const int i = lstChannels->currentRow();
    const int range = cboRange->currentIndex();
    // A channel beyond ChannelRange has no slot to write to, so the edit is dropped.
    if (i < 0 || range < 0 || i >= int(ADCProperties.ChannelRange.size())) return;
    ADCProperties.ChannelRange[i] = std::int16_t(range);
    RewriteRow(i);
}

void frmMain::txtChTitle_Change() {
    if (ListUpdating) return;
    const int i = lstChannels->currentRow();
    // Titles typed while no row is current, or for a channel beyond ChannelName, are not stored.
    if (i < 0 || i >= ADCProperties.ChannelName.size()) return;
    ADCProperties.ChannelName[i] = txtChTitle->text();
    RewriteRow(i);
}

void frmMain::lstChannels_ItemCheck() {
    if (ListUpdating) return;
    SetChannelsLabel();
}

void frmMain::cmdChSel_Click(int Index) {
    const int selected = lstChannels->currentRow();
    // ListUpdating silences the itemChanged signal of each row. The label is recounted once at the
    // end, and the row that was current is reselected.
    ListUpdating = true;
    for (int i = 0; i < lstChannels->count(); ++i) {
        lstChannels->item(i)->setCheckState(Index == 0 ? Qt::Checked : Qt::Unchecked);
    }
    SelectRow(selected);
    ListUpdating = false;
    SetChannelsLabel();
}

void frmMain::tbADC_ButtonClick(std::int16_t ButtonIndex) {
    // Button 1 selects a converter and button 3 opens its settings; the gap, button 2, does
    // nothing.
    if (ButtonIndex == 1) {
        if (!Selector) return;
        SelectADC(*this);
        // After the selection dialog closes, the driver warning is shown again when it applies.
        Activate();
        return;
    }
    if (ButtonIndex != 3 || !Driver) return;
    // The driver's settings window may change the channel count, so rows are trimmed or added to
    // match ChannelsCount. Surviving rows keep their check marks and new rows start unchecked;
    // every row's text is rewritten.
    Driver->ShowSetting();
    ReadADCProperties();
    const int selected = lstChannels->currentRow();
    ListUpdating = true;
    while (lstChannels->count() > ADCProperties.ChannelsCount) delete lstChannels->takeItem(lstChannels->count() - 1);
    while (lstChannels->count() < ADCProperties.ChannelsCount) {
        auto* row = new QListWidgetItem(QString(), lstChannels);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(Qt::Unchecked);
    }
    for (int i = 0; i < lstChannels->count(); ++i) RewriteRow(i);
    ListUpdating = false;
    // A previous row that no longer exists falls back to row 0.
    SelectRow(selected >= 0 && selected < lstChannels->count() ? selected : 0);
    lstChannels->setFocus();
    SetChannelsLabel();
}

void frmMain::closeEvent(QCloseEvent* event) {
    Unload();
    event->accept();
}

void frmMain::Unload() {
    if (unloaded_) return;
    // unloaded_ makes the body run once, whether reached from closeEvent or from the destructor.
    unloaded_ = true;
    if (Recording) {
        StopStreaming();
        // Lets the events queued by stopping a recording run before the settings are saved and the
        // driver is released.
        QApplication::processEvents();
    }
    AppSettings settings(AppTitle);
    const SaveResult saved =
        settings.SetValue(QStringLiteral("Setting"), QStringLiteral("FilePath"), FileDialog.InitDir());
    // A failed save is reported but does not stop the unload.
    if (!saved) MsgBox(settings.NotSavedText(saved), MB_OK | MB_ICONEXCLAMATION, AppTitle, this);
    // A stopped timer emits no further timeouts, so tmrGet_Timer is not reached once the driver is
    // cleared.
    tmrGet.stop();
    SetDriver(nullptr);
    if (Selector) Selector->Release();
    Selector = nullptr;
}

}  // namespace spooler
