// The main window as it loads: the whole menu tree against a reviewed
// snapshot, and the load rules that depend on the settings and the platform.
#include "CreateSelector.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "PictureBox.h"
#include "ProgramSettings.h"
#include "Record.h"
#include "mADC.h"
#include "mMain.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Sets the globals that a Record reads while it loads, so it must run before each window is
// constructed. The stored graph count is written after the document defaults, and the default of 4
// is the count these tests expect after loading.
void StartAsAnalysis(std::int32_t graphCount = 4) {
    AppTitle = QStringLiteral("Quillmeter");
    InitFormats(AppTitle);
    InitGDI();
    InitDocumentDefaults();
    ProgramSettings.GCount = graphCount;
    AnalysisMode = true;
}

// Each test starts in analysis mode; the next test finds it off.
class RecordMenuTest : public ::testing::Test {
protected:
    void TearDown() override { AnalysisMode = false; }
};

// Flags are written as 0 or 1, so the golden files compare as plain text.
QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Writes one line for each action, indented two spaces per depth (depth 2 gives four spaces).
// Separators become "----", and the key appears only when a shortcut is set. Submenus are written
// under their item, one level deeper, so the output follows the tree depth-first.
void Dump(QMenu* menu, int depth, QString& out) {
    for (QAction* action : menu->actions()) {
        QString line = QString(depth * 2, QLatin1Char(' '));
        if (action->isSeparator()) {
            out += line + QStringLiteral("----\n");
            continue;
        }
        QString caption = action->text();
        // Escapes the Tab so that a caption with a shortcut, such as "&Save\tCtrl+S", stays on one
        // snapshot line as "&Save\\tCtrl+S".
        caption.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
        line += QStringLiteral("%1 \"%2\"").arg(action->objectName(), caption);
        if (!action->shortcut().isEmpty()) line += QStringLiteral(" key=") + action->shortcut().toString();
        line += QStringLiteral(" enabled=") + Flag(action->isEnabled()) + QStringLiteral(" visible=") +
                Flag(action->isVisible()) + QStringLiteral(" ticked=") + Flag(action->isChecked()) + QLatin1Char('\n');
        out += line;
        if (action->menu()) Dump(action->menu(), depth + 1, out);
    }
}

// Top-level entries start at column 0 and show only enabled and visible, with no key or tick.
// Their items follow from depth 1.
QString MenuSnapshot(Record& window) {
    QString out;
    for (QAction* top : window.menuBar()->actions()) {
        out += QStringLiteral("%1 \"%2\" enabled=%3 visible=%4\n")
                   .arg(top->objectName(), top->text(), Flag(top->isEnabled()), Flag(top->isVisible()));
        Dump(top->menu(), 1, out);
    }
    return out;
}

// Walks the toolbars in the fixed order main, scale, time. Separators are written as "|". An unset
// "Description" property gives an empty string, and twostate records whether the button is
// checkable.
QString ToolbarSnapshot(Record& window) {
    QString out;
    for (QToolBar* bar : {window.tbMain, window.tbScale, window.tbTime}) {
        out += bar->objectName() + QLatin1Char('\n');
        for (QAction* button : bar->actions()) {
            out += QStringLiteral("  %1 tip=\"%2\" description=\"%3\" enabled=%4 twostate=%5\n")
                       .arg(button->isSeparator() ? QStringLiteral("|") : button->objectName(), button->toolTip(),
                            button->property("Description").toString(), Flag(button->isEnabled()),
                            Flag(button->isCheckable()));
        }
    }
    return out;
}

