#include "Record.h"

#include "Document.h"
#include "GDIutils.h"
#include "ProgramSettings.h"
#include "frmSplash.h"
#include "mADC.h"
#include "mMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>

#include <algorithm>

Record::Record(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Record"));
    Load();
}

Record::~Record() = default;

QAction* Record::ToolButton(const QString& key) const {
    for (QToolBar* bar : {tbMain, tbScale, tbTime}) {
        for (QAction* action : bar->actions()) {
            if (action->objectName() == key) return action;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Loading

void Record::Load() {
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);
    BuildMenus();
    BuildControls();
    BuildToolbars();

    // 1. - 2.
    Modified = false;
    BuildWindow();
    ConnectCommands();

    // 3. Converter-dependent commands.
    if (AnalysisMode || !Driver)
        ShowAdcState();
    else
        InitAdcUi();

    // 4. - 6.
    InitGraphPanel();
    LastWindowState = StateCode(windowState());
    if (!HelpFile.isEmpty()) mnuHelp->setEnabled(true);

    setWindowTitle(AppTitle + QStringLiteral(" - [") + DocFileTitle + QStringLiteral("]"));
    resize(760, 540);
}

void Record::InitGraphPanel() {
    DocHeader& header = Document.Header;

    // 1. View fields.
    ChartWidth = 0;
    ScrollRange = 0;
    FirstVisibleBlock = -1;
    LastVisibleBlock = -1;
    LastViewRight = 0;
    LastViewSamples = 0;

    // 2. Time scale 1:1.
    header.TimeScale = 0;
    for (QAction* scale : mnuTScale) scale->setChecked(false);
    mnuTScale[0]->setChecked(true);
    SamplesPerPixel = ScaleSteps[18 - header.TimeScale];

    // 3. Layout metrics.
    Layout.ScaleLeft = lblGAll->width() + 2;
    Layout.GraphLeft = Layout.ScaleLeft + 94;
    Layout.ToolbarHeight = tbMain->height();
    Layout.StatusHeight = 0;
    mnuStatusBar->setVisible(false);
    Layout.GraphTop = Layout.ToolbarHeight + tbScale->height() + 3;
    Layout.GraphBottom = Client->height() - Layout.StatusHeight - 46;
    Layout.PanelWidth = 120;
    Layout.ListShare = 0.4f;

    // 4. Empty document.
    ResetDocument();

    // 5. Graph count from the settings.
    header.TotalSamples = 0;
    std::int32_t count = ProgramSettings.GCount;
    if (count < 1 || count > 16) count = 4;
    header.GraphCount = static_cast<std::int16_t>(count);
    for (QAction* item : mnuGraphCount) item->setChecked(false);
    mnuGraphCount[header.GraphCount - 1]->setChecked(true);

    // 6. Markers and labels of the graphs shown.
    for (int i = 0; i < 16; ++i) {
        const bool shown = i < header.GraphCount;
        imgGraph[i]->setVisible(shown);
        if (!shown) {
            lblGraph[i]->hide();
            continue;
        }
        GraphSetImage(static_cast<std::int16_t>(i));
        const std::int16_t channel = Document.Graphs[i].Channel;
        if (channel < 0) {
            lblGraph[i]->hide();
        } else {
            lblGraph[i]->setText(QString::number(channel + 1));
            lblGraph[i]->show();
        }
    }

    // 7. Graph 0 is current.
    header.CurGraph = 0;
    SelectGraph(0);
    LayoutWindow();
}

void Record::GraphSetImage(std::int16_t Index) {
    if (Index < 0 || Index > 15) return;
    const std::int16_t channel = Index < static_cast<int>(Document.Graphs.size()) ? Document.Graphs[Index].Channel : -1;
    if (channel >= 0 && channel <= 15)
        imgGraph[Index]->setPixmap(ChannelMarkers[0][std::clamp<int>(Document.Channels[channel].Color, 0, 11)]);
    else
        imgGraph[Index]->setPixmap(ArrowPictures[ArrowDown]);
    imgGraph[Index]->adjustSize();
}

void Record::SelectGraph(std::int16_t g) {
    DocHeader& header = Document.Header;
    if (g < 0 || g > header.GraphCount || g >= static_cast<int>(Document.Graphs.size())) return;
    if (Document.Graphs[g].Channel < 0) return;
    auto paint = [](QLabel* label, QPalette::ColorRole back, QPalette::ColorRole text) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, QApplication::palette().color(back));
        palette.setColor(QPalette::WindowText, QApplication::palette().color(text));
        label->setPalette(palette);
    };
    if (header.CurGraph >= 0 && header.CurGraph <= 15)
        paint(lblGraph[header.CurGraph], QPalette::Button, QPalette::ButtonText);
    header.CurGraph = g;
    paint(lblGraph[g], QPalette::Highlight, QPalette::HighlightedText);
    ScaleDraw();
    for (int i = 1; i <= 16; ++i) mnuCh[i]->setEnabled(true);
    for (int i = 0; i < header.GraphCount && i < static_cast<int>(Document.Graphs.size()); ++i) {
        const std::int16_t channel = Document.Graphs[i].Channel;
        if (channel >= 0 && channel <= 15) mnuCh[channel + 1]->setEnabled(false);
    }
}

