// Quill's main window: the graphs of the current document, the blocks list,
// the information panel, the recording button, three toolbars and the menus.
#pragma once

#include "ChartView.h"
#include "GraphPanel.h"
#include "GraphRenderer.h"
#include "PictureBox.h"
#include "PostedCommands.h"
#include "RecordingControl.h"
#include "ValuesPanel.h"

#include <QMainWindow>
#include <QSize>
#include <QEvent>
#include <QString>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollBar;
class QSizeGrip;
class QTimer;
class QToolBar;
class QWidget;
class MenuButton;

// Layout values in pixels, started when the window loads and kept by the
// layout routine.
struct LayoutMetrics {
    std::int32_t ScaleLeft = 0;      // x of the scale panel
    std::int32_t GraphLeft = 0;      // x of the graph area
    std::int32_t ToolbarHeight = 0;  // height of tbMain, 0 while it is hidden
    std::int32_t StatusHeight = 0;   // height of a bottom bar, always 0
    std::int32_t GraphTop = 0;
    std::int32_t GraphBottom = 0;
    std::int32_t PanelWidth = 0;  // width of the right panel
    std::int32_t ListHeight = 0;  // height of the blocks list
    float ListShare = 0;          // share of the right panel given to the blocks list
};

// The marks of the cursor readout on the graphs; a render that replaces the
// picture under them forgets them.
struct CursorMarksRec {
    bool Captured = false;  // the graph box holds the mouse
    bool Shown = false;     // markers and value boxes are displayed
    std::int16_t InfoBlock = -1;  // block described in pbValues; -1 none
    std::array<bool, 16> Drawn{};  // a marker of the graph is on pbGraph
    std::int32_t MarkX = 0;
    std::array<std::int32_t, 16> MarkY{};
    // The time caption and the value boxes read the place under the mouse in
    // the view at ViewRight and SamplesPerPixel.
    bool Reading = false;
    std::int32_t ViewRight = 0;
    std::int32_t SamplesPerPixel = 0;
    // Or they show the difference over the selection's range numbered
    // DifferenceOf (ChartView::SelectionSerial).
    bool Difference = false;
    std::uint64_t DifferenceOf = 0;
};

class Record : public QMainWindow {
    Q_OBJECT

public:
    // Builds the window and runs its load steps; the caller shows it.
    explicit Record(QWidget* parent = nullptr);
    ~Record() override;

    // Public members shared with the other windows.
    QString DocFileName;
    QString DocFileTitle;
    void BlockUpdateTitle(std::int16_t Index);
    // The notes window changed a block's title or note: its list entry
    // follows, and so does the values panel while it describes that block.
    void BlockNotesChanged(std::int16_t Index);
    void GraphSetImage(std::int16_t Index);
    // Moves the blocks of LoadDocument behind the document's blocks (LoadDocument
    // is left without blocks) and goes to the first of them.
    void BlocksAppend();
    void ScaleDraw();
    // Renders every graph into the off-screen picture and shows it in pbGraph;
    // bFull first reads the view position from scTime and redraws the time
    // axis and the selection band. Nothing while minimized.
    void Draw(bool bFull);

    // Recording: the Start/Stop button and the poll timer's handler.
    void cmdStart_Click();
    void tmrGet_Timer();

    // Converter state (menus and commands that follow the converter).
    void InitAdcUi();
    void ShowAdcState();
    void CheckCurrentRate();
    void UncheckRateItems();

