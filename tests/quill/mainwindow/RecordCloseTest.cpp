// Closing the main window: unsaved work is asked about (also calculated
// channels not written back), Cancel keeps the window, a recording keeps it
// silently, and the window leaves its folder and graph count for the settings.
#include "DocumentWindow.h"

#include "DocFile.h"

#include <QAction>
#include <QTimer>

namespace {

// Adds nothing of its own: each test drives the window, the queued dialog answers and the document
// through what DocumentWindow provides.
class RecordCloseTest : public DocumentWindow {};

}  // namespace

// Save As names the chart and clears Modified, so the close that follows has nothing to ask about;
// the third graph-count item must then reach the settings as a count of 3.
TEST_F(RecordCloseTest, SavedDocumentClosesWithoutAQuestionAndLeavesItsSettings) {
    RecordBlock(300, 1);
    AnswerSave(File("closing.qmc"));
    window->mnuSaveAs->trigger();
    ASSERT_FALSE(Modified);
    window->mnuGraphCount[2]->trigger();
    // Counted so the close can be shown to open no dialog.
    const std::size_t shown = dialogs.Dialogs().size();

    EXPECT_TRUE(window->close());
    EXPECT_EQ(dialogs.Dialogs().size(), shown);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ProgramSettings.GCount, 3);
    EXPECT_EQ(ProgramSettings.FilePath, Folder());
}

