// The main window's graph commands and the commands that open other windows:
// channel properties saved and read back, one scale for all graphs,
// alignment to the grid, the Graph menu's ticks and channel choice, Previous
// and Next Graph, the posted commands and their openers, the toolbar's
// customize dialog, and the save question after a new block rate.
#include "DocumentWindow.h"

#include "DocFile.h"
#include "ModalDialogs.h"
#include "dlgChProp.h"
#include "dlgRate.h"
#include "dlgToolbarCustomize.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace {

class RecordGraphWindowCommandsTest : public DocumentWindow {};

}  // namespace

TEST_F(RecordGraphWindowCommandsTest, ChannelPropertiesAreShownSavedAndReadBack) {
    RecordBlock(200, 1);
    Modified = false;
    const QImage marker = window->imgGraph[0]->pixmap().toImage();
    WhenShown<dlgChProp>([](dlgChProp* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Channel 1 - Properties"));
        dialog->txtTitle->setText(QStringLiteral("Pressure"));
        QTest::mouseClick(dialog->lblColor[5], Qt::LeftButton);
        QTest::mouseClick(dialog->imgPattern[3], Qt::LeftButton);
        dialog->cmdOk->click();
    });
    window->ToolButton(QStringLiteral("ChProp"))->trigger();
    EXPECT_EQ(Document.Channels[0].Title, QStringLiteral("Pressure"));
    EXPECT_EQ(Document.Channels[0].Color, 5);
    EXPECT_EQ(Document.Channels[0].Pattern, 3);
    EXPECT_TRUE(Modified);
    EXPECT_NE(window->imgGraph[0]->pixmap().toImage(), marker);

    // Cancel changes nothing, not even Modified.
    Modified = false;
    WhenShown<dlgChProp>([](dlgChProp* dialog) {
        dialog->txtTitle->setText(QStringLiteral("Other"));
        dialog->cmdCancel->click();
    });
    window->mnuChProp->trigger();
    EXPECT_EQ(Document.Channels[0].Title, QStringLiteral("Pressure"));
    EXPECT_FALSE(Modified);

    const QString chart = File("props.qmc");
    AnswerSave(chart);
    window->mnuSaveAs->trigger();
    ASSERT_FALSE(Modified);
    ASSERT_TRUE(LoadDocumentFile(chart));
    EXPECT_EQ(LoadDocument.Channels[0].Title, QStringLiteral("Pressure"));
    EXPECT_EQ(LoadDocument.Channels[0].Color, 5);
    EXPECT_EQ(LoadDocument.Channels[0].Pattern, 3);
    LoadDocument = DocumentRec{};
}

