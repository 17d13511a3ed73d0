// The main window's parts as designed: menus with captions, shortcuts and
// initial states, toolbars, controls, and the items built when it loads.
#include "Record.h"

#include "BlockListDelegate.h"
#include "CreateSelector.h"
#include "GDIutils.h"
#include "MenuButton.h"
#include "PictureBox.h"
#include "ToolImages.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTimer>
#include <QToolBar>

namespace {

// The object name is what later lookups by name find. An empty key sequence leaves the item
// without a shortcut.
QAction* Item(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& key = {}) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    if (!key.isEmpty()) action->setShortcut(key);
    return action;
}

// Builds names of the form "name(index)": Indexed("mnuRate", 3) gives "mnuRate(3)", the same form
// that AddRateItem writes by hand.
QString Indexed(const char* name, int index) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index); }

// The menu and its entry in the parent both get the name, so lookups over actions, such as
// BuildWindow's Tag pass, treat a submenu entry like an item.
QMenu* SubMenu(QMenu* parent, const QString& name, const QString& caption) {
    QMenu* menu = parent->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

// Named the same way as SubMenu, so a top-level menu's entry in the bar is also an action with
// that name.
QMenu* TopMenu(QMenuBar* bar, const QString& name, const QString& caption) {
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

// A plain number with the user's decimal separator ("0.5", "50").
QString PlainNumber(double value) { return QLocale().toString(value, 'g', 7); }

}  // namespace

// Builds the menu bar in display order. Of each indexed group (time scales, graph counts,
// channels, volt scales and rates), only item 0 is made here. BuildWindow and InitAdcUi add the
// rest, and the cloned items copy item 0's Tag, so these first captions matter beyond their own
// item.
void Record::BuildMenus() {
    QMenuBar* bar = menuBar();

    mnuFile = TopMenu(bar, QStringLiteral("mnuFile"), QStringLiteral("&File"));
    mnuNew = Item(mnuFile, QStringLiteral("mnuNew"), QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuOpen = Item(mnuFile, QStringLiteral("mnuOpen"), QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuAppend = Item(mnuFile, QStringLiteral("mnuAppend"), QStringLiteral("App&end..."));
    mnuFile->addSeparator();
    mnuSave = Item(mnuFile, QStringLiteral("mnuSave"), QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuSaveAs = Item(mnuFile, QStringLiteral("mnuSaveAs"), QStringLiteral("Save &As..."));
    mnuFile->addSeparator();
    mnuPrint = Item(mnuFile, QStringLiteral("mnuPrint"), QStringLiteral("&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuFile->addSeparator();
    mnuExit = Item(mnuFile, QStringLiteral("mnuExit"), QStringLiteral("E&xit"));

    mnuEdit = TopMenu(bar, QStringLiteral("mnuEdit"), QStringLiteral("&Edit"));
    mnuCopyImage = Item(mnuEdit, QStringLiteral("mnuCopyImage"), QStringLiteral("&Copy Chart Image"),
                        QKeySequence(Qt::CTRL | Qt::Key_Insert));
    // Created hidden and disabled, so its Ctrl+Insert key does nothing while it stays that way.
    mnuCopyImage->setVisible(false);
    mnuCopyImage->setEnabled(false);
    mnuSelExport[0] = Item(mnuEdit, Indexed("mnuSelExport", 0), QStringLiteral("&Copy Selection..."),
                           QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuSelExport[1] = Item(mnuEdit, Indexed("mnuSelExport", 1), QStringLiteral("&Save Selection..."));
    mnuEdit->addSeparator();
    mnuSelAdd = Item(mnuEdit, QStringLiteral("mnuSelAdd"), QStringLiteral("Selection to &Block"),
                     QKeySequence(Qt::CTRL | Qt::Key_V));
    // Delete alone removes the selection. Shift+Delete on mnuBDelete removes a whole block.
    mnuSelDelete = Item(mnuEdit, QStringLiteral("mnuSelDelete"), QStringLiteral("&Delete Selection"),
                        QKeySequence(Qt::Key_Delete));

    mnuView = TopMenu(bar, QStringLiteral("mnuView"), QStringLiteral("&View"));
    mnuToolBar = Item(mnuView, QStringLiteral("mnuToolBar"), QStringLiteral("&Toolbar"));
    // Both view toggles start ticked.
    mnuToolBar->setCheckable(true);
    mnuToolBar->setChecked(true);
    mnuStatusBar = Item(mnuView, QStringLiteral("mnuStatusBar"), QStringLiteral("&Statusbar"));
    mnuStatusBar->setCheckable(true);
    mnuStatusBar->setChecked(true);
    mnuView->addSeparator();
    mnuTime = SubMenu(mnuView, QStringLiteral("mnuTime"), QStringLiteral("T&ime Scale"));
    // Only the 1:1 scale is made here. BuildWindow appends ten more after it and copies this
    // item's Tag into each.
    mnuTScale[0] = Item(mnuTime, Indexed("mnuTScale", 0), QStringLiteral("1:1"));
    mnuFixed = Item(mnuView, QStringLiteral("mnuFixed"), QStringLiteral("&Fixed Chart"));
    mnuFixed->setCheckable(true);
    mnuView->addSeparator();
    mnuShowAlign = SubMenu(mnuView, QStringLiteral("mnuShowAlign"), QStringLiteral("&Align Graphs"));
    const QString alignCaptions[3] = {QStringLiteral("&Vertical Spacing"), QStringLiteral("&Baselines"),
                                      QStringLiteral("to &Grid")};
    // The index order matters: BuildWindow makes mnuGAlign[1] and [2] checkable, like the GAlign1
    // and GAlign2 toolbar buttons.
    for (int i = 0; i < 3; ++i) mnuGAlign[i] = Item(mnuShowAlign, Indexed("mnuGAlign", i), alignCaptions[i]);
    mnuShowGo = SubMenu(mnuView, QStringLiteral("mnuShowGo"), QStringLiteral("&GoTo"));
    const QString goCaptions[4] = {QStringLiteral("&Start of Chart"), QStringLiteral("&Previous Block"),
                                   QStringLiteral("&Next Block"), QStringLiteral("&End of Chart")};
    // The mnuGoTo items are switched with the data commands in UpdateDataCommands.
    for (int i = 0; i < 4; ++i) mnuGoTo[i] = Item(mnuShowGo, Indexed("mnuGoTo", i), goCaptions[i]);
    mnuView->addSeparator();
    mnuPref = SubMenu(mnuView, QStringLiteral("mnuPref"), QStringLiteral("P&references..."));
    mnuPrefToolbar = Item(mnuPref, QStringLiteral("mnuPrefToolbar"), QStringLiteral("&Toolbar..."));
    mnuPrefCursor = Item(mnuPref, QStringLiteral("mnuPrefCursor"), QStringLiteral("&Cursor..."));

    mnuSetup = TopMenu(bar, QStringLiteral("mnuSetup"), QStringLiteral("&Setup"));
    mnuAllGraphs = SubMenu(mnuSetup, QStringLiteral("mnuAllGraphs"), QStringLiteral("&All Graphs"));
    mnuShowGraphCount = SubMenu(mnuAllGraphs, QStringLiteral("mnuShowGraphCount"), QStringLiteral("Number of Graphs"));
    // Only the count "1" is made here. BuildWindow adds the counts 2 to 16.
    mnuGraphCount[0] = Item(mnuShowGraphCount, Indexed("mnuGraphCount", 0), QStringLiteral("1"));
    mnuGraphSel[0] = Item(mnuAllGraphs, Indexed("mnuGraphSel", 0), QStringLiteral("Previous Graph"));
    mnuGraphSel[1] = Item(mnuAllGraphs, Indexed("mnuGraphSel", 1), QStringLiteral("Next Graph"));
    mnuAllGraphs->addSeparator();
    mnuScaleAll = SubMenu(mnuAllGraphs, QStringLiteral("mnuScaleAll"), QStringLiteral("&Scale"));
    // BuildWindow recaptions mnuDivAll[0] and mnuDiv[0] from ScaleSteps[0], so "1 V" survives only
    // as their Tag and as the Tag of the cloned scale items.
    mnuDivAll[0] = Item(mnuScaleAll, Indexed("mnuDivAll", 0), QStringLiteral("1 V"));
    mnuZoomAll[0] = Item(mnuAllGraphs, Indexed("mnuZoomAll", 0), QStringLiteral("Zoom In"));
    mnuZoomAll[1] = Item(mnuAllGraphs, Indexed("mnuZoomAll", 1), QStringLiteral("Zoom Out"));
    mnuAllGraphs->addSeparator();
    // Shift+F2 and Shift+F5 are the all-graph forms of the F2 and F5 keys on the Data submenu.
    mnuSaveAll = Item(mnuAllGraphs, QStringLiteral("mnuSaveAll"), QStringLiteral("Save All"),
                      QKeySequence(Qt::SHIFT | Qt::Key_F2));
    mnuReloadAll = Item(mnuAllGraphs, QStringLiteral("mnuReloadAll"), QStringLiteral("Reload All"),
                        QKeySequence(Qt::SHIFT | Qt::Key_F5));
    mnuSetup->addSeparator();
    mnuShowRate = SubMenu(mnuSetup, QStringLiteral("mnuShowRate"), QStringLiteral("Sampling &Rate"));
    mnuLowRate = SubMenu(mnuShowRate, QStringLiteral("mnuLowRate"), QStringLiteral("Low"));
    const QString lowCaptions[7] = {QStringLiteral("1/min"), QStringLiteral("2"),  QStringLiteral("5"),
                                    QStringLiteral("10"),    QStringLiteral("15"), QStringLiteral("20"),
                                    QStringLiteral("30")};
    // The captions are per-minute counts. The numeric Tags that LowRate reads are written by
    // InitAdcUi; until then the Tag of item 0 is "1/min", which reads as zero.
    for (int i = 0; i < 7; ++i) {
        mnuRateLow[i] = Item(mnuLowRate, Indexed("mnuRateLow", i), lowCaptions[i]);
        mnuRateLow[i]->setCheckable(true);
    }
    mnuShowRate->addSeparator();
    // Item 0 stays for good. InitAdcUi deletes the other rate items and inserts new ones after it.
    mnuRate.push_back(Item(mnuShowRate, Indexed("mnuRate", 0), QStringLiteral("1 Hz")));
    mnuRate[0]->setCheckable(true);
    // AddRateItem finds this separator by its name and inserts each new rate item before it. That
    // keeps the rate items above Max and Custom, so the name must not change.
    QAction* rateEnd = mnuShowRate->addSeparator();
    rateEnd->setObjectName(QStringLiteral("mnuRateEnd"));
    mnuRateMax = Item(mnuShowRate, QStringLiteral("mnuRateMax"), QStringLiteral("Max"));
    mnuRateMax->setCheckable(true);
    mnuRateCustom = Item(mnuShowRate, QStringLiteral("mnuRateCustom"), QStringLiteral("Custom..."));
    mnuRateCustom->setCheckable(true);
    mnuSetup->addSeparator();
    mnuTrigger = Item(mnuSetup, QStringLiteral("mnuTrigger"), QStringLiteral("&Trigger..."));
    mnuSetup->addSeparator();
    mnuADCSetup = Item(mnuSetup, QStringLiteral("mnuADCSetup"), QStringLiteral("ADC Setup..."));
    mnuADCSel = Item(mnuSetup, QStringLiteral("mnuADCSel"), QStringLiteral("Select ADC..."));

    mnuGraph = TopMenu(bar, QStringLiteral("mnuGraph"), QStringLiteral("&Graph"));
    mnuShowADC = SubMenu(mnuGraph, QStringLiteral("mnuShowADC"), QStringLiteral("&Channel"));
    // "Turn Off" takes index 0 so that mnuCh[i] is channel i. Channels 1 to 16 come from
    // BuildWindow.
    mnuCh[0] = Item(mnuShowADC, Indexed("mnuCh", 0), QStringLiteral("Turn Off"));
    mnuIAmp = Item(mnuGraph, QStringLiteral("mnuIAmp"), QStringLiteral("Input Amplifier..."));
    mnuGraph->addSeparator();
    mnuGProc = SubMenu(mnuGraph, QStringLiteral("mnuGProc"), QStringLiteral("&Data"));
    // F4, F2 and F5 act on one graph. The Shift forms on the All Graphs submenu act on all graphs.
    mnuChCalc = Item(mnuGProc, QStringLiteral("mnuChCalc"), QStringLiteral("Calculation..."), QKeySequence(Qt::Key_F4));
    mnuChSave = Item(mnuGProc, QStringLiteral("mnuChSave"), QStringLiteral("Save"), QKeySequence(Qt::Key_F2));
    mnuChReload = Item(mnuGProc, QStringLiteral("mnuChReload"), QStringLiteral("Reload"), QKeySequence(Qt::Key_F5));
    mnuGraph->addSeparator();
    mnuScale = SubMenu(mnuGraph, QStringLiteral("mnuScale"), QStringLiteral("&Scale"));
    mnuDiv[0] = Item(mnuScale, Indexed("mnuDiv", 0), QStringLiteral("1 V"));
    mnuZoom[0] = Item(mnuGraph, Indexed("mnuZoom", 0), QStringLiteral("Zoom In"));
    mnuZoom[1] = Item(mnuGraph, Indexed("mnuZoom", 1), QStringLiteral("Zoom Out"));
    mnuGraph->addSeparator();
    mnuFindZero = Item(mnuGraph, QStringLiteral("mnuFindZero"), QStringLiteral("&Find Baseline"),
                       QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuSetZero = Item(mnuGraph, QStringLiteral("mnuSetZero"), QStringLiteral("Set &Baseline"),
                      QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuGraph->addSeparator();
    mnuChProp = Item(mnuGraph, QStringLiteral("mnuChProp"), QStringLiteral("Properties..."));

    mnuBlock = TopMenu(bar, QStringLiteral("mnuBlock"), QStringLiteral("&Block"));
    mnuBExport[0] = Item(mnuBlock, Indexed("mnuBExport", 0), QStringLiteral("&Copy Block Data..."));
    mnuBExport[1] = Item(mnuBlock, Indexed("mnuBExport", 1), QStringLiteral("&Save Block Data..."));
    mnuBlock->addSeparator();
    mnuBFind = Item(mnuBlock, QStringLiteral("mnuBFind"), QStringLiteral("&Find Block"),
                    QKeySequence(Qt::SHIFT | Qt::Key_F7));
    mnuShowMove = SubMenu(mnuBlock, QStringLiteral("mnuShowMove"), QStringLiteral("&Move"));
    mnuBMove[0] = Item(mnuShowMove, Indexed("mnuBMove", 0), QStringLiteral("&Forward"));
    mnuBMove[1] = Item(mnuShowMove, Indexed("mnuBMove", 1), QStringLiteral("&Back"));
    mnuBlock->addSeparator();
    mnuAdjustRate = Item(mnuBlock, QStringLiteral("mnuAdjustRate"), QStringLiteral("&Adjust Sampling Rate..."));
    mnuBlock->addSeparator();
    mnuBDup = Item(mnuBlock, QStringLiteral("mnuBDup"), QStringLiteral("D&uplicate Block"),
                   QKeySequence(Qt::CTRL | Qt::Key_D));
    mnuBDelete = Item(mnuBlock, QStringLiteral("mnuBDelete"), QStringLiteral("&Delete Block"),
                      QKeySequence(Qt::SHIFT | Qt::Key_Delete));

    mnuWindow = TopMenu(bar, QStringLiteral("mnuWindow"), QStringLiteral("&Window"));
    mnuNotes = Item(mnuWindow, QStringLiteral("mnuNotes"), QStringLiteral("&Notes..."));
    mnuWindow->addSeparator();
    const QString analyzeCaptions[6] = {QStringLiteral("Load Analyze"),   QStringLiteral("&Zoom Window..."),
                                        QStringLiteral("&Data Pad..."),   QStringLiteral("X-Y Window..."),
                                        QStringLiteral("S&pectrum..."),   QStringLiteral("&Histogram...")};
    for (int i = 0; i < 6; ++i) mnuAnalyze[i] = Item(mnuWindow, Indexed("mnuAnalyze", i), analyzeCaptions[i]);
    // The first analysis item is hidden and disabled. UpdateDataCommands still enables it with the
    // others, but it stays invisible.
    mnuAnalyze[0]->setVisible(false);
    mnuAnalyze[0]->setEnabled(false);

    mnuShowHelp = TopMenu(bar, QStringLiteral("mnuShowHelp"), QStringLiteral("&Help"));
    mnuHelp = Item(mnuShowHelp, QStringLiteral("mnuHelp"), QStringLiteral("&Contents..."));
    // The help contents start disabled.
    mnuHelp->setEnabled(false);
    mnuShowHelp->addSeparator();
    mnuShowWeb = SubMenu(mnuShowHelp, QStringLiteral("mnuShowWeb"), QStringLiteral("Quillmeter on the &Web"));
    const QString webCaptions[3] = {QStringLiteral("«Quillmeter» Home Page..."), QStringLiteral("Technical Support..."),
                                    QStringLiteral("«Norvik»...")};
    for (int i = 0; i < 3; ++i) mnuWeb[i] = Item(mnuShowWeb, Indexed("mnuWeb", i), webCaptions[i]);
    mnuShowHelp->addSeparator();
    mnuConfig = Item(mnuShowHelp, QStringLiteral("mnuConfig"), QStringLiteral("Con&figuration..."));
    mnuAbout = Item(mnuShowHelp, QStringLiteral("mnuAbout"), QStringLiteral("&About..."));
    mnuAbout->setVisible(false);

    mnuDebug = TopMenu(bar, QStringLiteral("mnuDebug"), QStringLiteral("&Debug"));
    // Hiding the menu's entry in the bar hides the whole Debug menu. Its items are still created.
    mnuDebug->menuAction()->setVisible(false);
    mnuDebugTestOpen = Item(mnuDebug, QStringLiteral("mnuDebugTestOpen"), QStringLiteral("Test Open"));
    mnuTBar = Item(mnuDebug, QStringLiteral("mnuTBar"), QStringLiteral("ToolBar Restore"));
}

// Builds three toolbars. Each button's object name is the key that ToolButton and other lookups
// use, as ShowAdcState does with "ADCSetup".
void Record::BuildToolbars() {
    struct Button {
        const char* key;  // nullptr: a separator
        const char* tip;
    };
    auto fill = [](QToolBar* bar, std::initializer_list<Button> buttons, const QList<QIcon>& images) {
        // The image counter advances only for buttons, not separators, so each toolbar's image
        // list holds one icon per button in order. On tbMain, "SelCopy" is the fourth button and
        // takes image 3.
        int image = 0;
        for (const Button& b : buttons) {
            if (!b.key) {
                bar->addSeparator();
                continue;
            }
            // value returns an empty icon past the list's end. The button has no text, so its
            // tooltip is the only label it shows.
            QAction* action = bar->addAction(images.value(image++), QString());
            action->setObjectName(QString::fromUtf8(b.key));
            action->setToolTip(QString::fromUtf8(b.tip));
        }
    };

    tbMain = new QToolBar(Client);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    fill(tbMain,
         {{"New", "File New"},
          {"Open", "Open"},
          {"Save", "Save"},
          {nullptr, nullptr},
          {"SelCopy", "Selection Copy"},
          {"SelSave", "Selection Save"},
          {nullptr, nullptr},
          {"BCopy", "Block Copy"},
          {"BSave", "Block Save"},
          {nullptr, nullptr},
          {"ADCSelect", "Select ADC..."},
          {"ADCSetup", "ADC Setup..."},
          {nullptr, nullptr},
          {"IAmp", "Input Amplifier"},
          {"ChProp", "Channel Properties"},
          {"Calc", "Channel Calculation"},
          {nullptr, nullptr},
          {"Notes", "Notes..."},
          {nullptr, nullptr},
          {"ZoomView", "Zoom Window"},
          {"DataPad", "Data Pad"},
          {"XY", "X-Y Window"},
          {"Spectrum", "Spectrum"},
          {"Histogram", "Histogram"}},
         ToolImages::MainImages());

    tbScale = new QToolBar(Client);
    tbScale->setObjectName(QStringLiteral("tbScale"));
    fill(tbScale,
         {{"GCenter", "Set Baseline (Ctrl^Z)"},
          {"GZoom+", "Zoom In (Ctrl^+)"},
          {"GZoom-", "Zoom Out (Ctrl^-)"},
          {nullptr, nullptr},
          {"GAlign0", "Align Verital Spacing"},
          {"GAlign1", "Align Baselnes"},
          {"GAlign2", "Align to Grid"},
          {nullptr, nullptr},
          {"GoTo0", "Go to Start of File"},
          {"GoTo1", "Go to Previous Block"},
          {"GoTo2", "Go to Next Block"},
          {"GoTo3", "Go to End of File"},
          {nullptr, nullptr},
          {"SelAdd", "Selection to Block"},
          {"SelDel", "Delete Selection"},
          {nullptr, nullptr},
          {"BDup", "Duplicate Block"},
          {"BDel", "Delete Block"},
          {nullptr, nullptr},
          {"BMove0", "Move Block Forward"},
          {"BMove1", "Move Block Back"}},
         ToolImages::ScaleImages());
    // These two buttons stay checkable, like the menu items mnuGAlign[1] and [2].
    ToolButton(QStringLiteral("GAlign1"))->setCheckable(true);
    ToolButton(QStringLiteral("GAlign2"))->setCheckable(true);

    // Buttons by position: 1 Fixed Chart (two-state), 2 separator, 3 finer, 4 coarser.
    tbTime = new QToolBar(Client);
    tbTime->setObjectName(QStringLiteral("tbTime"));
    const QList<QIcon> timeImages = ToolImages::TimeImages();
    QAction* fixed = tbTime->addAction(timeImages.value(0), QString());
    fixed->setObjectName(QStringLiteral("tbTime(1)"));
    fixed->setToolTip(QStringLiteral("Fixed Chart"));
    fixed->setCheckable(true);
    tbTime->addSeparator()->setObjectName(QStringLiteral("tbTime(2)"));
    // Images are taken at the button's position minus one, so image 1, the separator's slot, goes
    // unused.
    tbTime->addAction(timeImages.value(2), QString())->setObjectName(QStringLiteral("tbTime(3)"));
    tbTime->addAction(timeImages.value(3), QString())->setObjectName(QStringLiteral("tbTime(4)"));

    for (QToolBar* bar : {tbMain, tbScale, tbTime}) {
        // All three bars get 16-pixel icons and stay fixed in place.
        bar->setIconSize(QSize(16, 16));
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->adjustSize();
    }
}

// Creates the window's widgets, unplaced, on Client or inside pbRight. BuildWindow later gives
// them pictures, palettes and the extra graph labels, so it must run after this method.
void Record::BuildControls() {
    cmdStart = new QPushButton(QStringLiteral("S&tart"), Client);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));

    pbMessage = new QWidget(Client);
    pbMessage->setObjectName(QStringLiteral("pbMessage"));
    // pbMessage starts hidden. BuildWindow also moves it off-screen.
    pbMessage->hide();

    pbRight = new QWidget(Client);
    pbRight->setObjectName(QStringLiteral("pbRight"));
    pbValues = new ValuesPanel(pbRight);
    pbValues->setObjectName(QStringLiteral("pbValues"));
    // Plain text makes the label show ShowValues' text as it is, with no rich-text interpretation.
    pbValues->setTextFormat(Qt::PlainText);
    pbValues->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pbValues->setAutoFillBackground(true);
    lblRecord = new QLabel(pbRight);
    lblRecord->setObjectName(QStringLiteral("lblRecord"));
    lblRecord->setCursor(Qt::SizeVerCursor);
    imgBlocks = new QLabel(pbRight);
    imgBlocks->setObjectName(QStringLiteral("imgBlocks"));
    lblBlocks = new QLabel(QStringLiteral("Blocks: 0"), pbRight);
    lblBlocks->setObjectName(QStringLiteral("lblBlocks"));
    lstBlocks = new QListWidget(pbRight);
    lstBlocks->setObjectName(QStringLiteral("lstBlocks"));

    scTime = new QScrollBar(Qt::Horizontal, Client);
    scTime->setObjectName(QStringLiteral("scTime"));
    scTime->setEnabled(false);
    // Tab and a click give it the keyboard, where the arrows scroll time.
    scTime->setFocusPolicy(Qt::StrongFocus);
    pbTime = new PictureBox(Client);
    pbTime->setObjectName(QStringLiteral("pbTime"));
    // The timer belongs to the window itself, not to Client.
    tmrGet = new QTimer(this);
    tmrGet->setObjectName(QStringLiteral("tmrGet"));
    pbGraph = new PictureBox(Client);
    pbGraph->setObjectName(QStringLiteral("pbGraph"));
    // The graph and the time axis share a white background. The scale panel takes the button face
    // color.
    QPalette white = pbGraph->palette();
    white.setColor(QPalette::Window, Qt::white);
    pbGraph->setPalette(white);
    pbTime->setPalette(white);
    pbScale = new PictureBox(Client);
    pbScale->setObjectName(QStringLiteral("pbScale"));
    QPalette face = pbScale->palette();
    face.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    pbScale->setPalette(face);
    // As designed: 0..30000, the middle for a graph box without offset.
    scScale = new QScrollBar(Qt::Vertical, Client);
    scScale->setObjectName(QStringLiteral("scScale"));
    scScale->setRange(0, GraphPanel::ScaleMax);
    scScale->setValue(GraphPanel::ScaleMax / 2);

    btnTZoom = new MenuButton(Client);
    btnTZoom->setObjectName(QStringLiteral("btnTZoom"));
    // Starts at "1:1", the caption of mnuTScale[0].
    btnTZoom->SetCaption(QStringLiteral("1:1"));
    imgGrip = new QSizeGrip(Client);
    imgGrip->setObjectName(QStringLiteral("imgGrip"));
    // Two sunken status panels are created hidden.
    for (int i = 0; i < 2; ++i) {
        auto* box = new QFrame(Client);
        box->setObjectName(Indexed("StatusBox", i));
        box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        box->hide();
        StatusBoxes[i] = box;
    }
    lblTime = new QLabel(QStringLiteral("Time"), Client);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblRate = new QLabel(Client);
    lblRate->setObjectName(QStringLiteral("lblRate"));
    imgRate = new QLabel(Client);
    imgRate->setObjectName(QStringLiteral("imgRate"));
    imgAllGraph = new QLabel(Client);
    imgAllGraph->setObjectName(QStringLiteral("imgAllGraph"));
    lblGAll = new QLabel(QStringLiteral("Ch"), Client);
    lblGAll->setObjectName(QStringLiteral("lblGAll"));
    lblGAll->adjustSize();
    // Only graph 0's label and marker are made here. BuildWindow adds graphs 1 to 15.
    lblGraph[0] = new QLabel(Client);
    lblGraph[0]->setObjectName(Indexed("lblGraph", 0));
    lblGraph[0]->setAutoFillBackground(true);
    imgGraph[0] = new QLabel(Client);
    imgGraph[0]->setObjectName(Indexed("imgGraph", 0));
}

// Must run after BuildMenus, BuildToolbars and BuildControls, because it reads their items. It
// tags captions, adds the cloned menu items and graph labels, and sets pictures and palettes.
void Record::BuildWindow() {
    // Every menu item keeps its designer caption in its Tag.
    const QList<QAction*> items = findChildren<QAction*>();
    // Toolbar buttons and submenu entries are QActions too, so they also get a Tag. Items created
    // later in this method are missed by this pass, which is why the cloned items copy their Tag
    // explicitly.
    for (QAction* action : items) {
        if (!action->isSeparator()) action->setProperty("Tag", action->text());
    }

    // Keys handled by the window's key handler, shown after a tab.
    auto extend = [](QAction* action, const char* keyText) {
        // The text is rebuilt from the Tag, so calling this again does not add a second key text.
        // QMenu shows the part after the tab in its shortcut column, even though no shortcut is
        // set.
        action->setText(action->property("Tag").toString() + QLatin1Char('\t') + QLatin1String(keyText));
    };
    extend(mnuZoom[0], "Ctrl+[+]");
    extend(mnuZoom[1], "Ctrl+[-]");
    extend(mnuZoomAll[0], "Shift+Ctrl+[+]");
    extend(mnuZoomAll[1], "Shift+Ctrl+[-]");
    extend(mnuGraphSel[0], "Shift+Up");
    extend(mnuGraphSel[1], "Shift+Down");

    // The toolbar's customize list names each button.
    for (QAction* action : tbMain->actions()) {
        // A separator's description is "Separator". Every other entry uses its tooltip.
        action->setProperty("Description", action->isSeparator() ? QStringLiteral("Separator") : action->toolTip());
    }

    // Information panel and scale panel.
    QPalette face = pbValues->palette();
    face.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    pbValues->setPalette(face);
    pbScale->setCursor(HandCursor);

    // The posted-command target stays out of sight.
    pbMessage->setGeometry(-10, -10, 1, 1);

    // Without a converter manager there is nothing to select.
    if (!Selector) {
        // With no selector, the Select ADC item is disabled.
        mnuADCSel->setEnabled(false);
    }

    // Pictures.
    imgRate->setPixmap(ArrowPictures[ArrowDown]);
    imgAllGraph->setPixmap(ArrowPictures[ArrowDown]);
    imgGraph[0]->setPixmap(ArrowPictures[ArrowDown]);
    imgBlocks->setPixmap(ArrowPictures[ArrowDownInactive]);
    for (QLabel* image : {imgRate, imgAllGraph, imgBlocks}) image->adjustSize();
    imgAllGraph->setToolTip(QStringLiteral("All Graphs"));

    // Graph counts 2..16, with a marker and a label per graph.
    for (int i = 1; i <= 15; ++i) {
        mnuGraphCount[i] = Item(mnuShowGraphCount, Indexed("mnuGraphCount", i), QString::number(i + 1));
        // Each added count takes item 0's Tag, "1", rather than its own caption.
        mnuGraphCount[i]->setProperty("Tag", mnuGraphCount[0]->property("Tag"));
        imgGraph[i] = new QLabel(Client);
        imgGraph[i]->setObjectName(Indexed("imgGraph", i));
        // Copies the pixmap that imgGraph[0] got above, so that line must come first.
        imgGraph[i]->setPixmap(imgGraph[0]->pixmap(Qt::ReturnByValue));
        imgGraph[i]->hide();
        lblGraph[i] = new QLabel(Client);
        lblGraph[i]->setObjectName(Indexed("lblGraph", i));
        lblGraph[i]->setAutoFillBackground(true);
        // Extra graph labels and markers start hidden.
        lblGraph[i]->hide();
    }
    imgGraph[0]->adjustSize();
    for (QAction* count : mnuGraphCount) count->setCheckable(true);

    // Channel items and graph labels.
    for (int i = 0; i <= 15; ++i) {
        // Channel items copy item 0's Tag, "Turn Off", not their own caption.
        mnuCh[i + 1] = Item(mnuShowADC, Indexed("mnuCh", i + 1), QStringLiteral("Ch%1").arg(i + 1));
        mnuCh[i + 1]->setProperty("Tag", mnuCh[0]->property("Tag"));
        // Graph labels 0 to 15 read "1" to "16". This needs lblGraph[1..15] from the previous
        // loop.
        lblGraph[i]->setText(QString::number(i + 1));
    }
    for (QAction* channel : mnuCh) channel->setCheckable(true);

    // Volts per division, 1 kV down to 1 mV.
    for (int i = 1; i <= 18; ++i) {
        // Items 1 to 18 are created without text and get their captions in the next loop. Their
        // Tag is item 0's "1 V".
        mnuDiv[i] = Item(mnuScale, Indexed("mnuDiv", i), QString());
        mnuDivAll[i] = Item(mnuScaleAll, Indexed("mnuDivAll", i), QString());
        mnuDiv[i]->setProperty("Tag", mnuDiv[0]->property("Tag"));
        mnuDivAll[i]->setProperty("Tag", mnuDivAll[0]->property("Tag"));
    }
    for (int i = 0; i <= 18; ++i) {
        const std::int32_t s = ScaleSteps[i];
        QString caption;
        // Steps are read as millivolts. Below 100 they show as mV, below 100000 as V, and
        // otherwise as kV: 50 gives "50 mV", 500 gives "0.5 V" and 100000 gives "0.1 kV". Item 0
        // is recaptioned too.
        if (s < 100)
            caption = PlainNumber(s) + QStringLiteral(" mV");
        else if (s < 100000)
            caption = PlainNumber(s / 1000.0) + QStringLiteral(" V");
        else
            caption = PlainNumber(s / 1000000.0) + QStringLiteral(" kV");
        mnuDiv[i]->setText(caption);
        mnuDivAll[i]->setText(caption);
        mnuDiv[i]->setCheckable(true);
        mnuDivAll[i]->setCheckable(true);
    }

    // Time scales 2:1 .. 2k:1 (samples per pixel).
    for (int i = 1; i <= 10; ++i) {
        // Scale i uses ScaleSteps[18 - i], the same pairing as the rate items. Steps of 1000 or
        // more show whole thousands: 2000 gives "2k:1" and 500 gives "500:1". mnuTScale[0] keeps
        // "1:1".
        const std::int32_t s = ScaleSteps[18 - i];
        const QString caption = s >= 1000 ? QStringLiteral("%1k:1").arg(s / 1000) : QStringLiteral("%1:1").arg(s);
        mnuTScale[i] = Item(mnuTime, Indexed("mnuTScale", i), caption);
        mnuTScale[i]->setProperty("Tag", mnuTScale[0]->property("Tag"));
    }
    for (QAction* scale : mnuTScale) scale->setCheckable(true);
    // These two align items become checkable to match the GAlign1 and GAlign2 toolbar buttons.
    for (QAction* align : {mnuGAlign[1], mnuGAlign[2]}) align->setCheckable(true);

    // Entries are "n." + tab + caption; the tab stops at 20 dialog units.
    lstBlocks->setItemDelegate(new BlockListDelegate(lstBlocks));
}
