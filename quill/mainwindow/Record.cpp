/*
 * Builds and wires the main recording window. The constructor runs Load, which creates the client
 * area, menus, controls and toolbars, links the view and graph panel to their scrollbars, and
 * registers the window openers. Load then routes posted commands back to RunPostedCommand,
 * connects the commands, sets up the converter commands, resets the graph panel and sizes the
 * window. ConnectCommands points each menu item and its toolbar twin at the same handler, and
 * ShareCommandStates makes every such button mirror its menu item's enabled and checked state.
 * eventFilter paints the frames, passes input to InputEvent, and takes Delete in the blocks list
 * and presses on the blocks arrow. The destructor stops a recording in progress.
 */
#include "Record.h"

#include "BlockStore.h"
#include "Document.h"
#include "GDIutils.h"
#include "IADC.h"
#include "MenuButton.h"
#include "PictureBox.h"
#include "ProgramSettings.h"
#include "frmSplash.h"
#include "mADC.h"
#include "mMain.h"
#include "ShellOpen.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

// Every load step runs here, so all widget pointers are set before the caller shows the window.
Record::Record(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Record"));
    Load();
}

// A window that goes while recording leaves no driver running.
Record::~Record() {
    if (Recording) {
        tmrGet->stop();
        // Driver may be unset, so StopRecord is called only when one exists.
        if (Driver) Driver->StopRecord();
        Recording = false;
    }
}

// Searches tbMain, tbScale and tbTime in that order and returns the first action whose objectName
// equals key, or nullptr when none has it. ShareCommandStates and ConnectCommands pass the result
// straight on.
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
    // The scrollbar pointers start as nullptr and are handed to View and Panel only after the
    // Build steps have run.
    View.scTime = scTime;
    Panel.scScale = scScale;
    // Openers are registered before ApplyWindowAvailability, which enables only the commands that
    // have an opener. Dispatch sends each queued (group, item) back to RunPostedCommand.
    RegisterWindowOpeners(Openers);
    Openers.Dispatch = [this](std::int16_t group, std::int16_t item) { RunPostedCommand(group, item); };

    Modified = false;
    BuildWindow();
    ConnectCommands();

    // Converter-dependent commands.
    if (AnalysisMode || !Driver)
        ShowAdcState();
    else
        InitAdcUi();

    InitGraphPanel();
    LastWindowState = StateCode(windowState());
    // Help stays disabled unless a help file name is set.
    if (!HelpFile.isEmpty()) mnuHelp->setEnabled(true);
    ApplyWindowAvailability();

    SetDocumentCaption();
    // The client keeps 270 pixels of height and the width at which the graph
    // box, its scales and the right panel stay apart.
    Client->setMinimumSize(Layout.GraphLeft + 160 + Layout.PanelWidth, 270);
    // Placement comes last, once the minimum client size is known.
    PlaceOnScreen();
}