// If the file cannot be opened, it returns "<missing name>" instead of aborting. The comparison
// then fails and prints the actual snapshot next to that text.
QString Golden(const char* name) {
    QFile file(QStringLiteral(QUILL_TEST_SOURCE_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<missing %1>").arg(QLatin1String(name));
    return QString::fromUtf8(file.readAll());
}

}  // namespace

TEST_F(RecordMenuTest, MenusAsLoadedMatchTheSnapshot) {
    // Switches to the C locale so that decimal numbers in captions use a point and match the
    // snapshot.
    QLocale::setDefault(QLocale::c());
    StartAsAnalysis();
    Record window;
    const QString actual = MenuSnapshot(window);
    // Streams the whole actual snapshot on failure, so it can be reviewed and compared with the
    // golden file.
    EXPECT_EQ(actual, Golden("RecordMenus.golden")) << actual.toStdString();
}

TEST_F(RecordMenuTest, ToolbarsAsLoadedMatchTheSnapshot) {
    StartAsAnalysis();
    Record window;
    const QString actual = ToolbarSnapshot(window);
    EXPECT_EQ(actual, Golden("RecordToolbars.golden")) << actual.toStdString();
}

TEST_F(RecordMenuTest, GraphCountOutsideTheRangeGivesFour) {
    // 0, 17 and -3 lie outside 1..16, and each falls back to four graphs, as does 4 itself. Item
    // index 3 is the four-graph item. isVisibleTo checks visibility relative to the window, which
    // is never shown.
    for (std::int32_t stored : {0, 17, -3, 4}) {
        StartAsAnalysis(stored);
        Record window;
        EXPECT_EQ(Document.Header.GraphCount, 4) << stored;
        for (int i = 0; i < 16; ++i) EXPECT_EQ(window.mnuGraphCount[i]->isChecked(), i == 3) << stored;
        for (int g = 0; g < 16; ++g) EXPECT_EQ(window.imgGraph[g]->isVisibleTo(&window), g < 4) << g;
    }
    // 7 is in range, so it is kept, and its item is index 6.
    StartAsAnalysis(7);
    Record window;
    EXPECT_EQ(Document.Header.GraphCount, 7);
    EXPECT_TRUE(window.mnuGraphCount[6]->isChecked());
}

TEST_F(RecordMenuTest, GraphWithoutChannelShowsMarkerButNoLabel) {
    StartAsAnalysis();
    // Channel -1 gives graph 0 no channel. Channel 9 is shown as label "10", because labels count
    // from 1.
    Document.Graphs[0].Channel = -1;
    Document.Graphs[2].Channel = 9;
    Record window;
    EXPECT_TRUE(window.imgGraph[0]->isVisibleTo(&window));
    EXPECT_FALSE(window.lblGraph[0]->isVisibleTo(&window));
    EXPECT_EQ(window.lblGraph[2]->text(), QStringLiteral("10"));
    EXPECT_EQ(Document.Header.CurGraph, 0);
    // No graph is highlighted when graph 0 shows no channel.
    for (int g = 0; g < 4; ++g)
        EXPECT_NE(window.lblGraph[g]->palette().color(QPalette::Window),
                  QApplication::palette().color(QPalette::Highlight))
            << g;
    // Graph 0 could not become current, so the channel items stay as they were.
    EXPECT_TRUE(window.mnuCh[10]->isEnabled());
}

TEST_F(RecordMenuTest, ScaleCaptionsFollowTheDecimalSeparator) {
    // The German locale uses a comma. Only EXPECTs come before the reset at the end, so the C
    // locale is restored even when a check fails.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    StartAsAnalysis();
    Record window;
    EXPECT_EQ(window.mnuDiv[1]->text(), QStringLiteral("0,5 kV"));
    EXPECT_EQ(window.mnuDiv[10]->text(), QStringLiteral("0,5 V"));
    EXPECT_EQ(window.mnuDivAll[10]->text(), QStringLiteral("0,5 V"));
    QLocale::setDefault(QLocale::c());
}

TEST_F(RecordMenuTest, LayoutStartsFromTheMetrics) {
    StartAsAnalysis();
    Record window;
    // The scale starts 2 pixels right of the all-graphs label, and the graphs start 94 pixels
    // further right.
    EXPECT_EQ(window.Layout.ScaleLeft, window.lblGAll->width() + 2);
    EXPECT_EQ(window.Layout.GraphLeft, window.Layout.ScaleLeft + 94);
    // 120 as designed, or wider where the font needs it for the panel's usual lines.
    EXPECT_EQ(window.Layout.PanelWidth, std::max(120, ValuesPanel::WidthFor(window.pbValues->font()) + 12));
    EXPECT_FLOAT_EQ(window.Layout.ListShare, 0.4f);
    EXPECT_EQ(window.Layout.StatusHeight, 0);
    EXPECT_EQ(window.View.SamplesPerPixel, 1);
    EXPECT_EQ(window.View.FirstViewBlock, -1);
    // The message box starts as a 1x1 box at (-10,-10), outside the visible area.
    EXPECT_EQ(window.pbMessage->geometry(), QRect(-10, -10, 1, 1));
    EXPECT_EQ(window.pbGraph->x(), window.Layout.GraphLeft);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillmeter - [Untitled]"));
    EXPECT_EQ(window.lblBlocks->text(), QStringLiteral("Blocks: 0"));
}

namespace {

// The letter after a single "&" of a caption (before any Tab), lower case; 0 for none.
QChar Mnemonic(const QString& caption) {
    // Only the text before the first Tab counts, so the shortcut text after it is ignored.
    const QString text = caption.section(QLatin1Char('\t'), 0, 0);
    // The bound i + 1 < size keeps a trailing "&" from reading past the end; such a caption gives
    // no letter.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        // "&&" is a literal ampersand. This ++i and the loop's own ++i skip both characters, so
        // "Tom && &Jerry" gives 'j'.
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return QChar();
}

// Visible items of one menu that share their mnemonic letter.
void CheckMenu(QMenu* menu, QStringList& clashes) {
    // The hash is local to one menu level, and each submenu gets its own through recursion.
    // Letters therefore need to be unique only among siblings.
    QHash<QChar, QString> seen;
    for (QAction* action : menu->actions()) {
        // Separators and hidden items are skipped, and so are the submenus of hidden items.
        if (action->isSeparator() || !action->isVisible()) continue;
        const QChar letter = Mnemonic(action->text());
        if (!letter.isNull()) {
            // A clash is reported as "first / second". The later item then takes the slot, so
            // three items with one letter give two clashes.
            if (seen.contains(letter)) clashes << seen[letter] + QStringLiteral(" / ") + action->objectName();
            seen[letter] = action->objectName();
        }
        if (action->menu()) CheckMenu(action->menu(), clashes);
    }
}

}  // namespace

TEST_F(RecordMenuTest, MnemonicsAreUniqueInTheWindowAndInEveryMenu) {
    StartAsAnalysis();
    Record window;
    QStringList clashes;
    // The menu bar's letters and the window's own button share Alt.
    QHash<QChar, QString> bar;
    for (QAction* top : window.menuBar()->actions()) {
        // Only visible top-level entries fill the bar's letters, but every top-level menu's items
        // are checked.
        if (top->isVisible()) bar[Mnemonic(top->text())] = top->objectName();
        CheckMenu(top->menu(), clashes);
    }
    // Both captions are checked, because the button's text switches between "S&tart" and "S&top"
    // while recording; both use 't'.
    for (const QString& caption : {QStringLiteral("S&tart"), QStringLiteral("S&top")}) {
        if (bar.contains(Mnemonic(caption))) clashes << bar[Mnemonic(caption)] + QStringLiteral(" / cmdStart");
    }
    EXPECT_EQ(window.cmdStart->text(), QStringLiteral("S&tart"));
    EXPECT_TRUE(clashes.isEmpty()) << clashes.join(QStringLiteral(", ")).toStdString();
}

TEST_F(RecordMenuTest, ToolbarButtonsFollowTheirCommands) {
    StartAsAnalysis();
    Record window;
    struct Case {
        const char* button;
        QAction* command;
    };
    // "tbTime(1)" is the key of the Fixed Chart button, which is paired with its menu item.
    const Case cases[] = {
        {"Save", window.mnuSave},          {"SelCopy", window.mnuSelExport[0]}, {"BSave", window.mnuBExport[1]},
        {"ADCSetup", window.mnuADCSetup},  {"Spectrum", window.mnuAnalyze[4]},  {"Notes", window.mnuNotes},
        {"GZoom-", window.mnuZoom[1]},     {"GoTo3", window.mnuGoTo[3]},        {"SelDel", window.mnuSelDelete},
        {"BMove1", window.mnuBMove[1]},    {"tbTime(1)", window.mnuFixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        QAction* button = window.ToolButton(QLatin1String(c.button));
        // A missing button ends the whole test here, because ASSERT returns from the test body.
        ASSERT_NE(button, nullptr);
        // Toggling on, off and on again shows that the button follows each change, not just the
        // state it started in.
        for (bool enabled : {true, false, true}) {
            c.command->setEnabled(enabled);
            EXPECT_EQ(button->isEnabled(), enabled);
        }
    }
    // The Fixed Chart button and its item share one tick, whichever is clicked.
    QAction* fixed = window.ToolButton(QStringLiteral("tbTime(1)"));
    window.mnuFixed->trigger();
    EXPECT_TRUE(window.mnuFixed->isChecked());
    EXPECT_TRUE(fixed->isChecked());
    // Triggering the button toggles the shared tick back off, and View.FixedChart follows it.
    fixed->trigger();
    EXPECT_FALSE(window.mnuFixed->isChecked());
    EXPECT_FALSE(fixed->isChecked());
    EXPECT_FALSE(window.View.FixedChart);
}
