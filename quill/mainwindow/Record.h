// Quill's main window: the graphs of the current document, the blocks list,
// the information panel, the recording button, three toolbars and the menus.
#pragma once

#include <QMainWindow>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollBar;
class QSizeGrip;
class QTimer;
class QToolBar;
class QWidget;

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

class Record : public QMainWindow {
    Q_OBJECT

public:
    // Builds the window and runs its load steps; the caller shows it.
    explicit Record(QWidget* parent = nullptr);
    ~Record() override;

    // Public members shared with the other windows.
    QString DocFileName;
    QString DocFileTitle;
    void GraphSetImage(std::int16_t Index);
    void ScaleDraw();
    void Draw(bool bFull);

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
    QLabel* pbValues = nullptr;
    QLabel* lblBlocks = nullptr;
    QLabel* imgBlocks = nullptr;
    QLabel* lblRecord = nullptr;
    QToolBar* tbMain = nullptr;
    QScrollBar* scTime = nullptr;
    QWidget* pbTime = nullptr;
    QTimer* tmrGet = nullptr;
    QWidget* pbGraph = nullptr;
    QWidget* pbScale = nullptr;
    QScrollBar* scScale = nullptr;
    QToolBar* tbTime = nullptr;
    QPushButton* btnTZoom = nullptr;
    QSizeGrip* imgGrip = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblRate = nullptr;
    QLabel* imgRate = nullptr;
    QLabel* imgAllGraph = nullptr;
    QLabel* lblGAll = nullptr;
    std::array<QLabel*, 16> lblGraph{};
    std::array<QLabel*, 16> imgGraph{};

    // Window members used by the command routines.
    LayoutMetrics Layout;
    bool FixedChart = false;
    std::int16_t AlignMode = 0;
    std::int16_t TargetBlock = 0;
    std::int32_t LastWindowState = 0;  // 0 normal, 1 minimized, 2 maximized

    // View fields.
    std::int32_t SamplesPerPixel = 1;
    std::int32_t GraphWidth = 0;
    std::int32_t GraphHeight = 0;
    std::int16_t FirstVisibleBlock = -1;
    std::int16_t LastVisibleBlock = -1;
    std::int32_t ChartWidth = 0;
    std::int32_t ScrollRange = 0;
    std::int32_t LastViewRight = 0;
    std::int32_t LastViewSamples = 0;

    // The action that stands for a toolbar key of tbMain, tbScale or tbTime.
    QAction* ToolButton(const QString& key) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Load();
    void BuildWindow();
    void BuildMenus();
    void BuildToolbars();
    void BuildControls();
    void InitGraphPanel();
    void SelectGraph(std::int16_t g);
    void ResetDocument();
    void LayoutWindow();
    static std::int32_t StateCode(Qt::WindowStates state);
    void LayoutRightPanel();
    void ConnectCommands();
    void DrawTimeAxis();
    QAction* AddRateItem(int index, const QString& caption);
    void SetRateLabel();

    void mnuRate_Click(int Index);
    void mnuRateLow_Click(int Index);
    void mnuRateMax_Click();
    void mnuRateCustom_Click();
    void mnuAdjustRate_Click();
    void mnuADCSetup_Click();
    void mnuADCSel_Click();
    void mnuAbout_Click();
    void mnuExit_Click();

    QWidget* Client = nullptr;  // the client area, laid out in pixels
    bool Terminated = false;  // the exit routine has run
};