void Record::PlaceOnScreen() {
    // The window keeps no placement of its own: it opens over most of the
    // screen, centred, so that the graphs have room; never below 760 x 540.
    const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    // With no screen at all, the area is taken as 760 x 540 at the origin.
    const QRect area = where ? where->availableGeometry() : QRect(0, 0, 760, 540);
    // 85% of the area, at least 760 x 540, then capped at the area. Example: 1920 x 1040 gives
    // 1632 x 884. On 800 x 600, 85% is 680 x 510, which is raised to 760 x 540. On a screen
    // smaller than 760 x 540, boundedTo makes the window fit the screen rather than the minimum.
    const QSize size = QSize(std::max(760, area.width() * 85 / 100), std::max(540, area.height() * 85 / 100))
                           .boundedTo(area.size());
    resize(size);
    // Centres the window: a 1632 x 884 window in a 1920 x 1040 area at (0, 0) moves to (144, 78).
    move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

// Puts the view fields, time scale, layout metrics, document and graph panel back to their
// starting values, then selects graph 0 and lays the window out.
void Record::InitGraphPanel() {
    DocHeader& header = Document.Header;

    // View fields.
    View.ChartWidth = 0;
    View.ScrollRange = 0;
    View.FirstViewBlock = -1;
    View.LastViewBlock = -1;
    View.LastViewRight = 0;

    // Time scale 1:1.
    header.TimeScale = 0;
    for (QAction* scale : mnuTScale) scale->setChecked(false);
    mnuTScale[0]->setChecked(true);
    // The step index runs down from 18 as TimeScale rises: TimeScale 0 reads ScaleSteps[18], and 3
    // would read ScaleSteps[15]. The checked item mnuTScale[0] matches scale 0.
    View.SamplesPerPixel = ScaleSteps[18 - header.TimeScale];
    btnTZoom->SetCaption(mnuTScale[0]->text());

    // Layout metrics.
    Layout.ScaleLeft = lblGAll->width() + 2;
    // Example: lblGAll 40 wide gives ScaleLeft 42 and GraphLeft 136. With PanelWidth 120, Load's
    // minimum client width becomes 136 + 160 + 120 = 416.
    Layout.GraphLeft = Layout.ScaleLeft + 94;
    Layout.ToolbarHeight = tbMain->height();
    // The status strip starts hidden, its item unticked to match.
    Layout.StatusHeight = 0;
    mnuStatusBar->setChecked(false);
    Layout.GraphTop = Layout.ToolbarHeight + tbScale->height() + 3;
    // 46 pixels stay below the graphs: with StatusHeight 0 and a client 600 high, GraphBottom is
    // 554.
    Layout.GraphBottom = Client->height() - Layout.StatusHeight - 46;
    // 120 pixels as designed, wider where the font needs it for the panel's
    // usual lines to show whole (longer ones end in an ellipsis).
    Layout.PanelWidth = std::max(120, ValuesPanel::WidthFor(pbValues->font()) + 12);
    // At the start, 0.4 of the right panel goes to the blocks list.
    Layout.ListShare = 0.4f;

    // Empty document.
    ResetDocument();

    // Graph count from the settings.
    header.TotalSamples = 0;
    std::int32_t count = ProgramSettings.GCount;
    // A setting outside 1..16 (for example 0 or 20) falls back to 4 graphs. The range matters
    // because the count indexes mnuGraphCount[count - 1] below.
    if (count < 1 || count > 16) count = 4;
    header.GraphCount = static_cast<std::int16_t>(count);
    for (QAction* item : mnuGraphCount) item->setChecked(false);
    mnuGraphCount[header.GraphCount - 1]->setChecked(true);

    // Markers and labels of the graphs shown.
    for (int i = 0; i < 16; ++i) {
        // All 16 slots are visited so that markers and labels past GraphCount are hidden.
        const bool shown = i < header.GraphCount;
        imgGraph[i]->setVisible(shown);
        if (!shown) {
            lblGraph[i]->hide();
            continue;
        }
        GraphSetImage(static_cast<std::int16_t>(i));
        const std::int16_t channel = Document.Graphs[i].Channel;
        // A graph with no channel (-1) keeps its marker but has no number label.
        if (channel < 0) {
            lblGraph[i]->hide();
        } else {
            // Channels are shown counting from one: channel 0 reads "1".
            lblGraph[i]->setText(QString::number(channel + 1));
            lblGraph[i]->show();
        }
    }

    // Graph 0 is current.
    header.CurGraph = 0;
    // CurGraph is already 0, so it stays 0 even when SelectGraph returns early because graph 0
    // shows no channel.
    SelectGraph(0);
    LayoutWindow();
}

// Indexes outside 0..15 are ignored. A graph showing channel 0..15 gets its channel's colour
// marker, with Color clamped to 0..11 (14 becomes 11). Any other graph, including one past the end
// of Document.Graphs, gets the down arrow. adjustSize then fits the label to the picture.
void Record::GraphSetImage(std::int16_t Index) {
    if (Index < 0 || Index > 15) return;
    const std::int16_t channel = Index < static_cast<int>(Document.Graphs.size()) ? Document.Graphs[Index].Channel : -1;
    if (channel >= 0 && channel <= 15)
        imgGraph[Index]->setPixmap(ChannelMarkers[0][std::clamp<int>(Document.Channels[channel].Color, 0, 11)]);
    else
        imgGraph[Index]->setPixmap(ArrowPictures[ArrowDown]);
    imgGraph[Index]->adjustSize();
}

// Nothing happens for a graph outside the shown ones or one without a channel. Otherwise the
// previous label gets button colours back, the new one is highlighted and the scale is redrawn.
void Record::SelectGraph(std::int16_t g) {
    DocHeader& header = Document.Header;
    if (g < 0 || g >= header.GraphCount || g >= static_cast<int>(Document.Graphs.size())) return;
    if (Document.Graphs[g].Channel < 0) return;
    auto paint = [](QLabel* label, QPalette::ColorRole back, QPalette::ColorRole text) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, QApplication::palette().color(back));
        palette.setColor(QPalette::WindowText, QApplication::palette().color(text));
        label->setPalette(palette);
    };
    // Restoring is skipped when CurGraph is outside 0..15, which keeps the lblGraph index in
    // range.
    if (header.CurGraph >= 0 && header.CurGraph <= 15)
        paint(lblGraph[header.CurGraph], QPalette::Button, QPalette::ButtonText);
    header.CurGraph = g;
    paint(lblGraph[g], QPalette::Highlight, QPalette::HighlightedText);
    ScaleDraw();
    // Every channel item is enabled, then each channel already shown by a graph is disabled.
    // Channel c maps to mnuCh[c + 1], so channel 3 disables mnuCh[4]; mnuCh[0] is never touched
    // here.
    for (int i = 1; i <= 16; ++i) mnuCh[i]->setEnabled(true);
    for (int i = 0; i < header.GraphCount && i < static_cast<int>(Document.Graphs.size()); ++i) {
        const std::int16_t channel = Document.Graphs[i].Channel;
        if (channel >= 0 && channel <= 15) mnuCh[channel + 1]->setEnabled(false);
    }
}