TEST_F(RecordCloseTest, UnsavedChangesAskAndCancelKeepsTheWindowOpen) {
    RecordBlock(300, 1);
    // The answer is queued before the close, which then asks the question and takes Cancel from
    // the queue.
    dialogs.AnswerMsgBox(IDCANCEL);
    EXPECT_FALSE(window->close());
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_EQ(dialogs.Dialogs()[0].Text, QStringLiteral("Save changes in \"Untitled\"?"));
    EXPECT_EQ(dialogs.Dialogs()[0].Style, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(dialogs.Dialogs()[0].Title, QStringLiteral("Quillmeter"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Document.Header.BlockCount, 1);

    // Yes, but the name is never given: the blocks are not thrown away.
    dialogs.AnswerMsgBox(IDYES);
    // Yes leads to the file dialog because the chart has no name yet; cancelling that dialog must
    // keep the window and its block.
    dialogs.CancelFile();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());

    // No lets the unsaved block go, so the window finally closes.
    dialogs.AnswerMsgBox(IDNO);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST_F(RecordCloseTest, YesSavesTheNamedChartBeforeClosing) {
    RecordBlock(300, 1);
    const QString chart = File("named.qmc");
    AnswerSave(chart);
    window->mnuSaveAs->trigger();
    // A second block after the named save makes the document modified again, so the close asks and
    // Yes writes both blocks to the same file.
    RecordBlock(200, 2);
    ASSERT_TRUE(Modified);
    const std::size_t shown = dialogs.Dialogs().size();

    dialogs.AnswerMsgBox(IDYES);
    EXPECT_TRUE(window->close());
    ASSERT_EQ(dialogs.Dialogs().size(), shown + 1);  // no file dialog: the chart has its name
    EXPECT_EQ(dialogs.Dialogs()[shown].Text, QStringLiteral("Save changes in \"") + chart + QStringLiteral("\"?"));
    ASSERT_TRUE(LoadDocumentFile(chart));
    EXPECT_EQ(LoadDocument.Blocks.size(), 2u);
    LoadDocument = DocumentRec{};
}

TEST_F(RecordCloseTest, CalculatedChannelsNotWrittenBackAskToo) {
    RecordBlock(300, 1);
    AnswerSave(File("calculated.qmc"));
    window->mnuSaveAs->trigger();
    ASSERT_FALSE(Modified);
    // The flag alone marks a channel as calculated but not written back; Modified stays false, so
    // only this flag can make the close ask.
    Document.Caches[0].Channels[1].Calculated = true;
    const std::size_t shown = dialogs.Dialogs().size();
    dialogs.AnswerMsgBox(IDCANCEL);
    EXPECT_FALSE(window->close());
    ASSERT_EQ(dialogs.Dialogs().size(), shown + 1);
    EXPECT_TRUE(dialogs.Dialogs()[shown].Text.startsWith(QStringLiteral("Save changes in ")));
    // Cleared again so the document no longer counts as holding calculated data.
    Document.Caches[0].Channels[1].Calculated = false;
}

TEST_F(RecordCloseTest, TheQuestionNamesTheFileOrUntitled) {
    struct Case {
        QString docFileName;
        QString named;
    };
    // An empty name and a four-character one such as "/a.q" both count as no name and show
    // "Untitled"; a full chart path is shown as it stands.
    const Case cases[] = {
        {QString(), QStringLiteral("Untitled")},
        {QStringLiteral("/a.q"), QStringLiteral("Untitled")},
        {QStringLiteral("/data/run.qmc"), QStringLiteral("/data/run.qmc")},
    };
    RecordBlock(100, 1);
    for (const Case& c : cases) {
        window->DocFileName = c.docFileName;
        // Cancel keeps the block, so each case starts from the same unsaved one-block document.
        dialogs.AnswerMsgBox(IDCANCEL);
        window->mnuNew->trigger();
        ASSERT_NE(LastDialog(), nullptr);
        EXPECT_EQ(LastDialog()->Text, QStringLiteral("Save changes in \"") + c.named + QStringLiteral("\"?"));
        EXPECT_EQ(Document.Header.BlockCount, 1);
    }
}

TEST_F(RecordCloseTest, ClosingWhileRecordingIsRefusedSilently) {
    // The first click starts a recording and the last one stops it, so the window is left idle.
    window->cmdStart->click();
    ASSERT_TRUE(Recording);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(dialogs.Dialogs().empty());
    EXPECT_TRUE(Recording);
    EXPECT_TRUE(window->tmrGet->isActive());
    EXPECT_EQ(adc.Stops, 0);
    EXPECT_TRUE(window->isVisible());
    // New and Open do nothing meanwhile either.
    window->ToolButton(QStringLiteral("New"))->trigger();
    window->ToolButton(QStringLiteral("Open"))->trigger();
    EXPECT_TRUE(dialogs.Dialogs().empty());
    window->cmdStart->click();
    EXPECT_FALSE(Recording);
}

// Yes after the save question lets New go on only if a chart file was really written: a setting
// file, a text export or a failed write leave the blocks in place.
TEST_F(RecordCloseTest, YesGoesOnOnlyWhenAChartWasWritten) {
    struct Case {
        const char* what;
        bool calculatedOnly;  // saved and unchanged but for a calculated channel
        const char* saveAs;   // the name Save As is given; nullptr: the document has its chart
        int commit;           // answer to the calculated-data question; 0: not asked
        bool goesOn;
    };
    const Case cases[] = {
        {"setting file", false, "view.qms", 0, false},
        {"text export", false, "blocks.txt", 0, false},
        {"chart in a missing folder", false, "missing/run.qmc", 0, false},
        {"chart", false, "run.qmc", 0, true},
        {"calculated, setting file", true, "view.qms", 0, false},
        {"calculated, commit cancelled", true, nullptr, IDCANCEL, false},
        {"calculated, chart without them", true, nullptr, IDNO, true},
        {"calculated, committed", true, nullptr, IDYES, true},
    };
    // The text export reports success, so the text case stays because the file is not a chart, not
    // because the write failed.
    SetTextExport([](QString&) { return true; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an empty document: one that goes on is cleared by New, one that
        // stays is cleared by the closing No.
        RecordBlock(100, 3);
        if (c.calculatedOnly) {
            Modified = false;
            Document.Caches[0].Channels[1].Calculated = true;
        }
        // With a name already given, Yes needs no file dialog, and the calculated-data question
        // comes next.
        if (!c.saveAs) window->DocFileName = File("calculated.qmc");
        const auto before = Images();

        // Answers are queued in the order they are asked: the save question, then the file name or
        // the calculated-data question, then the failure box.
        dialogs.AnswerMsgBox(IDYES);
        if (c.saveAs) AnswerSave(File(c.saveAs));
        if (c.commit) dialogs.AnswerMsgBox(c.commit);
        if (QByteArray(c.what).contains("missing")) dialogs.AnswerMsgBox(IDOK);  // the write's failure
        window->mnuNew->trigger();
        EXPECT_EQ(dialogs.Unanswered(), 0);

        if (c.goesOn) {
            EXPECT_TRUE(Document.Blocks.empty());
            continue;
        }
        EXPECT_TRUE(Images() == before);
        // Still unsaved: the next New asks again; No lets the blocks go.
        const std::size_t shown = dialogs.Dialogs().size();
        dialogs.AnswerMsgBox(IDNO);
        window->mnuNew->trigger();
        ASSERT_EQ(dialogs.Dialogs().size(), shown + 1);
        EXPECT_TRUE(Document.Blocks.empty());
    }
    // Removes the export stub so it does not reach later tests.
    SetTextExport({});
}