    // Menu items, by their control names; arrays by index.
    QMenu* mnuFile = nullptr;
    QAction *mnuNew = nullptr, *mnuOpen = nullptr, *mnuAppend = nullptr, *mnuSave = nullptr,
            *mnuSaveAs = nullptr, *mnuPrint = nullptr, *mnuExit = nullptr;
    QMenu* mnuEdit = nullptr;
    QAction *mnuCopyImage = nullptr, *mnuSelAdd = nullptr, *mnuSelDelete = nullptr;
    std::array<QAction*, 2> mnuSelExport{};
    QMenu* mnuView = nullptr;
    QAction *mnuToolBar = nullptr, *mnuStatusBar = nullptr, *mnuFixed = nullptr;
    QMenu *mnuTime = nullptr, *mnuShowAlign = nullptr, *mnuShowGo = nullptr, *mnuPref = nullptr;
    std::array<QAction*, 11> mnuTScale{};
    std::array<QAction*, 3> mnuGAlign{};
    std::array<QAction*, 4> mnuGoTo{};
    QAction *mnuPrefToolbar = nullptr, *mnuPrefCursor = nullptr;
    QMenu *mnuSetup = nullptr, *mnuAllGraphs = nullptr, *mnuShowGraphCount = nullptr, *mnuScaleAll = nullptr,
          *mnuShowRate = nullptr, *mnuLowRate = nullptr;
    std::array<QAction*, 16> mnuGraphCount{};
    std::array<QAction*, 2> mnuGraphSel{};
    std::array<QAction*, 19> mnuDivAll{};
    std::array<QAction*, 2> mnuZoomAll{};
    QAction *mnuSaveAll = nullptr, *mnuReloadAll = nullptr;
    std::array<QAction*, 7> mnuRateLow{};
    std::vector<QAction*> mnuRate;  // item 0 always exists; the others follow the converter
    QAction *mnuRateMax = nullptr, *mnuRateCustom = nullptr, *mnuTrigger = nullptr, *mnuADCSetup = nullptr,
            *mnuADCSel = nullptr;
    QMenu *mnuGraph = nullptr, *mnuShowADC = nullptr, *mnuGProc = nullptr, *mnuScale = nullptr;
    std::array<QAction*, 17> mnuCh{};
    QAction *mnuIAmp = nullptr, *mnuChCalc = nullptr, *mnuChSave = nullptr, *mnuChReload = nullptr;
    std::array<QAction*, 19> mnuDiv{};
    std::array<QAction*, 2> mnuZoom{};
    QAction *mnuFindZero = nullptr, *mnuSetZero = nullptr, *mnuChProp = nullptr;
    QMenu *mnuBlock = nullptr, *mnuShowMove = nullptr;
    std::array<QAction*, 2> mnuBExport{};
    std::array<QAction*, 2> mnuBMove{};
    QAction *mnuBFind = nullptr, *mnuAdjustRate = nullptr, *mnuBDup = nullptr, *mnuBDelete = nullptr;
    QMenu* mnuWindow = nullptr;
    QAction* mnuNotes = nullptr;
    std::array<QAction*, 6> mnuAnalyze{};
    QMenu *mnuShowHelp = nullptr, *mnuShowWeb = nullptr;
    QAction *mnuHelp = nullptr, *mnuConfig = nullptr, *mnuAbout = nullptr;
    std::array<QAction*, 3> mnuWeb{};
    QMenu* mnuDebug = nullptr;
    QAction *mnuDebugTestOpen = nullptr, *mnuTBar = nullptr;

    // Controls.
    QPushButton* cmdStart = nullptr;
    QWidget* pbMessage = nullptr;
    QToolBar* tbScale = nullptr;
    QWidget* pbRight = nullptr;
    QListWidget* lstBlocks = nullptr;
    ValuesPanel* pbValues = nullptr;
    QLabel* lblBlocks = nullptr;
    QLabel* imgBlocks = nullptr;
    QLabel* lblRecord = nullptr;
    QToolBar* tbMain = nullptr;
    QScrollBar* scTime = nullptr;
    PictureBox* pbTime = nullptr;
    QTimer* tmrGet = nullptr;
    PictureBox* pbGraph = nullptr;
    PictureBox* pbScale = nullptr;
    QScrollBar* scScale = nullptr;
    QToolBar* tbTime = nullptr;
    MenuButton* btnTZoom = nullptr;
    QSizeGrip* imgGrip = nullptr;
    std::array<QWidget*, 2> StatusBoxes{};  // the status strip's sunken boxes
    QLabel* lblTime = nullptr;
    QLabel* lblRate = nullptr;
    QLabel* imgRate = nullptr;
    QLabel* imgAllGraph = nullptr;
    QLabel* lblGAll = nullptr;
    std::array<QLabel*, 16> lblGraph{};
    std::array<QLabel*, 16> imgGraph{};

    // Window members used by the command routines.
    LayoutMetrics Layout;
    std::int16_t TargetBlock = 0;
    // The block whose description the values panel shows; -1 when it shows
    // something else (a selection, the recording status) or nothing.
    std::int16_t ShownInfoBlock = -1;
    std::int16_t MenuGraph = 0;  // the graph the channel menu acts on
    std::int32_t LastWindowState = 0;  // 0 normal, 1 minimized, 2 maximized

