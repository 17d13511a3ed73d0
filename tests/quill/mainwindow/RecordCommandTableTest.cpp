// Every menu item and toolbar button of the main window, walked as a user
// would click them on a document with blocks and a selection: each enabled
// one must have its own effect (the document, the view, a tick, a dialog, the
// clipboard, a web page), checked against the state before it, and the only
// disabled ones are those whose window is not built yet or whose state rules
// them out.
#include "DocumentWindow.h"

#include "BlockStore.h"
#include "ChartView.h"
#include "ShellOpen.h"
#include "dlgExport.h"
#include "dlgNotePad.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <tuple>

namespace {

class RecordCommandTableTest : public DocumentWindow {
protected:
    void SetUp() override {
        DocumentWindow::SetUp();
        // The handler records each address instead of passing it on, so a web-page command is
        // checked by the one new entry at the end of opened; the handler it replaces is kept for
        // TearDown.
        previousShell = SetShellOpenHandler([this](const QString& address) { opened << address; });
        // Each export dialog is recorded as its object name with ":export" appended and then
        // cancelled. This recorded form is what the windows table compares against for the export
        // commands.
        dlgExport::SetAnswer([this](dlgExport& dialog) {
            shown << dialog.objectName() + QStringLiteral(":export");
            dialog.cmdCancel->click();
        });
        // Any modal dialog of the window is noted and closed.
        closer = new QTimer;
        // Every 2 ms the timer looks for an active modal dialog, records its class name and
        // rejects it. Commands that open one therefore return to the test instead of waiting for
        // input.
        closer->setInterval(2);
        QObject::connect(closer, &QTimer::timeout, [this] {
            // qobject_cast gives null for a modal widget that is not a QDialog, and a hidden
            // dialog is skipped, so only dialogs on screen are recorded and rejected.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
                // The class name is recorded here, not the object name, so the windows table lists
                // class names such as dlgPrint for these dialogs.
                shown << dialog->metaObject()->className();
                dialog->reject();
            }
        });
        closer->start();
    }
    void TearDown() override {
        // The timer is deleted first, which stops it, so it cannot reject anything while the
        // handlers are restored and the base fixture tears the window down.
        delete closer;
        SetShellOpenHandler(previousShell);
        dlgExport::SetAnswer({});
        DocumentWindow::TearDown();
    }

    // Owned by the fixture and created in SetUp. Its timeout lambda captures this, so it must not
    // outlive the fixture.
    QTimer* closer = nullptr;
    // The shell handler in place before SetUp, put back in TearDown.
    ShellOpenHandler previousShell;
    // One entry per dialog seen: the export answer's name with ":export", or a modal dialog's
    // class name. Effects compare its size and last entry with the snapshot.
    QStringList shown;
    // Addresses handed to the shell-open handler, in order.
    QStringList opened;
};

// Every command action of the menus and toolbars, by name.
std::vector<QAction*> Commands(Record& window) {
    // Menu items come first, in menu order with submenus walked depth first, then the buttons of
    // the three toolbars.
    std::vector<QAction*> all;
    // A std::function is needed because the lambda calls itself for submenus, and a lambda cannot
    // name itself.
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            // Separators and hidden items are skipped. An item with a submenu is walked rather
            // than collected, so only leaf commands are returned.
            if (action->isSeparator() || !action->isVisible()) continue;
            if (action->menu())
                walk(action->menu());
            else
                all.push_back(action);
        }
    };
    // Only visible top-level menus are walked.
    for (QAction* top : window.menuBar()->actions())
        if (top->isVisible() && top->menu()) walk(top->menu());
    // Toolbar buttons are taken even when hidden, unlike menu items. Their object names differ
    // from the menu items' names, and sameAs maps them back.
    for (QToolBar* bar : {window.tbMain, window.tbScale, window.tbTime})
        for (QAction* action : bar->actions())
            if (!action->isSeparator()) all.push_back(action);
    return all;
}

// What the commands' effects are read from, taken before each command.
struct Snapshot {
    // The whole header is copied, so effects can compare any field with its value before the
    // command.
    DocHeader Header;
    std::vector<GraphRec> Graphs;
    std::vector<ChannelRec> Channels;
    // Only these three fields are kept per block, enough for sameBlock to tell whether a block
    // moved, stayed or was replaced.
    std::vector<std::tuple<std::int32_t, QString, double>> Blocks;  // samples, title, start
    // The current row of the block list, used by the BDelete effect to know which block went.
    int Row = -1;
    bool Fixed = false, Toolbar = false, StatusBar = false;
    // Sizes of shown and opened at snapshot time; an effect expects exactly one new entry past
    // these.
    qsizetype Shown = 0, Opened = 0;
    // Count of dialogs raised through the fixture's dialog recorder so far. New dialogs start at
    // this index.
    std::size_t Dialogs = 0;
    // adc.SettingsShown at snapshot time; the ADC setup command must raise it by one.
    int Settings = 0;
};

using Effect = std::function<::testing::AssertionResult(const Snapshot&)>;