void Record::ResetDocument() {
    Document.Blocks.clear();
    Document.Caches.clear();
    Document.Header.BlockCount = 0;
    Document.Header.CurBlock = -1;
    lstBlocks->clear();
    lblBlocks->setText(QStringLiteral("Blocks: 0"));
    lblRate->setText(lblRate->property("Tag").toString());
    ChartWidth = 0;
    ScrollRange = 0;
    scTime->setEnabled(false);
    DocFileName.clear();
    DocFileTitle = QStringLiteral("Untitled");
    setWindowTitle(AppTitle + QStringLiteral(" - [") + DocFileTitle + QStringLiteral("]"));
    Modified = false;
}

// The graph area is drawn by the rendering routines; until then the boxes
// show their background.
void Record::ScaleDraw() { pbScale->update(); }

void Record::Draw(bool bFull) {
    if (isMinimized()) return;
    (void)bFull;
    pbGraph->update();
}

// ---------------------------------------------------------------------------
// Closing

// The window's end is the program's end: the exit routine runs once.
void Record::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && !Terminated) {
        Terminated = true;
        AppExit();
    }
}

// ---------------------------------------------------------------------------
// Commands

namespace {

// Runs handler on every click of a checkable item whose tick the handler
// itself decides: the toolkit's own toggle is undone first.
template <typename Handler>
void OnClick(QAction* item, QObject* receiver, Handler handler) {
    QObject::connect(item, &QAction::triggered, receiver, [item, handler](bool checked) {
        if (item->isCheckable()) item->setChecked(!checked);
        handler();
    });
}

}  // namespace

void Record::ConnectCommands() {
    OnClick(mnuRate[0], this, [this] { mnuRate_Click(0); });
    for (int i = 0; i < 7; ++i) OnClick(mnuRateLow[i], this, [this, i] { mnuRateLow_Click(i); });
    OnClick(mnuRateMax, this, [this] { mnuRateMax_Click(); });
    OnClick(mnuRateCustom, this, [this] { mnuRateCustom_Click(); });
    OnClick(mnuAdjustRate, this, [this] { mnuAdjustRate_Click(); });
    OnClick(mnuADCSetup, this, [this] { mnuADCSetup_Click(); });
    OnClick(ToolButton(QStringLiteral("ADCSetup")), this, [this] { mnuADCSetup_Click(); });
    OnClick(mnuADCSel, this, [this] { mnuADCSel_Click(); });
    OnClick(ToolButton(QStringLiteral("ADCSelect")), this, [this] { mnuADCSel_Click(); });
    OnClick(mnuAbout, this, [this] { mnuAbout_Click(); });
    OnClick(mnuExit, this, [this] { mnuExit_Click(); });
}

void Record::mnuAbout_Click() {
    frmSplash about;
    about.exec();
}

void Record::mnuExit_Click() { close(); }

void Record::DrawTimeAxis() { pbTime->update(); }