    // The chart's geometry and time scrolling, the graph pictures, the graph
    // panel and the recording's course; they share the view.
    ChartView View;
    GraphRenderer Renderer{View};
    GraphPanel Panel{View};
    RecordingControl Control{View};
    CursorMarksRec CursorMarks;

    // The windows of other folders that commands open, and the queue of the
    // posted commands (PostedCommands.h).
    PostedCommands Openers;

    // The action that stands for a toolbar key of tbMain, tbScale or tbTime.
    QAction* ToolButton(const QString& key) const;

    // Enables the selection commands exactly while a selection exists; runs
    // on every change of Selection.Present.
    void UpdateSelectionCommands();

    // The cursor readout at (X, Y) of pbGraph; Shift as the key state bits
    // (1 Shift, 2 Ctrl, 4 Alt): with Ctrl the values go to the clipboard.
    void ShowCursorValues(int Shift, double X, double Y);
    // Takes the readout off the graphs and scales.
    void HideCursorValues();
    // "Time: " and a time (or a difference) in lblTime, left of the time
    // strip; the time alone when both would reach into the strip.
    void ShowTimeReadout(const QString& value);
    // The block's description in the values panel.
    void ShowBlockInfo(std::int16_t block);
    // Describes the shown block again after its columns changed.
    void RefreshBlockInfo();
    // A render replaced the picture under the markers.
    void ForgetCursorMarks();
    // The view or the selection is shown anew: a reading of another place of
    // the chart, or a difference of a range no longer selected, goes.
    void DropOutdatedReadout();

    // Runs a posted command (group, item) once the requesting handler has returned.
    void RunPostedCommand(std::int16_t group, std::int16_t item);

    // The window's key table: key (Windows key code) and shift state (1 Shift,
    // 2 Ctrl, 4 Alt); true when a command ran.
    bool FormKeyDown(int key, int shift);
    // Key code and shift state of a key event as the key table takes them.
    static std::pair<int, int> KeyOf(const QKeyEvent& event);

    // A drag on the scale box moving the current graph's baseline.
    bool ScaleDragActive = false;
    std::int32_t ScaleDragY = 0;

    // The right panel's splitter.
    std::int32_t SplitterY = 0;
    bool SplitterDrag = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Load();
    // Size and place of a window that opens: most of its screen, centred.
    void PlaceOnScreen();
    void BuildWindow();
    void BuildMenus();
    void BuildToolbars();
    void BuildControls();
    void InitGraphPanel();
    void SelectGraph(std::int16_t g);
    void ResetDocument();
    // The name the caption and the save question give the document: the
    // chart's path, else its title ("Untitled", an imported file's title).
    QString DocumentName() const;
    void SetDocumentCaption();
    void LayoutWindow();
    static std::int32_t StateCode(Qt::WindowStates state);
    void LayoutRightPanel();
    // The sunken frames around the graph, scale and time boxes and the values panel.
    void PaintFrames(QWidget* surface);
    void ConnectCommands();
    // Every toolbar button that stands for a menu command follows its state.
    void ShareCommandStates();
    QAction* AddRateItem(int index, const QString& caption);
    void SetRateLabel();

    // Recording (RecordRecording.cpp).
    void StartRecording();
    void RecordTick();
    void ShowRecordStatus(std::int16_t block, std::int32_t n);
    void StopRecording();
    void tbTime_ButtonClick(int index);
    void mnuFixed_Click();
    void mnuTScale_Click(int Index);
    void mnuTrigger_Click();

    // The graph view (RecordView.cpp).
    void ScrollRedraw();
    void DrawTimeAxis();
    void ClearView();
    void DrawSelectionMarks(bool keep);
    void ShowSelectionBand();
    void ShowGraphPicture();
    bool ReleaseGraphPicture();
    void scTime_Change();
    void scTime_Scroll();
    void pbGraph_Resize();

    // The graph panel (RecordGraphs.cpp).
    void pbScale_Resize();
    void LayoutGraphs(bool keepOffset);
    void PlaceGraphMarkers();
    void SetGraphCount(std::int16_t count);
    void mnuGraphCount_Click(int Index);
    void mnuDiv_Click(int Index);
    void mnuZoom_Click(int Index);
    void mnuZoomAll_Click(int Index);
    void mnuSetZero_Click();
    void mnuFindZero_Click();
    void mnuGAlign_Click(int Index);
    void mnuDivAll_Click(int Index);
    void mnuGraphSel_Click(int Index);
    void mnuChProp_Click();
    void mnuGraph_Click();
    void mnuCh_Click(int Index);
    void tbScale_ButtonClick(int index);
    void scScale_Change();