// Empties the blocks and their list, restores lblRate's text from its "Tag" property, clears the
// view, disables the data commands and makes the document "Untitled" with no file and no changes.
void Record::ResetDocument() {
    // No blocks.
    ResizeBlocks(0);
    lstBlocks->clear();
    lblBlocks->setText(QStringLiteral("Blocks: 0"));
    lblRate->setText(lblRate->property("Tag").toString());
    lblRate->adjustSize();
    ClearView();
    UpdateDataCommands(false);
    DocFileName.clear();
    DocFileTitle = QStringLiteral("Untitled");
    SetDocumentCaption();
    Modified = false;
}

// ---------------------------------------------------------------------------
// Commands

namespace {

// Runs handler on every click of a checkable item whose tick the handler
// itself decides: the toolkit's own toggle is undone first.
template <typename Handler>
void OnClick(QAction* item, QObject* receiver, Handler handler) {
    // Qt flips a checkable action before it emits triggered with the new state. Setting it to
    // !checked puts back the tick it had, so only the handler changes it.
    QObject::connect(item, &QAction::triggered, receiver, [item, handler](bool checked) {
        if (item->isCheckable()) item->setChecked(!checked);
        handler();
    });
}

// The toolbar button takes its state from its command whenever the command
// changes: enabling the menu item enables the button.
void FollowCommand(QAction* button, QAction* command) {
    // follow runs once now, so the button starts in step, and again on every change of command.
    // The checked state is copied only when both actions are checkable. The connection ends when
    // button is destroyed.
    auto follow = [button, command] {
        button->setEnabled(command->isEnabled());
        if (button->isCheckable() && command->isCheckable()) button->setChecked(command->isChecked());
    };
    follow();
    QObject::connect(command, &QAction::changed, button, follow);
}

}  // namespace

void Record::ShareCommandStates() {
    const std::pair<const char*, QAction*> commands[] = {
        {"New", mnuNew},
        {"Open", mnuOpen},
        {"Save", mnuSave},
        {"SelCopy", mnuSelExport[0]},
        {"SelSave", mnuSelExport[1]},
        {"BCopy", mnuBExport[0]},
        {"BSave", mnuBExport[1]},
        {"ADCSelect", mnuADCSel},
        {"ADCSetup", mnuADCSetup},
        {"IAmp", mnuIAmp},
        {"ChProp", mnuChProp},
        {"Calc", mnuChCalc},
        {"Notes", mnuNotes},
        {"ZoomView", mnuAnalyze[1]},
        {"DataPad", mnuAnalyze[2]},
        {"XY", mnuAnalyze[3]},
        {"Spectrum", mnuAnalyze[4]},
        {"Histogram", mnuAnalyze[5]},
        {"GCenter", mnuSetZero},
        {"GZoom+", mnuZoom[0]},
        {"GZoom-", mnuZoom[1]},
        {"GAlign0", mnuGAlign[0]},
        {"GAlign1", mnuGAlign[1]},
        {"GAlign2", mnuGAlign[2]},
        {"GoTo0", mnuGoTo[0]},
        {"GoTo1", mnuGoTo[1]},
        {"GoTo2", mnuGoTo[2]},
        {"GoTo3", mnuGoTo[3]},
        {"SelAdd", mnuSelAdd},
        {"SelDel", mnuSelDelete},
        {"BDup", mnuBDup},
        {"BDel", mnuBDelete},
        {"BMove0", mnuBMove[0]},
        {"BMove1", mnuBMove[1]},
        {"tbTime(1)", mnuFixed},
    };
    // Each key is looked up among the toolbar actions; "tbTime(1)" is the time toolbar button that
    // mirrors mnuFixed.
    for (const auto& [key, command] : commands) FollowCommand(ToolButton(QString::fromLatin1(key)), command);
}

