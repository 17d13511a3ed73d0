// The notes window beside the main window: a title edit reaches the main
// window's block list at once, clicking the main window closes the notes
// and stores them, closing the main window after a note edit asks to save,
// and the values panel follows an edit of the block it describes.
#include "DocumentWindow.h"

#include "DocFile.h"
#include "dlgNotePad.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace {

class NotesWithMainWindowTest : public DocumentWindow {
protected:
    dlgNotePad* OpenNotes() {
        NotePadHost host;
        host.DocFileName = [this] { return window->DocFileName; };
        host.BlockChanged = [this](std::int16_t b) { window->BlockNotesChanged(b); };
        return dlgNotePad::Open(host);
    }
};

TEST_F(NotesWithMainWindowTest, ANoteEditMakesClosingTheMainWindowAskToSave) {
    RecordBlock(300, 1);
    const QString chart = File("notes-close.qmc");
    AnswerSave(chart);
    window->mnuSaveAs->trigger();
    ASSERT_FALSE(Modified);

    dlgNotePad* notes = OpenNotes();
    EXPECT_EQ(notes->windowTitle(), QStringLiteral("Notes - Block 1"));
    notes->txtTitle->setText(QStringLiteral("Baseline"));
    notes->txtNote->setPlainText(QStringLiteral("electrode moved at 12 s"));
    // The user clicks the main window: the notes go, and keep what was typed.
    QApplication::setActiveWindow(notes);
    QApplication::setActiveWindow(window.get());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dlgNotePad::Instance(), nullptr);
    EXPECT_EQ(window->lstBlocks->item(0)->text(), QStringLiteral("1.\tBaseline"));
    EXPECT_TRUE(Modified);

    const std::size_t shown = dialogs.Dialogs().size();
    dialogs.AnswerMsgBox(IDYES);
    EXPECT_TRUE(window->close());
    ASSERT_EQ(dialogs.Dialogs().size(), shown + 1);
    EXPECT_EQ(dialogs.Dialogs()[shown].Text, QStringLiteral("Save changes in \"") + chart + QStringLiteral("\"?"));
    ASSERT_TRUE(LoadDocumentFile(chart));
    EXPECT_EQ(LoadDocument.Blocks[0].Title, QStringLiteral("Baseline"));
    EXPECT_EQ(LoadDocument.Blocks[0].Note, QStringLiteral("electrode moved at 12 s"));
    LoadDocument = DocumentRec{};
}

TEST_F(NotesWithMainWindowTest, TheValuesPanelFollowsANoteEditOfTheBlockItDescribes) {
    RecordBlock(300, 1);
    RecordBlock(200, 2);
    window->lstBlocks->setCurrentRow(0);
    ASSERT_TRUE(window->pbValues->text().startsWith(QStringLiteral("Block 1\nTitle: \"")));

    // Opened by the main window's command, as the user does.
    window->mnuNotes->trigger();
    dlgNotePad* notes = dlgNotePad::Instance();
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(notes->ShownEntry(), 1);
    notes->txtTitle->setText(QStringLiteral("Baseline"));
    notes->lstBlocks->setCurrentRow(2);  // block 2: the panel still describes block 1
    EXPECT_TRUE(window->pbValues->text().startsWith(QStringLiteral("Block 1\nTitle: \"Baseline\"\n")))
        << window->pbValues->text().toStdString();
    EXPECT_EQ(window->lstBlocks->item(0)->text(), QStringLiteral("1.\tBaseline"));

    // A note alone shows too; a panel describing another block stays as it is.
    const QString first = window->pbValues->text();
    notes->txtNote->setPlainText(QStringLiteral("second run"));
    notes->lstBlocks->setCurrentRow(1);
    EXPECT_EQ(window->pbValues->text(), first);
    notes->txtNote->setPlainText(QStringLiteral("electrode moved"));
    notes->mnuClose->trigger();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->pbValues->text().endsWith(QStringLiteral("Note:\nelectrode moved")))
        << window->pbValues->text().toStdString();

    // Text that is no block's description is left alone.
    window->pbValues->setText(QStringLiteral("Selection in Block 1"));
    notes = OpenNotes();
    notes->txtTitle->setText(QStringLiteral("Rest"));
    notes->mnuClose->trigger();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->pbValues->text(), QStringLiteral("Selection in Block 1"));
    EXPECT_EQ(window->lstBlocks->item(0)->text(), QStringLiteral("1.\tRest"));
}

}  // namespace