    // Command states and blocks (RecordBlocks.cpp).
    void UpdateAdcCommands(bool enabled);
    void UpdateDataCommands(bool enabled);

    void DeleteBlock(std::int16_t n);
    void GoToBlock(std::int16_t n);
    void lstBlocks_Click();
    void SelectBlockEntry(int row);
    void ShowValues(const QString& text);
    void SwapBlocks(std::int16_t n, std::int16_t direction);
    // The commands that open a window of another folder stay off until their
    // opener is registered.
    void ApplyWindowAvailability();

    // Block, selection and calculated-data commands (RecordCommands.cpp).
    void mnuGoTo_Click(int Index);
    void mnuBFind_Click();
    void mnuBDup_Click();
    void mnuBDelete_Click();
    void mnuBMove_Click(int Index);
    void mnuSelExport_Click(int Index);
    void mnuBExport_Click(int Index);
    void mnuSelAdd_Click();
    void mnuSelDelete_Click();
    void DeleteSelectionRange();
    // The channel the current graph shows, or -1 when it shows none.
    std::int16_t CurrentGraphChannel() const;
    void mnuChSave_Click();
    void mnuSaveAll_Click();
    void mnuChReload_Click();
    void mnuReloadAll_Click();
    // Inserts list entry Index for a new block and renumbers the entries after
    // it; the current block follows the entry that stays selected.
    void InsertBlockEntry(std::int16_t Index);
    // Whether the document can take `more` blocks; says why not when it cannot.
    bool RoomForBlocks(std::size_t more);

    // Commands that open other windows (RecordWindows.cpp).
    void mnuIAmp_Click();
    void mnuChCalc_Click();
    void mnuAnalyze_Click(int Index);
    void mnuNotes_Click();
    void mnuPrint_Click();
    void mnuPrefCursor_Click();
    void mnuPrefToolbar_Click();
    void mnuConfig_Click();
    void mnuWeb_Click(int Index);
    void mnuToolBar_Click();
    void mnuStatusBar_Click();
    void mnuHelp_Click();
    void imgBlocks_MouseDown();

    // Mouse and keys on the window's controls (RecordInput.cpp).
    bool InputEvent(QObject* watched, QEvent* event);
    void imgGraph_MouseDown(int Index, Qt::MouseButton button, Qt::KeyboardModifiers shift);
    void PopupUnder(QLabel* arrow, QMenu* menu);
    void btnTZoom_MouseDown(Qt::MouseButton button);
    void lblRecord_Mouse(QEvent::Type type, int y);
    void SelectionStart(Qt::KeyboardModifiers shift, double x);
    void SelectionDrag(double x);
    // The range's length in the time caption and each graph's change over it
    // in its box, kept until the range changes.
    void ShowSelectionDifference();
    void SelectionEnd(double x, double y);
    QWidget* SplitterBand = nullptr;
    // The box beside graph g's marker on the scale panel, with a line of text;
    // the selection's boxes start left of the panel (no left edge shown).
    PictureBox::TextBox ValueBox(int g, const QString& text, int left = 0) const;
    void pbScale_Mouse(QEvent::Type type, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, double x, double y);
    void scScale_Scroll();

    void mnuRate_Click(int Index);
    void mnuRateLow_Click(int Index);
    void mnuRateMax_Click();
    void mnuRateCustom_Click();
    void mnuAdjustRate_Click();
    void mnuADCSetup_Click();
    void mnuADCSel_Click();
    void mnuAbout_Click();
    void mnuExit_Click();

    // Document commands (RecordDocument.cpp). The two saves return true when
    // a file was written.
    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuAppend_Click();
    bool mnuSave_Click();
    bool mnuSaveAs_Click();
    void ApplyDocument();

    // Closing (RecordClose.cpp): the save question (false: the caller stops)
    // and what the window gives up when it goes.
    bool ConfirmSaveChanges();
    void Unload();

    QWidget* Client = nullptr;  // the client area, laid out in pixels
    bool Terminated = false;  // the exit routine has run
    QSize GraphBoxSize;       // pbGraph's and pbScale's sizes at the last layout
    QSize ScaleBoxSize;
};