TEST_F(RecordGraphWindowCommandsTest, GraphCommandsActOnEveryGraphOrTheCurrentOne) {
    ProgramSettings.GCount = 3;
    OpenWindow();
    Document.Graphs[1].Channel = -1;  // graph 1 shows nothing
    RecordBlock(300, 2);
    const std::int16_t unshown = Document.Channels[9].DivIndex;

    // One scale for all graphs: 2 V a division on every graph with a channel.
    window->mnuDivAll[8]->trigger();
    for (int g : {0, 2}) {
        EXPECT_FLOAT_EQ(Document.Graphs[g].VoltsPerDiv, 2.0f) << g;
        EXPECT_EQ(Document.Channels[Document.Graphs[g].Channel].DivIndex, 8) << g;
    }
    EXPECT_EQ(Document.Channels[9].DivIndex, unshown);

    // Next Graph skips the graph without a channel and wraps at the end.
    EXPECT_EQ(Document.Header.CurGraph, 0);
    window->mnuGraphSel[1]->trigger();
    EXPECT_EQ(Document.Header.CurGraph, 2);
    window->mnuGraphSel[1]->trigger();
    EXPECT_EQ(Document.Header.CurGraph, 0);
    window->mnuGraphSel[0]->trigger();
    EXPECT_EQ(Document.Header.CurGraph, 2);
    EXPECT_EQ(window->lblGraph[2]->palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Highlight));

    // Opening the Graph menu ticks the current graph's channel and scale.
    window->mnuZoom[0]->trigger();
    emit window->mnuGraph->aboutToShow();
    const std::int16_t channel = Document.Graphs[2].Channel;
    for (int i = 0; i <= 16; ++i) EXPECT_EQ(window->mnuCh[i]->isChecked(), i == channel + 1) << i;
    for (int i = 0; i <= 18; ++i) EXPECT_EQ(window->mnuDiv[i]->isChecked(), i == 9) << i;

    // Its channel menu gives the current graph another channel, marked changed.
    Modified = false;
    window->mnuCh[5]->trigger();
    EXPECT_EQ(Document.Graphs[2].Channel, 4);
    EXPECT_EQ(window->lblGraph[2]->text(), QStringLiteral("5"));
    EXPECT_FALSE(window->mnuCh[5]->isEnabled());
    EXPECT_TRUE(Modified);
    // Turning it off moves the current graph to the first one with a channel.
    window->mnuCh[0]->trigger();
    EXPECT_EQ(Document.Graphs[2].Channel, -1);
    EXPECT_EQ(Document.Header.CurGraph, 0);
    EXPECT_FALSE(window->lblGraph[2]->isVisible());
    // The last graph with a channel keeps it.
    emit window->mnuGraph->aboutToShow();
    window->mnuCh[0]->trigger();
    EXPECT_EQ(dialogs.Dialogs().back().Text, QStringLiteral("Not allowed disbled all graphs!"));
    EXPECT_EQ(Document.Graphs[0].Channel, 0);

    // To the grid: every baseline on a multiple of 40 pixels.
    for (GraphRec& g : Document.Graphs) g.Zero = 13;
    window->mnuGAlign[2]->trigger();
    EXPECT_TRUE(window->ToolButton(QStringLiteral("GAlign2"))->isChecked());
    EXPECT_TRUE(window->mnuGAlign[2]->isChecked());
    for (int g = 0; g < 3; ++g) {
        const std::int32_t baseline = Document.Graphs[g].Position + Document.Graphs[g].Zero - Document.Header.ViewOffset;
        EXPECT_EQ(baseline % 40, 0) << g << " " << baseline;
    }
}

TEST_F(RecordGraphWindowCommandsTest, PostedCommandsRunAfterTheirHandlerAndOnlyWithAnOpener) {
    // Without openers the commands stay off; the live monitor has one.
    EXPECT_FALSE(window->mnuChCalc->isEnabled());
    EXPECT_TRUE(window->mnuIAmp->isEnabled());
    RecordBlock(100, 3);
    EXPECT_EQ(window->mnuAnalyze[4]->isEnabled(), window->Openers.HasPosted(3, 4));
    EXPECT_EQ(window->ToolButton(QStringLiteral("Spectrum"))->isEnabled(), window->Openers.HasPosted(3, 4));

    // One line registers a window; its command is enabled at the next state change.
    std::vector<OpenerCall> calls;
    window->Openers.RegisterPosted(3, 4, [&calls](const OpenerCall& call) { calls.push_back(call); });
    window->Openers.RegisterPosted(1, 1, [&calls](const OpenerCall& call) { calls.push_back(call); });
    RecordBlock(100, 4);
    ASSERT_TRUE(window->mnuAnalyze[4]->isEnabled());
    ASSERT_TRUE(window->ToolButton(QStringLiteral("Spectrum"))->isEnabled());
    ASSERT_TRUE(window->mnuIAmp->isEnabled());
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(window->mnuAnalyze[i]->isEnabled(), window->Openers.HasPosted(3, i)) << i;

    window->lstBlocks->setCurrentRow(0);
    window->pbValues->clear();
    window->ToolButton(QStringLiteral("Spectrum"))->trigger();
    EXPECT_TRUE(calls.empty());  // not inside the handler
    QApplication::processEvents();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Group, 3);
    EXPECT_EQ(calls[0].Item, 4);
    EXPECT_EQ(calls[0].Owner, window.get());
    EXPECT_TRUE(window->pbValues->text().startsWith(QStringLiteral("Block 1\n")));

    // The live monitor gets the current graph's channel, or 0 for a graph without one.
    Document.Graphs[0].Channel = 2;
    window->mnuIAmp->trigger();
    QApplication::processEvents();
    Document.Graphs[0].Channel = -1;
    window->RunPostedCommand(1, 1);
    QApplication::processEvents();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].Channel, 2);
    EXPECT_EQ(calls[2].Channel, 0);

    // An empty document gets "No data!" and no window.
    Document.Graphs[0].Channel = 0;
    window->mnuNew->trigger();
    dialogs.AnswerMsgBox(IDNO);
    window->mnuNew->trigger();
    ASSERT_EQ(Document.Header.BlockCount, 0);
    window->RunPostedCommand(3, 4);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(dialogs.Dialogs().back().Text, QStringLiteral("No data!"));
    EXPECT_EQ(dialogs.Dialogs().back().Style, MB_OK);
}