void Record::ConnectCommands() {
    // A menu item and its toolbar button each get their own OnClick to the same handler, so the
    // handler alone sets the tick of both.
    ShareCommandStates();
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

    // The File commands; the toolbar's Open lets pending events run once more first.
    OnClick(mnuNew, this, [this] { mnuNew_Click(); });
    OnClick(ToolButton(QStringLiteral("New")), this, [this] { mnuNew_Click(); });
    OnClick(mnuOpen, this, [this] { mnuOpen_Click(); });
    OnClick(ToolButton(QStringLiteral("Open")), this, [this] {
        QApplication::processEvents();
        mnuOpen_Click();
    });
    OnClick(mnuAppend, this, [this] { mnuAppend_Click(); });
    OnClick(mnuSave, this, [this] { mnuSave_Click(); });
    OnClick(ToolButton(QStringLiteral("Save")), this, [this] { mnuSave_Click(); });
    OnClick(mnuSaveAs, this, [this] { mnuSaveAs_Click(); });

    // Recording and the time axis.
    connect(cmdStart, &QPushButton::clicked, this, [this] { cmdStart_Click(); });
    connect(tmrGet, &QTimer::timeout, this, [this] { tmrGet_Timer(); });
    OnClick(mnuTrigger, this, [this] { mnuTrigger_Click(); });
    OnClick(mnuFixed, this, [this] { mnuFixed_Click(); });
    // The eleven time scale items are numbered 0..10. Buttons tbTime(1), (3) and (4) pass their
    // own number, and tbTime(1) also mirrors mnuFixed through ShareCommandStates.
    for (int i = 0; i <= 10; ++i) OnClick(mnuTScale[i], this, [this, i] { mnuTScale_Click(i); });
    for (int i : {1, 3, 4})
        OnClick(ToolButton(QStringLiteral("tbTime(%1)").arg(i)), this, [this, i] { tbTime_ButtonClick(i); });
    // Dragging the thumb scrolls (the picture moves along); any other change,
    // and the thumb's release, redraws in full.
    connect(scTime, &QScrollBar::valueChanged, this, [this] {
        if (scTime->isSliderDown())
            scTime_Scroll();
        else
            scTime_Change();
    });
    connect(scTime, &QScrollBar::sliderReleased, this, [this] { scTime_Change(); });

    // The graph panel.
    connect(scScale, &QScrollBar::valueChanged, this, [this] {
        // Same split as scTime: scroll during the drag, full change otherwise and on release.
        if (scScale->isSliderDown())
            scScale_Scroll();
        else
            scScale_Change();
    });
    connect(scScale, &QScrollBar::sliderReleased, this, [this] { scScale_Change(); });
    for (int i = 0; i < 16; ++i) OnClick(mnuGraphCount[i], this, [this, i] { mnuGraphCount_Click(i); });
    for (int i = 0; i <= 18; ++i) OnClick(mnuDiv[i], this, [this, i] { mnuDiv_Click(i); });
    for (int i = 0; i < 2; ++i) {
        OnClick(mnuZoom[i], this, [this, i] { mnuZoom_Click(i); });
        OnClick(mnuZoomAll[i], this, [this, i] { mnuZoomAll_Click(i); });
    }
    OnClick(mnuSetZero, this, [this] { mnuSetZero_Click(); });
    OnClick(mnuFindZero, this, [this] { mnuFindZero_Click(); });
    for (int i = 0; i < 3; ++i) OnClick(mnuGAlign[i], this, [this, i] { mnuGAlign_Click(i); });
    const QList<QAction*> scaleButtons = tbScale->actions();
    // Buttons are numbered from 1 by their position among all actions, separators included. A
    // button at position 3 after one separator is index 4.
    for (int i = 0; i < scaleButtons.size(); ++i) {
        if (!scaleButtons[i]->isSeparator())
            OnClick(scaleButtons[i], this, [this, i] { tbScale_ButtonClick(i + 1); });
    }

    // The graph commands.
    for (int i = 0; i <= 18; ++i) OnClick(mnuDivAll[i], this, [this, i] { mnuDivAll_Click(i); });
    for (int i = 0; i < 2; ++i) OnClick(mnuGraphSel[i], this, [this, i] { mnuGraphSel_Click(i); });
    OnClick(mnuChProp, this, [this] { mnuChProp_Click(); });
    OnClick(ToolButton(QStringLiteral("ChProp")), this, [this] { mnuChProp_Click(); });
    // mnuGraph_Click runs just before the menu opens, not on a click.
    connect(mnuGraph, &QMenu::aboutToShow, this, [this] { mnuGraph_Click(); });
    for (int i = 0; i <= 16; ++i) OnClick(mnuCh[i], this, [this, i] { mnuCh_Click(i); });

    // The blocks list: the entry chosen makes its block the current one; a
    // double click goes to it, the Delete key deletes it.
    connect(lstBlocks, &QListWidget::currentRowChanged, this, [this] { lstBlocks_Click(); });
    // Relies on the current-row change having already set CurBlock to the double-clicked entry.
    connect(lstBlocks, &QListWidget::itemDoubleClicked, this, [this] { GoToBlock(Document.Header.CurBlock); });
    lstBlocks->installEventFilter(this);
    // The Delete key in the list and presses on the blocks arrow are handled in eventFilter.
    imgBlocks->installEventFilter(this);
    // The frames around the boxes are painted on the client area and the right panel.
    Client->installEventFilter(this);
    pbRight->installEventFilter(this);

    // Markers, number labels, arrows, the splitter, the selection and the wheel.
    for (int g = 0; g < 16; ++g) {
        imgGraph[g]->installEventFilter(this);
        lblGraph[g]->installEventFilter(this);
    }
    for (QWidget* control :
         std::initializer_list<QWidget*>{imgAllGraph, imgRate, lblRecord, pbTime, pbGraph, pbScale, scTime, scScale})
        control->installEventFilter(this);
    // The readout follows the mouse over the graphs with no button held.
    pbGraph->setMouseTracking(true);
    connect(btnTZoom, &MenuButton::MouseDown, this, [this](Qt::MouseButton button) { btnTZoom_MouseDown(button); });

    // Navigation, block and selection commands, with their toolbar buttons.
    for (int i = 0; i < 4; ++i) OnClick(mnuGoTo[i], this, [this, i] { mnuGoTo_Click(i); });
    OnClick(mnuBFind, this, [this] { mnuBFind_Click(); });
    OnClick(mnuBDup, this, [this] { mnuBDup_Click(); });
    OnClick(mnuBDelete, this, [this] { mnuBDelete_Click(); });
    for (int i = 0; i < 2; ++i) {
        OnClick(mnuBMove[i], this, [this, i] { mnuBMove_Click(i); });
        OnClick(mnuSelExport[i], this, [this, i] { mnuSelExport_Click(i); });
        OnClick(mnuBExport[i], this, [this, i] { mnuBExport_Click(i); });
    }
    OnClick(ToolButton(QStringLiteral("SelCopy")), this, [this] { mnuSelExport_Click(0); });
    OnClick(ToolButton(QStringLiteral("SelSave")), this, [this] { mnuSelExport_Click(1); });
    OnClick(ToolButton(QStringLiteral("BCopy")), this, [this] { mnuBExport_Click(0); });
    OnClick(ToolButton(QStringLiteral("BSave")), this, [this] { mnuBExport_Click(1); });
    OnClick(mnuSelAdd, this, [this] { mnuSelAdd_Click(); });
    OnClick(mnuSelDelete, this, [this] { mnuSelDelete_Click(); });
    OnClick(mnuChSave, this, [this] { mnuChSave_Click(); });
    OnClick(mnuSaveAll, this, [this] { mnuSaveAll_Click(); });
    OnClick(mnuChReload, this, [this] { mnuChReload_Click(); });
    OnClick(mnuReloadAll, this, [this] { mnuReloadAll_Click(); });

    // Commands that open other windows.
    OnClick(mnuIAmp, this, [this] { mnuIAmp_Click(); });
    OnClick(ToolButton(QStringLiteral("IAmp")), this, [this] { mnuIAmp_Click(); });
    OnClick(mnuChCalc, this, [this] { mnuChCalc_Click(); });
    OnClick(ToolButton(QStringLiteral("Calc")), this, [this] { mnuChCalc_Click(); });
    // Entry 0 is unused so that the keys line up with mnuAnalyze indexes 1..5.
    const char* analysisKeys[6] = {nullptr, "ZoomView", "DataPad", "XY", "Spectrum", "Histogram"};
    for (int i = 1; i <= 5; ++i) {
        OnClick(mnuAnalyze[i], this, [this, i] { mnuAnalyze_Click(i); });
        OnClick(ToolButton(QString::fromLatin1(analysisKeys[i])), this, [this, i] { mnuAnalyze_Click(i); });
    }
    OnClick(mnuNotes, this, [this] { mnuNotes_Click(); });
    OnClick(ToolButton(QStringLiteral("Notes")), this, [this] { mnuNotes_Click(); });
    OnClick(mnuPrint, this, [this] { mnuPrint_Click(); });
    OnClick(mnuPrefCursor, this, [this] { mnuPrefCursor_Click(); });
    OnClick(mnuPrefToolbar, this, [this] { mnuPrefToolbar_Click(); });
    OnClick(mnuConfig, this, [this] { mnuConfig_Click(); });
    OnClick(mnuHelp, this, [this] { mnuHelp_Click(); });
    for (int i = 0; i < 3; ++i) OnClick(mnuWeb[i], this, [this, i] { mnuWeb_Click(i); });
    OnClick(mnuToolBar, this, [this] { mnuToolBar_Click(); });
    OnClick(mnuStatusBar, this, [this] { mnuStatusBar_Click(); });
}

