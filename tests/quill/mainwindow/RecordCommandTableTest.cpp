// Every menu item and toolbar button of the main window, walked as a user
// would click them on a document with blocks and a selection: each enabled
// one must change something a user can see (the document, the view, a tick,
// a dialog, the clipboard, a web page), and the only disabled ones are those
// whose window is not built yet or whose state rules them out.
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

#include <functional>
#include <map>
#include <set>

namespace {

class RecordCommandTableTest : public DocumentWindow {
protected:
    void SetUp() override {
        DocumentWindow::SetUp();
        previousShell = SetShellOpenHandler([this](const QString& address) { opened << address; });
        dlgExport::SetAnswer([this](dlgExport& dialog) {
            shown << dialog.objectName() + QStringLiteral(":export");
            dialog.cmdCancel->click();
        });
        // Any modal dialog of the window is noted and closed.
        closer = new QTimer;
        closer->setInterval(2);
        QObject::connect(closer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
                shown << dialog->metaObject()->className();
                dialog->reject();
            }
        });
        closer->start();
    }
    void TearDown() override {
        delete closer;
        SetShellOpenHandler(previousShell);
        dlgExport::SetAnswer({});
        DocumentWindow::TearDown();
    }

    // What a user can see of the window and its document.
    QString Fingerprint() const {
        QString f;
        const DocHeader& h = Document.Header;
        f += QStringLiteral("h %1 %2 %3 %4 %5 %6 %7 %8 %9|")
                 .arg(h.CurGraph)
                 .arg(h.GraphCount)
                 .arg(h.BlockCount)
                 .arg(h.CurBlock)
                 .arg(h.TotalSamples)
                 .arg(h.TimeScale)
                 .arg(h.ViewRight)
                 .arg(h.ViewOffset)
                 .arg(h.Rate);
        for (const GraphRec& g : Document.Graphs)
            f += QStringLiteral("g %1 %2 %3 %4|").arg(g.Channel).arg(g.Position).arg(g.Zero).arg(g.VoltsPerDiv);
        for (const ChannelRec& c : Document.Channels)
            f += QStringLiteral("c %1 %2 %3 %4|").arg(c.DivIndex).arg(c.Color).arg(c.Pattern).arg(c.Title);
        for (const BlockRec& b : Document.Blocks)
            f += QStringLiteral("b %1 %2 %3 %4|").arg(b.Samples).arg(b.Title).arg(b.Rate).arg(b.Start, 0, 'g', 17);
        f += QStringLiteral("s %1 %2 %3 %4|").arg(Selection.Present).arg(Selection.Block).arg(Selection.SampleA).arg(
            Selection.SampleB);
        f += QStringLiteral("m %1 calc %2 fixed %3 align %4 cursor %5 target %6|")
                 .arg(Modified)
                 .arg(HasCalculatedData())
                 .arg(window->View.FixedChart)
                 .arg(window->Panel.GraphAlign)
                 .arg(ProgramSettings.Cursor)
                 .arg(window->TargetBlock);
        f += QStringLiteral("dialogs %1 shown %2 web %3 driver settings %4|")
                 .arg(dialogs.Dialogs().size())
                 .arg(shown.size())
                 .arg(opened.size())
                 .arg(adc.SettingsShown);
        f += QStringLiteral("toolbar %1 values %2 rate %3 notes %4|")
                 .arg(window->tbMain->isVisible())
                 .arg(window->pbValues->text(), window->lblRate->text())
                 .arg(dlgNotePad::Instance() ? 1 : 0);
        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->isCheckable()) f += action->objectName() + (action->isChecked() ? QLatin1Char('+') : QLatin1Char('-'));
        }
        return f;
    }

    QTimer* closer = nullptr;
    ShellOpenHandler previousShell;
    QStringList shown;
    QStringList opened;
};