TEST_F(RecordGraphWindowCommandsTest, ToolbarCustomizingHidesAndReordersButtons) {
    QToolBar* bar = window->tbMain;
    QAction* notes = window->ToolButton(QStringLiteral("Notes"));
    QAction* open = window->ToolButton(QStringLiteral("Open"));
    WhenShown<dlgToolbarCustomize>([](dlgToolbarCustomize* dialog) {
        QListWidget* list = dialog->lstButtons;
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("File New"));
        EXPECT_EQ(list->item(3)->text(), QStringLiteral("Separator"));
        // "Open" up to the front, "File New" hidden.
        list->setCurrentRow(1);
        dialog->cmdUp->click();
        list->item(1)->setCheckState(Qt::Unchecked);
        dialog->cmdOk->click();
    });
    window->mnuPrefToolbar->trigger();
    EXPECT_EQ(bar->actions().first(), open);
    EXPECT_FALSE(window->ToolButton(QStringLiteral("New"))->isVisible());
    EXPECT_TRUE(notes->isVisible());
    // Cancel keeps the bar; Reset brings back the order and every button.
    WhenShown<dlgToolbarCustomize>([](dlgToolbarCustomize* dialog) {
        dialog->lstButtons->setCurrentRow(0);
        dialog->cmdDown->click();
        dialog->cmdCancel->click();
    });
    window->mnuPrefToolbar->trigger();
    EXPECT_EQ(bar->actions().first(), open);
    WhenShown<dlgToolbarCustomize>([](dlgToolbarCustomize* dialog) {
        dialog->cmdReset->click();
        dialog->cmdOk->click();
    });
    window->mnuPrefToolbar->trigger();
    EXPECT_EQ(bar->actions().first(), window->ToolButton(QStringLiteral("New")));
    EXPECT_TRUE(window->ToolButton(QStringLiteral("New"))->isVisible());
    // The buttons still run their commands.
    window->ToolButton(QStringLiteral("New"))->trigger();
    EXPECT_EQ(dialogs.Dialogs().size(), 0u);  // nothing to save: New asks nothing
}

TEST_F(RecordGraphWindowCommandsTest, NewBlockRateAsksToBeSavedOnClosing) {
    RecordBlock(100, 5);
    const QString chart = File("rate.qmc");
    AnswerSave(chart);
    window->mnuSaveAs->trigger();
    ASSERT_FALSE(Modified);
    WhenShown<dlgRate>([](dlgRate* dialog) {
        dialog->txtRate->setText(QStringLiteral("250"));
        dialog->cmdOk->click();
    });
    window->mnuAdjustRate->trigger();
    EXPECT_FLOAT_EQ(Document.Blocks[0].Rate, 250);
    dialogs.AnswerMsgBox(IDCANCEL);
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(dialogs.Dialogs().back().Text, QStringLiteral("Save changes in \"") + chart + QStringLiteral("\"?"));
}