::testing::AssertionResult Holds(bool ok, const QString& what) {
    // Turns a condition into a gtest result that carries the message, so a failing effect says
    // what it found.
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what.toStdString();
}

// Index k of a command named prefix + "(k)", or -1.
int IndexOf(const QString& name, const QString& prefix) {
    // The prefix must be followed directly by "(", so "mnuRateLow(2)" does not match the prefix
    // "mnuRate" and "mnuChSave" does not match "mnuCh".
    if (!name.startsWith(prefix + QLatin1Char('(')) || !name.endsWith(QLatin1Char(')'))) return -1;
    bool ok = false;
    // For "mnuTScale(3)" and prefix "mnuTScale" (9 characters), mid(10, 12 - 9 - 2) gives "3", so
    // the result is 3. A non-numeric index makes toInt fail, and the result is -1.
    const int k = name.mid(prefix.size() + 1, name.size() - prefix.size() - 2).toInt(&ok);
    return ok ? k : -1;
}

}  // namespace

TEST_F(RecordCommandTableTest, EveryEnabledCommandHasItsOwnEffectAndTheRestWaitForTheirWindows) {
    // Three blocks of decreasing sample counts, so block 0 is the longest, and the selection set
    // in prepare lies in it.
    RecordBlock(3000, 1);
    RecordBlock(2000, 2);
    RecordBlock(1000, 3);

    // Disabled until the window they open exists, or by the state of this run.
    const std::set<QString> waiting = {};
    const std::set<QString> ruledOut = {
        QStringLiteral("mnuHelp"),    // no help file ships
        QStringLiteral("mnuADCSel"),  // no converter manager in this run
        QStringLiteral("ADCSelect")};

    // What puts a command where it has something to do.
    auto prepare = [this](const QString& name) {
        // Pending deferred deletions are delivered at once, so a closed notes window that is
        // deleted later does not carry over into the next command.
        if (dlgNotePad* notes = dlgNotePad::Instance()) {  // each notes command opens it anew
            notes->close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The document is marked changed before each command, so New, Open and Exit ask the save
        // question that their effect expects. The channel save and reload commands clear this
        // again below.
        Modified = true;
        // The range lies inside the longest block, so deleting it splits that block.
        const auto longest = static_cast<std::int16_t>(
            std::max_element(Document.Blocks.begin(), Document.Blocks.end(),
                             [](const BlockRec& a, const BlockRec& b) { return a.Samples < b.Samples; }) -
            Document.Blocks.begin());
        // The selection is rebuilt from 100 to 200 in the longest block before each command,
        // because earlier commands such as SelDelete or SelAdd clear or move it.
        // UpdateSelectionCommands lets the selection commands follow the new selection.
        window->View.ClearSelection();
        window->View.SetSelection(longest, 100, 200);
        window->UpdateSelectionCommands();
        window->View.ScrollTo(1234);
        // None of the listed rates is 0.3, so each fixed rate item has to change the rate for its
        // effect to pass.
        if (name.startsWith(QStringLiteral("mnuRate"))) Document.Header.Rate = 0.3f;
        // Another scale is chosen first (1 for item 0, 0 for the rest), so the item under test
        // must change both TimeScale and its tick.
        if (name.startsWith(QStringLiteral("mnuTScale(")))
            window->mnuTScale[name == QStringLiteral("mnuTScale(0)") ? 1 : 0]->trigger();
        // The step-down button starts from scale 5, leaving it room to go one lower.
        if (name == QStringLiteral("tbTime(3)")) window->mnuTScale[5]->trigger();
        // From 9, the zoom effect expects 10 on the channels concerned for zoom in and 8 for zoom
        // out.
        if (name.startsWith(QStringLiteral("mnuZoom")) || name.startsWith(QStringLiteral("GZoom")))
            for (ChannelRec& c : Document.Channels) c.DivIndex = 9;
        // Scale 5 is set first, or 6 for item (5) of either Div menu, so each item changes the
        // channel's scale.
        if (name.startsWith(QStringLiteral("mnuDiv")))
            for (ChannelRec& c : Document.Channels) c.DivIndex = name.endsWith(QStringLiteral("(5)")) ? 6 : 5;
        // A non-zero baseline of 7 on every graph gives the align and zero commands something to
        // change.
        if (name.startsWith(QStringLiteral("mnuGAlign")) || name.startsWith(QStringLiteral("GAlign")) ||
            name == QStringLiteral("GCenter") || name == QStringLiteral("mnuSetZero") ||
            name == QStringLiteral("mnuFindZero"))
            for (GraphRec& g : Document.Graphs) g.Zero = 7;
        // Item 1 (three graphs) starts from three... no: item 1 starts from index 2, three graphs,
        // and every other item starts from two graphs, so each item changes GraphCount to k + 1.
        if (name.startsWith(QStringLiteral("mnuGraphCount(")))
            window->mnuGraphCount[name == QStringLiteral("mnuGraphCount(1)") ? 2 : 1]->trigger();
        // Row 1 is the middle block, so moving it up swaps it with block 0 and moving it down
        // swaps it with block 2.
        if (name.startsWith(QStringLiteral("mnuBMove")) || name.startsWith(QStringLiteral("BMove")))
            window->lstBlocks->setCurrentRow(1);
        // Navigation from block 2's start, at one sample per pixel: every
        // command lands somewhere else.
        if (name.startsWith(QStringLiteral("mnuGoTo")) || name.startsWith(QStringLiteral("GoTo")) ||
            name == QStringLiteral("mnuBFind")) {
            // At scale 0, with row 2 selected, the block-find command places block 2, which is the
            // starting point each navigation effect expects.
            window->mnuTScale[0]->trigger();
            window->lstBlocks->setCurrentRow(2);
            window->mnuBFind->trigger();
            // For the find command itself, row 1 is selected and the view scrolled away, so the
            // command must bring block 1 into place.
            if (name == QStringLiteral("mnuBFind")) {
                window->lstBlocks->setCurrentRow(1);
                window->View.ScrollTo(1234);
            }
        }
        // Row 1 is deleted, and the confirmation is answered yes ahead of time so the deletion
        // goes through.
        if (name == QStringLiteral("mnuBDelete") || name == QStringLiteral("BDel")) {
            window->lstBlocks->setCurrentRow(1);
            dialogs.AnswerMsgBox(IDYES);
        }
        if (name == QStringLiteral("mnuSelDelete") || name == QStringLiteral("SelDel")) dialogs.AnswerMsgBox(IDYES);
        // Duplicating acts on row 1. The effect reads the current block from the header, which
        // assumes it follows the list row.
        if (name == QStringLiteral("mnuBDup") || name == QStringLiteral("BDup")) window->lstBlocks->setCurrentRow(1);
        if (name == QStringLiteral("mnuChSave") || name == QStringLiteral("mnuSaveAll") ||
            name == QStringLiteral("mnuChReload") || name == QStringLiteral("mnuReloadAll")) {
            // Channel 0, which the block holds, calculated; graph 0 shows it.
            Document.Graphs[0].Channel = 0;
            Document.Header.CurGraph = 0;
            // Marking channel 0 of block 0 as calculated gives both save and reload something to
            // act on. Modified is cleared so the effect can tell save (sets Modified) from reload
            // (leaves it clear).
            Document.Caches[0].Channels[0].Calculated = true;
            Modified = false;
        }
        if (name.startsWith(QStringLiteral("mnuCh("))) {
            // Two graphs show channels (so graph 0 may give its own up), and
            // graph 0 shows another channel than the item's; the Graph menu
            // then acts on graph 0 with the channels in use disabled.
            const bool first = name == QStringLiteral("mnuCh(1)");
            // Item k selects channel k - 1, so for mnuCh(1) graph 0 shows channel 2 and for every
            // other item channel 0. Graph 1 showing channel 1 means mnuCh(2) may be disabled as a
            // channel in use.
            Document.Graphs[0].Channel = first ? 2 : 0;
            Document.Graphs[1].Channel = 1;
            Document.Header.CurGraph = 1;
            // With graph 1 current, the graph-next command moves the current graph on.
            window->mnuGraphSel[1]->trigger();
            // Emitting aboutToShow lets the Graph menu refresh its items as if a user had opened
            // it, before their enabled state is read.
            emit window->mnuGraph->aboutToShow();
        }
    };

    auto snapshot = [this] {
        // Taken right before each trigger and after prepare, so effects compare against the
        // prepared state.
        Snapshot shot;
        shot.Header = Document.Header;
        shot.Graphs = Document.Graphs;
        shot.Channels = Document.Channels;
        for (const BlockRec& b : Document.Blocks) shot.Blocks.emplace_back(b.Samples, b.Title, b.Start);
        shot.Row = window->lstBlocks->currentRow();
        shot.Fixed = window->View.FixedChart;
        shot.Toolbar = window->tbMain->isVisible();
        shot.StatusBar = window->mnuStatusBar->isChecked();
        shot.Shown = shown.size();
        shot.Dialogs = dialogs.Dialogs().size();
        shot.Opened = opened.size();
        shot.Settings = adc.SettingsShown;
        return shot;
    };

    // Effects shared by several commands.
    auto opens = [this](const QString& dialog) -> Effect {
        // Exactly one new entry must appear, and it must equal the expected name.
        return [this, dialog](const Snapshot& b) {
            return Holds(shown.size() == b.Shown + 1 && shown.back() == dialog,
                         QStringLiteral("%1 not shown (%2)").arg(dialog, shown.join(u',')));
        };
    };
    auto asks = [this](const QString& text) -> Effect {
        // The first dialog raised since the snapshot is checked, not the last, so more dialogs
        // after the question do not fail it.
        return [this, text](const Snapshot& b) {
            return Holds(dialogs.Dialogs().size() > b.Dialogs && dialogs.Dialogs()[b.Dialogs].Text == text,
                         QStringLiteral("not asked: ") + text);
        };
    };
    auto fileDialog = [this](bool save) -> Effect {
        return [this, save](const Snapshot& b) {
            // Exactly one new dialog, a file dialog, whose Save flag tells a save dialog from an
            // open dialog.
            return Holds(dialogs.Dialogs().size() == b.Dialogs + 1 && dialogs.Dialogs().back().IsFileDialog &&
                             dialogs.Dialogs().back().File.Save == save,
                         save ? QStringLiteral("no save dialog") : QStringLiteral("no open dialog"));
        };
    };
    const QString saveQuestion = QStringLiteral("Save changes in \"Untitled\"?");
    // Indices of the first GraphCount graphs that show a channel, in ascending order, which the
    // graph-select effect searches with upper_bound and lower_bound.
    auto shownGraphs = [](const Snapshot& b) {
        std::vector<int> graphs;
        for (int g = 0; g < b.Header.GraphCount; ++g)
            if (b.Graphs[g].Channel >= 0) graphs.push_back(g);
        return graphs;
    };
    // The view right edge GoToBlock gives block k.
    auto placed = [this](int k) {
        // Sums the samples of the caches before k, adds the graph width minus ChartMargin at spp
        // samples each, clamps to TotalSamples and divides by spp. For example, 3000 samples
        // before k, a width of 500 past the margin and spp of 1 give 3500 unless there are fewer
        // samples in total.
        std::int64_t s = 0;
        for (int i = 0; i < k; ++i) s += Document.Caches[i].Samples;
        // SamplesPerPixel is kept at least 1 so the division below cannot be by zero.
        const std::int32_t spp = std::max(window->View.SamplesPerPixel, 1);
        s = std::min<std::int64_t>(s + std::int64_t(window->View.GraphWidth - ChartMargin) * spp,
                                   Document.Header.TotalSamples);
        return static_cast<std::int32_t>(s / spp);
    };
    auto viewAt = [this](std::int32_t right, int target) -> ::testing::AssertionResult {
        // A negative target skips the TargetBlock check; it is used when the view is expected at
        // the chart's end.
        return Holds(Document.Header.ViewRight == right && (target < 0 || window->TargetBlock == target),
                     QStringLiteral("view %1 target %2, expected %3 target %4")
                         .arg(Document.Header.ViewRight)
                         .arg(window->TargetBlock)
                         .arg(right)
                         .arg(target));
    };
    auto sameBlock = [](const std::tuple<std::int32_t, QString, double>& a, const BlockRec& b) {
        // Exact comparison, including the double start, since a moved block keeps its values
        // unchanged.
        return std::get<0>(a) == b.Samples && std::get<1>(a) == b.Title && std::get<2>(a) == b.Start;
    };
    auto zoomed = [](int step, bool all) -> Effect {
        return [step, all](const Snapshot& b) {
            // The channel the current graph showed before the command, which single-graph zooming
            // must change.
            const std::int16_t current = b.Graphs[b.Header.CurGraph].Channel;
            for (int g = 0; g < b.Header.GraphCount; ++g) {
                const std::int16_t c = b.Graphs[g].Channel;
                if (c < 0) continue;
                // Every shown channel moves by step when all is set, otherwise only the current
                // graph's channel. Starting from 9, zoom in on the current channel expects 10
                // there and 9 on the rest.
                const int want = (all || c == current) ? b.Channels[c].DivIndex + step : b.Channels[c].DivIndex;
                if (Document.Channels[c].DivIndex != want)
                    return Holds(false, QStringLiteral("channel %1 scale %2").arg(c).arg(Document.Channels[c].DivIndex));
            }
            return ::testing::AssertionSuccess();
        };
    };
    // Vertical spacing clears the baselines, Baselines puts them on one line,
    // to Grid on the 40-pixel grid (before the scale bar moves every baseline
    // and the scroll offset by one amount).
    auto aligned = [this](int mode) -> Effect {
        return [this, mode](const Snapshot& b) {
            if (window->Panel.GraphAlign != mode) return Holds(false, QStringLiteral("align mode"));
            // How far the scroll offset moved, added back so the grid check uses baselines as they
            // stood before the offset change.
            const std::int32_t shift = b.Header.ViewOffset - Document.Header.ViewOffset;
            const GraphRec& top = Document.Graphs[0];
            for (int g = 0; g < Document.Header.GraphCount; ++g) {
                const GraphRec& graph = Document.Graphs[g];
                const bool ok = mode == 0   ? graph.Zero == 0
                                : mode == 1 ? graph.Position + graph.Zero == top.Position + top.Zero
                                            : (graph.Position + graph.Zero + shift) % 40 == 0;
                if (!ok) return Holds(false, QStringLiteral("graph %1 baseline %2 + %3").arg(g).arg(graph.Position).arg(graph.Zero));
            }
            return ::testing::AssertionSuccess();
        };
    };
    auto zeroed = [](bool offset) -> Effect {
        return [offset](const Snapshot& b) {
            // Only the current graph's baseline is checked. The find variant also needs the scroll
            // offset back at 0.
            return Holds(Document.Graphs[b.Header.CurGraph].Zero == 0 && (!offset || Document.Header.ViewOffset == 0),
                         QStringLiteral("baseline not reset"));
        };
    };
    auto rate = [](double hz) -> Effect {
        return [hz](const Snapshot&) {
            // The tolerance is relative to the wanted rate, so the small low rates such as 1/60
            // are checked as finely as the large ones.
            return Holds(std::abs(Document.Header.Rate - hz) <= hz * 1e-5,
                         QStringLiteral("rate %1, expected %2").arg(Document.Header.Rate).arg(hz));
        };
    };
    auto calculated = [](bool modified) -> Effect {
        return [modified](const Snapshot&) {
            // All calculated data must be gone; save must leave the document modified and reload
            // must leave it unmodified.
            return Holds(!HasCalculatedData() && bool(Modified) == modified,
                         QStringLiteral("calculated %1 modified %2").arg(HasCalculatedData()).arg(bool(Modified)));
        };
    };
    // The toolbar buttons run the menu commands.
    const std::map<QString, QString> sameAs = {
        {QStringLiteral("New"), QStringLiteral("mnuNew")},
        {QStringLiteral("Open"), QStringLiteral("mnuOpen")},
        {QStringLiteral("Save"), QStringLiteral("mnuSave")},
        {QStringLiteral("SelCopy"), QStringLiteral("mnuSelExport(0)")},
        {QStringLiteral("SelSave"), QStringLiteral("mnuSelExport(1)")},
        {QStringLiteral("BCopy"), QStringLiteral("mnuBExport(0)")},
        {QStringLiteral("BSave"), QStringLiteral("mnuBExport(1)")},
        {QStringLiteral("ADCSelect"), QStringLiteral("mnuADCSel")},
        {QStringLiteral("ADCSetup"), QStringLiteral("mnuADCSetup")},
        {QStringLiteral("IAmp"), QStringLiteral("mnuIAmp")},
        {QStringLiteral("ChProp"), QStringLiteral("mnuChProp")},
        {QStringLiteral("Calc"), QStringLiteral("mnuChCalc")},
        {QStringLiteral("Notes"), QStringLiteral("mnuNotes")},
        {QStringLiteral("ZoomView"), QStringLiteral("mnuAnalyze(1)")},
        {QStringLiteral("DataPad"), QStringLiteral("mnuAnalyze(2)")},
        {QStringLiteral("XY"), QStringLiteral("mnuAnalyze(3)")},
        {QStringLiteral("Spectrum"), QStringLiteral("mnuAnalyze(4)")},
        {QStringLiteral("Histogram"), QStringLiteral("mnuAnalyze(5)")},
        {QStringLiteral("GCenter"), QStringLiteral("mnuSetZero")},
        {QStringLiteral("GZoom+"), QStringLiteral("mnuZoom(0)")},
        {QStringLiteral("GZoom-"), QStringLiteral("mnuZoom(1)")},
        {QStringLiteral("GAlign0"), QStringLiteral("mnuGAlign(0)")},
        {QStringLiteral("GAlign1"), QStringLiteral("mnuGAlign(1)")},
        {QStringLiteral("GAlign2"), QStringLiteral("mnuGAlign(2)")},
        {QStringLiteral("GoTo0"), QStringLiteral("mnuGoTo(0)")},
        {QStringLiteral("GoTo1"), QStringLiteral("mnuGoTo(1)")},
        {QStringLiteral("GoTo2"), QStringLiteral("mnuGoTo(2)")},
        {QStringLiteral("GoTo3"), QStringLiteral("mnuGoTo(3)")},
        {QStringLiteral("SelAdd"), QStringLiteral("mnuSelAdd")},
        {QStringLiteral("SelDel"), QStringLiteral("mnuSelDelete")},
        {QStringLiteral("BDup"), QStringLiteral("mnuBDup")},
        {QStringLiteral("BDel"), QStringLiteral("mnuBDelete")},
        {QStringLiteral("BMove0"), QStringLiteral("mnuBMove(0)")},
        {QStringLiteral("BMove1"), QStringLiteral("mnuBMove(1)")},
        {QStringLiteral("tbTime(1)"), QStringLiteral("mnuFixed")},
    };
    // Values are compared exactly with the last entry in shown: class names of rejected modal
    // dialogs, or the name recorded by the export answer.
    const std::map<QString, QString> windows = {
        {QStringLiteral("mnuPrint"), QStringLiteral("dlgPrint")},
        {QStringLiteral("mnuSelExport(0)"), QStringLiteral(":export")},
        {QStringLiteral("mnuBExport(0)"), QStringLiteral(":export")},
        {QStringLiteral("mnuPrefToolbar"), QStringLiteral("dlgToolbarCustomize")},
        {QStringLiteral("mnuPrefCursor"), QStringLiteral("dlgCursor")},
        {QStringLiteral("mnuRateCustom"), QStringLiteral("dlgRate")},
        {QStringLiteral("mnuAdjustRate"), QStringLiteral("dlgRate")},
        {QStringLiteral("mnuTrigger"), QStringLiteral("dlgTrigger")},
        {QStringLiteral("mnuADCSel"), QStringLiteral("dlgADC")},
        {QStringLiteral("mnuIAmp"), QStringLiteral("Amplifier")},
        {QStringLiteral("mnuChCalc"), QStringLiteral("dlgCalc")},
        {QStringLiteral("mnuChProp"), QStringLiteral("dlgChProp")},
        {QStringLiteral("mnuAnalyze(1)"), QStringLiteral("anlZoom")},
        {QStringLiteral("mnuAnalyze(2)"), QStringLiteral("anlDataPad")},
        {QStringLiteral("mnuAnalyze(3)"), QStringLiteral("anlXY")},
        {QStringLiteral("mnuAnalyze(4)"), QStringLiteral("anlSpectrum")},
        {QStringLiteral("mnuAnalyze(5)"), QStringLiteral("anlHistogram")},
        {QStringLiteral("mnuConfig"), QStringLiteral("frmConfig")},
    };
    // Each item must hand exactly this address to the shell-open handler.
    const std::map<QString, QString> webPages = {
        {QStringLiteral("mnuWeb(0)"), QStringLiteral("https://www.quillmeter.example.org/")},
        {QStringLiteral("mnuWeb(1)"), QStringLiteral("https://www.quillmeter.example.org/support/")},
        {QStringLiteral("mnuWeb(2)"), QStringLiteral("https://www.norvik.example.org/")},
    };
    // Indexed by k of mnuRateLow(k) and mnuRate(k) respectively.
    const double lowRates[] = {1.0 / 60, 1.0 / 30, 1.0 / 12, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2};
    const double rates[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000};

    // Command -> what it must change.
    std::function<Effect(const QString&)> expected = [&](const QString& command) -> Effect {
        // Toolbar names resolve to the menu command's effect, which may itself be in windows; this
        // needs expected to be a std::function so it can call itself.
        if (auto same = sameAs.find(command); same != sameAs.end()) return expected(same->second);
        if (auto dialog = windows.find(command); dialog != windows.end()) return opens(dialog->second);
        if (auto page = webPages.find(command); page != webPages.end()) {
            const QString address = page->second;
            return [this, address](const Snapshot& b) {
                return Holds(opened.size() == b.Opened + 1 && opened.back() == address, QStringLiteral("no ") + address);
            };
        }
        if (command == QStringLiteral("mnuNew") || command == QStringLiteral("mnuOpen") ||
            command == QStringLiteral("mnuExit"))
            return asks(saveQuestion);
        if (command == QStringLiteral("mnuAppend")) return fileDialog(false);
        if (command == QStringLiteral("mnuSave") || command == QStringLiteral("mnuSaveAs") ||
            command == QStringLiteral("mnuSelExport(1)") || command == QStringLiteral("mnuBExport(1)"))
            return fileDialog(true);
        if (command == QStringLiteral("mnuNotes"))
            return [](const Snapshot&) { return Holds(dlgNotePad::Instance() != nullptr, QStringLiteral("no notes")); };
        if (command == QStringLiteral("mnuADCSetup"))
            return [this](const Snapshot& b) { return Holds(adc.SettingsShown == b.Settings + 1, QStringLiteral("no settings")); };
        if (command == QStringLiteral("mnuToolBar"))
            return [this](const Snapshot& b) {
                // The toolbar's visibility and the item's tick must both flip from their values
                // before the command.
                return Holds(window->tbMain->isVisible() != b.Toolbar && window->mnuToolBar->isChecked() != b.Toolbar,
                             QStringLiteral("toolbar not toggled"));
            };
        if (command == QStringLiteral("mnuStatusBar"))
            return [this](const Snapshot& b) {
                return Holds(window->mnuStatusBar->isChecked() != b.StatusBar, QStringLiteral("status bar not toggled"));
            };
        if (command == QStringLiteral("mnuFixed"))
            return [this](const Snapshot& b) {
                return Holds(window->View.FixedChart != b.Fixed && window->mnuFixed->isChecked() == !b.Fixed,
                             QStringLiteral("fixed chart not toggled"));
            };
        if (const int k = IndexOf(command, QStringLiteral("mnuTScale")); k >= 0)
            return [this, k](const Snapshot&) {
                // The scale must equal the item's index, and that item must be ticked.
                return Holds(Document.Header.TimeScale == k && window->mnuTScale[k]->isChecked(),
                             QStringLiteral("time scale %1").arg(Document.Header.TimeScale));
            };
        if (command == QStringLiteral("tbTime(3)") || command == QStringLiteral("tbTime(4)")) {
            // Button 3 steps the scale down by one and button 4 steps it up by one, from the scale
            // before the command.
            const int step = command == QStringLiteral("tbTime(3)") ? -1 : 1;
            return [step](const Snapshot& b) {
                return Holds(Document.Header.TimeScale == b.Header.TimeScale + step,
                             QStringLiteral("time scale %1").arg(Document.Header.TimeScale));
            };
        }
        if (const int k = IndexOf(command, QStringLiteral("mnuGAlign")); k >= 0) return aligned(k);
        if (const int k = IndexOf(command, QStringLiteral("mnuGraphCount")); k >= 0)
            return [this, k](const Snapshot&) {
                return Holds(Document.Header.GraphCount == k + 1 && window->mnuGraphCount[k]->isChecked(),
                             QStringLiteral("graph count %1").arg(Document.Header.GraphCount));
            };
        if (const int k = IndexOf(command, QStringLiteral("mnuGraphSel")); k >= 0)
            return [k, shownGraphs](const Snapshot& b) {
                const std::vector<int> graphs = shownGraphs(b);
                int want = b.Header.CurGraph;
                // Item 1 selects the next shown graph after the current one, wrapping to the
                // first; any other item selects the previous one, wrapping to the last. With shown
                // graphs {0, 1, 3} and current 1, next gives 3 and previous gives 0.
                if (k == 1) {
                    auto next = std::upper_bound(graphs.begin(), graphs.end(), int(b.Header.CurGraph));
                    want = next == graphs.end() ? graphs.front() : *next;
                } else {
                    auto previous = std::lower_bound(graphs.begin(), graphs.end(), int(b.Header.CurGraph));
                    want = previous == graphs.begin() ? graphs.back() : *(previous - 1);
                }
                return Holds(Document.Header.CurGraph == want,
                             QStringLiteral("graph %1, expected %2").arg(Document.Header.CurGraph).arg(want));
            };
        if (const int k = IndexOf(command, QStringLiteral("mnuDivAll")); k >= 0)
            return [k, shownGraphs](const Snapshot& b) {
                // Every shown graph's channel must end at scale k.
                for (int g : shownGraphs(b))
                    if (Document.Channels[b.Graphs[g].Channel].DivIndex != k) return Holds(false, QStringLiteral("graph %1").arg(g));
                return ::testing::AssertionSuccess();
            };
        if (const int k = IndexOf(command, QStringLiteral("mnuDiv")); k >= 0)
            return [k](const Snapshot& b) {
                // The scale is checked on the channel the current graph showed before the command.
                const int c = b.Graphs[b.Header.CurGraph].Channel;
                return Holds(Document.Channels[c].DivIndex == k, QStringLiteral("scale %1").arg(Document.Channels[c].DivIndex));
            };
        // Item 0 zooms in (+1), any other item zooms out (-1), on every shown channel here and on
        // the current graph's channel in the next line.
        if (const int k = IndexOf(command, QStringLiteral("mnuZoomAll")); k >= 0) return zoomed(k == 0 ? 1 : -1, true);
        if (const int k = IndexOf(command, QStringLiteral("mnuZoom")); k >= 0) return zoomed(k == 0 ? 1 : -1, false);
        if (const int k = IndexOf(command, QStringLiteral("mnuCh")); k >= 0)
            return [k](const Snapshot& b) {
                // Item k puts channel k - 1 on the current graph, so mnuCh(1) selects channel 0.
                return Holds(Document.Graphs[b.Header.CurGraph].Channel == k - 1,
                             QStringLiteral("channel %1").arg(Document.Graphs[b.Header.CurGraph].Channel));
            };
        if (command == QStringLiteral("mnuSetZero")) return zeroed(false);
        if (command == QStringLiteral("mnuFindZero")) return zeroed(true);
        if (const int k = IndexOf(command, QStringLiteral("mnuRateLow")); k >= 0) return rate(lowRates[k]);
        if (const int k = IndexOf(command, QStringLiteral("mnuRate")); k >= 0) return rate(rates[k]);
        if (command == QStringLiteral("mnuRateMax")) return rate(adc.RateMaxValue);
        if (command == QStringLiteral("mnuChSave") || command == QStringLiteral("mnuSaveAll")) return calculated(true);
        if (command == QStringLiteral("mnuChReload") || command == QStringLiteral("mnuReloadAll")) return calculated(false);
        // Navigation starts from block 2 placed at the margin.
        if (command == QStringLiteral("mnuGoTo(0)")) return [&](const Snapshot&) { return viewAt(placed(0), 0); };
        if (command == QStringLiteral("mnuGoTo(1)")) return [&](const Snapshot&) { return viewAt(placed(1), 1); };
        if (command == QStringLiteral("mnuGoTo(2)"))
            return [&](const Snapshot& b) {
                // With three blocks, as here, there is no block 3, so the view must end at the
                // chart's right edge with no target check.
                return b.Header.BlockCount > 3 ? viewAt(placed(3), 3) : viewAt(window->View.ChartWidth, -1);
            };
        if (command == QStringLiteral("mnuGoTo(3)")) return [&](const Snapshot&) { return viewAt(window->View.ChartWidth, -1); };
        // Prepare left row 1 selected and the view scrolled away, so finding must place block 1.
        if (command == QStringLiteral("mnuBFind")) return [&](const Snapshot&) { return viewAt(placed(1), 1); };
        if (command == QStringLiteral("mnuBMove(0)") || command == QStringLiteral("mnuBMove(1)")) {
            const int other = command == QStringLiteral("mnuBMove(0)") ? 0 : 2;
            return [this, other, sameBlock](const Snapshot& b) {
                // Blocks 1 and other must have traded places, with both the list row and CurBlock
                // following the moved block.
                return Holds(sameBlock(b.Blocks[1], Document.Blocks[other]) && sameBlock(b.Blocks[other], Document.Blocks[1]) &&
                                 window->lstBlocks->currentRow() == other && Document.Header.CurBlock == other,
                             QStringLiteral("blocks 1 and %1 not swapped").arg(other));
            };
        }
        if (command == QStringLiteral("mnuBDup"))
            return [sameBlock](const Snapshot& b) {
                const int c = b.Header.CurBlock;
                // The current block stays where it was, and a copy with the same samples and the
                // title "Copy" follows it; the current block does not move to the copy.
                return Holds(Document.Header.BlockCount == b.Header.BlockCount + 1 && sameBlock(b.Blocks[c], Document.Blocks[c]) &&
                                 Document.Blocks[c + 1].Samples == std::get<0>(b.Blocks[c]) &&
                                 Document.Blocks[c + 1].Title == QStringLiteral("Copy") && Document.Header.CurBlock == c,
                             QStringLiteral("block %1 not duplicated").arg(c));
            };
        if (command == QStringLiteral("mnuBDelete"))
            return [this, sameBlock](const Snapshot& b) {
                bool rest = Document.Header.BlockCount == b.Header.BlockCount - 1;
                // Old blocks are walked skipping the deleted row and matched in order with the new
                // ones. Deleting row 1 of 0, 1, 2 leaves old 0 then old 2.
                for (int k = 0, i = 0; rest && k < b.Header.BlockCount; ++k)
                    if (k != b.Row) rest = sameBlock(b.Blocks[k], Document.Blocks[i++]);
                return Holds(rest && dialogs.Dialogs().size() == b.Dialogs + 1,
                             QStringLiteral("block %1 not deleted").arg(b.Row));
            };
        if (command == QStringLiteral("mnuSelDelete"))
            return [this](const Snapshot& b) {
                int longest = 0;
                for (int i = 0; i < b.Header.BlockCount; ++i)
                    if (std::get<0>(b.Blocks[i]) > std::get<0>(b.Blocks[longest])) longest = i;
                // The longest block is split around the deleted range. With 3000 samples, block 0
                // must hold 100 and the new block 1 hold 2801, with one more block than before and
                // the selection gone.
                return Holds(!Selection.Present && dialogs.Dialogs().size() == b.Dialogs + 1 &&
                                 Document.Header.BlockCount == b.Header.BlockCount + 1 &&
                                 Document.Blocks[longest].Samples == 100 &&
                                 Document.Blocks[longest + 1].Samples == std::get<0>(b.Blocks[longest]) - 200 + 1,
                             QStringLiteral("range not deleted from block %1").arg(longest));
            };
        if (command == QStringLiteral("mnuSelAdd"))
            return [](const Snapshot& b) {
                const int n = b.Header.BlockCount;
                // The range 100 to 200 inclusive gives 101 samples, appended as block n. Both the
                // selection and the current block move to it.
                return Holds(Document.Header.BlockCount == n + 1 && Document.Blocks[n].Title == QStringLiteral("Selection") &&
                                 Document.Blocks[n].Samples == 101 && Selection.Block == n && Document.Header.CurBlock == n,
                             QStringLiteral("no block of the selection"));
            };
        // A command with no known effect gives an empty Effect, which the loop reports as a
        // failure.
        return {};
    };

    int walked = 0;
    // The list of actions is built once. Each command then runs on the document as the commands
    // before it left it, and prepare sets only what that one command needs.
    for (QAction* action : Commands(*window)) {
        const QString name = action->objectName();
        // Adds the command's name to every failure reported in this iteration.
        SCOPED_TRACE(name.toStdString());
        // Prepare runs before the enabled check, because enabled state depends on the prepared
        // selection, scales and channels.
        prepare(name);
        if (!action->isEnabled()) {
            // A channel item may be disabled when one of the first GraphCount graphs shows that
            // channel. After prepare, graph 1 shows channel 1, which allows mnuCh(2) to be
            // disabled.
            const bool channelInUse = name.startsWith(QStringLiteral("mnuCh(")) &&
                                      std::any_of(Document.Graphs.begin(),
                                                  Document.Graphs.begin() + Document.Header.GraphCount,
                                                  [&](const GraphRec& g) {
                                                      return QStringLiteral("mnuCh(%1)").arg(g.Channel + 1) == name;
                                                  });
            EXPECT_TRUE(waiting.count(name) || ruledOut.count(name) || channelInUse) << "disabled";
            continue;
        }
        EXPECT_FALSE(waiting.count(name)) << "enabled before its window exists";
        const Effect effect = expected(name);
        if (!effect) {
            ADD_FAILURE() << "no expected effect";
            continue;
        }
        // Taken after prepare and just before the trigger, so only the command's own changes
        // differ.
        const Snapshot before = snapshot();
        action->trigger();
        // Delivers the events the command posted, so its effects are in place before they are
        // checked.
        QApplication::processEvents();
        EXPECT_TRUE(effect(before));
        ++walked;
        // ASSERT ends the test at once if a command hid the main window, since the remaining
        // commands would then act on a hidden window.
        ASSERT_TRUE(window->isVisible());
    }
    // Guards against a walk that finds or runs only a few commands and so passes with little
    // checked.
    EXPECT_GT(walked, 100);
}