// Order matters. Paint events on Client and pbRight are consumed after PaintFrames, so the default
// paint does not run. Next comes InputEvent, then Delete in the list and presses on the arrow.
// Everything else goes to QMainWindow.
bool Record::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && (watched == Client || watched == pbRight)) {
        PaintFrames(static_cast<QWidget*>(watched));
        return true;
    }
    if (InputEvent(watched, event)) return true;
    if (watched == lstBlocks) {
        // Delete in the list deletes the block, not the selection.
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Only a plain Delete is taken; Delete with any modifier passes on.
            if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
                if (event->type() == QEvent::ShortcutOverride) {
                    // Accepting ShortcutOverride keeps a Delete shortcut elsewhere from taking the
                    // key, so the key arrives as a KeyPress and deletes the block.
                    event->accept();
                } else {
                    mnuBDelete_Click();
                }
                return true;
            }
        }
    } else if (watched == imgBlocks && event->type() == QEvent::MouseButtonPress) {
        // Returning true keeps the label from doing anything further with the press.
        imgBlocks_MouseDown();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Record::imgBlocks_MouseDown() {
    // No menu opens while the list is empty or a recording runs.
    if (lstBlocks->count() < 1 || Recording) return;
    imgBlocks->setPixmap(ArrowPictures[ArrowDownPushed]);
    // The menu's right edge at the arrow's left edge, just below it.
    const QPoint below = imgBlocks->mapToGlobal(QPoint(0, imgBlocks->height()));
    // The menu's right edge lines up with the arrow's left edge. With the arrow at global x 900
    // and a menu 200 wide, the menu opens at x 700.
    mnuBlock->exec(QPoint(below.x() - mnuBlock->sizeHint().width(), below.y()));
    // exec blocks until the menu closes. A command from the menu may have emptied the list, so the
    // arrow shown afterwards depends on the count then.
    imgBlocks->setPixmap(lstBlocks->count() > 0 ? ArrowPictures[ArrowDown] : ArrowPictures[ArrowDownInactive]);
}

void Record::mnuHelp_Click() {
    if (HelpFile.isEmpty()) return;
    QApplication::processEvents();
    ShellOpen(HelpFile);
}

void Record::mnuAbout_Click() {
    // The splash window serves as the about box; exec blocks until it closes.
    frmSplash about;
    about.exec();
}

// close sends a close event, so closeEvent runs just as it does for the title bar's close button.
void Record::mnuExit_Click() { close(); }