// Every command action of the menus and toolbars, by name.
std::vector<QAction*> Commands(Record& window) {
    std::vector<QAction*> all;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible()) continue;
            if (action->menu())
                walk(action->menu());
            else
                all.push_back(action);
        }
    };
    for (QAction* top : window.menuBar()->actions())
        if (top->isVisible() && top->menu()) walk(top->menu());
    for (QToolBar* bar : {window.tbMain, window.tbScale, window.tbTime})
        for (QAction* action : bar->actions())
            if (!action->isSeparator()) all.push_back(action);
    return all;
}

}  // namespace

TEST_F(RecordCommandTableTest, EveryEnabledCommandDoesSomethingAndTheRestWaitForTheirWindows) {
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
        if (dlgNotePad* notes = dlgNotePad::Instance()) {  // each notes command opens it anew
            notes->close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        Modified = true;
        Selection = SelectionRec{1, 0, 100, 200, 0, 0, 0};
        window->UpdateSelectionCommands();
        Document.Header.ViewRight = 1234;
        if (name.startsWith(QStringLiteral("mnuRate"))) Document.Header.Rate = 0.3f;
        if (name.startsWith(QStringLiteral("mnuTScale(")))
            window->mnuTScale[name == QStringLiteral("mnuTScale(0)") ? 1 : 0]->trigger();
        if (name == QStringLiteral("tbTime(3)")) window->mnuTScale[5]->trigger();
        if (name.startsWith(QStringLiteral("mnuZoom")) || name.startsWith(QStringLiteral("GZoom")))
            for (ChannelRec& c : Document.Channels) c.DivIndex = 9;
        if (name.startsWith(QStringLiteral("mnuDiv")))
            for (ChannelRec& c : Document.Channels) c.DivIndex = name.endsWith(QStringLiteral("(5)")) ? 6 : 5;
        if (name.startsWith(QStringLiteral("mnuGAlign")) || name.startsWith(QStringLiteral("GAlign")) ||
            name == QStringLiteral("GCenter") || name == QStringLiteral("mnuSetZero") ||
            name == QStringLiteral("mnuFindZero"))
            for (GraphRec& g : Document.Graphs) g.Zero = 7;
        if (name.startsWith(QStringLiteral("mnuGraphCount(")))
            window->mnuGraphCount[name == QStringLiteral("mnuGraphCount(1)") ? 2 : 1]->trigger();
        if (name.startsWith(QStringLiteral("mnuBMove")) || name.startsWith(QStringLiteral("BMove")))
            window->lstBlocks->setCurrentRow(1);
        if (name == QStringLiteral("mnuChSave") || name == QStringLiteral("mnuSaveAll") ||
            name == QStringLiteral("mnuChReload") || name == QStringLiteral("mnuReloadAll")) {
            // Channel 0, which the block holds, calculated; graph 0 shows it.
            Document.Graphs[0].Channel = 0;
            Document.Header.CurGraph = 0;
            Document.Caches[0].Channels[0].Calculated = true;
        }
        if (name.startsWith(QStringLiteral("mnuCh("))) {
            // Two graphs show channels (so graph 0 may give its own up), and
            // graph 0 shows another channel than the item's; the Graph menu
            // then acts on graph 0 with the channels in use disabled.
            const bool first = name == QStringLiteral("mnuCh(1)");
            Document.Graphs[0].Channel = first ? 2 : 0;
            Document.Graphs[1].Channel = 1;
            Document.Header.CurGraph = 1;
            window->mnuGraphSel[1]->trigger();
            emit window->mnuGraph->aboutToShow();
        }
    };

    int walked = 0;
    for (QAction* action : Commands(*window)) {
        const QString name = action->objectName();
        SCOPED_TRACE(name.toStdString());
        prepare(name);
        if (!action->isEnabled()) {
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
        const QString before = Fingerprint();
        action->trigger();
        QApplication::processEvents();
        EXPECT_NE(Fingerprint(), before) << "does nothing";
        ++walked;
        ASSERT_TRUE(window->isVisible());
    }
    EXPECT_GT(walked, 100);
}
