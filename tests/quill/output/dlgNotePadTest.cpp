// The notes window: the entries it lists and opens on, storing on every
// switch and close (a change marks the document modified), the Insert items,
// Copy All Notes, closing itself when another window of the program becomes
// active, its placement, notes that survive a save, a note too long for the
// document file refused before anything is lost, the warning for characters
// the file cannot hold, and the note box taking the keyboard on opening.
#include "dlgNotePad.h"

#include "BlockStore.h"
#include "DialogScript.h"
#include "DocFile.h"
#include "DocumentFormats.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "ProgramSettings.h"
#include "TestSupport.h"
#include "UnkeptTextWarning.h"
#include "cRegistry.h"
#include "mMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Each case starts from fresh program state: formats, document defaults and registry set up again,
// the prepared next-block texts and the modified flag cleared, and no notes window left from an
// earlier case. The host hands the window the fixture's fileName and records into updated each
// block index the window reports as changed.
class dlgNotePadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The C locale keeps number and date texts independent of the machine, since the cases
        // compare formatted strings.
        QLocale::setDefault(QLocale::c());
        AppTitle = QStringLiteral("Quillmeter");
        InitFormats(AppTitle);
        InitScaleSteps();
        InitDocumentDefaults();
        InitRegistry();
        // These globals are written by the notes window when it stores an entry; clearing them
        // keeps one case's stores from showing in the next.
        NextBlockTitle.clear();
        NextBlockNote.clear();
        Modified = false;
        // A notes window left by another case would keep that case's host and
        // texts; it goes unclosed, as closing stores into that case's document.
        if (dlgNotePad* left = dlgNotePad::Instance()) {
            // deleteLater only posts the deletion; sending the posted DeferredDelete events runs
            // it now, so Instance() is already null at the check below.
            left->deleteLater();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ASSERT_EQ(dlgNotePad::Instance(), nullptr);
        // Both callbacks capture this, so a case changes what the window sees by assigning
        // fileName, and reads what it reported from updated.
        host.DocFileName = [this] { return fileName; };
        host.BlockChanged = [this](std::int16_t b) { updated.push_back(b); };
    }
    void TearDown() override {
        // Emptying the note box first lets the close go through even when a case left a note too
        // long for the file; that note would refuse the close and keep the window alive.
        if (dlgNotePad* window = dlgNotePad::Instance()) {
            window->txtNote->setPlainText(QString());
            window->close();
        }
        // Events are processed first so a close still pending finishes; then the posted deletion
        // runs.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Both records go back to defaults so blocks, notes and loaded data don't carry into the
        // next case.
        Document = DocumentRec{};
        LoadDocument = DocumentRec{};
    }

    // Blocks of 3 samples of one channel, titled as given.
    static void MakeBlocks(std::vector<const char*> titles, std::int16_t current) {
        // Called again here so that blocks are pushed onto the defaults and not onto blocks left
        // by a previous call.
        InitDocumentDefaults();
        for (const char* title : titles) {
            BlockRec b;
            b.Columns = 1;
            b.ChannelOf = {0};
            b.Scale = {1.0f};
            b.Offset = {0.0f};
            // Rate 1000, Samples 3 and the ADC name "Oscill" are the facts the Insert items are
            // checked against, e.g. "1 kHz", "3" and "Oscill".
            b.Rate = 1000;
            b.Bits = 16;
            b.Start = 45000.5;
            b.Title = QString::fromUtf8(title);
            b.ADCName = QStringLiteral("Oscill");
            PageRec page;
            page.Count = 3;
            page.Data.Reset(1, PageSamples);
            b.Samples = 3;
            b.Pages = {page};
            b.PageCount = 1;
            Document.Blocks.push_back(std::move(b));
        }
        // The header is kept in step with Blocks: for two titles BlockCount is 2 and TotalSamples
        // is 3 * 2 = 6.
        Document.Header.BlockCount = static_cast<std::int16_t>(titles.size());
        Document.Header.CurBlock = current;
        Document.Header.TotalSamples = 3 * static_cast<std::int32_t>(titles.size());
        // One cache per block, each refilled from its block after all blocks are in place.
        Document.Caches.assign(titles.size(), BlockCache{});
        for (std::size_t b = 0; b < titles.size(); ++b) ReloadBlockCaches(static_cast<std::int16_t>(b));
    }

    // Reads the list texts in row order; for blocks "first" and "second" that gives Common,
    // "1.\tfirst", "2.\tsecond", "<New Block>".
    static QStringList Entries(const dlgNotePad& window) {
        QStringList list;
        for (int i = 0; i < window.lstBlocks->count(); ++i) list << window.lstBlocks->item(i)->text();
        return list;
    }

    // Callbacks given to dlgNotePad::Open; every Open in a case uses this same host.
    NotePadHost host;
    QString fileName;
    // Block indexes reported through BlockChanged, in order, one per stored block change.
    std::vector<std::int16_t> updated;
    // Answers the message boxes queued with AnswerMsgBox and records each dialog shown.
    DialogScript dialogs;
};

// With no blocks and CurBlock at -1 only Common and <New Block> are listed. The window opens on
// row 0, showing the placeholder title "Untitled" in a disabled title box.
TEST_F(dlgNotePadTest, ADocumentWithoutBlocksOpensOnCommon) {
    InitDocumentDefaults();
    Document.Header.CurBlock = -1;
    dlgNotePad* window = dlgNotePad::Open(host);
    EXPECT_EQ(Entries(*window), (QStringList{QStringLiteral("Common"), QStringLiteral("<New Block>")}));
    EXPECT_EQ(window->ShownEntry(), 0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Notes - Untitled"));
    EXPECT_EQ(window->txtTitle->text(), QStringLiteral("Untitled"));
    EXPECT_FALSE(window->txtTitle->isEnabled());
    // Items 2 to 8 write facts of a block, so with Common shown none of them may be enabled.
    for (int k = 2; k < 9; ++k) EXPECT_FALSE(window->mnuInsert[k]->isEnabled()) << k;
    window->mnuInsert[0]->trigger();  // Date works everywhere
    EXPECT_EQ(window->txtNote->toPlainText(), ShortDateText(QDate::currentDate()) + QLatin1Char(' '));
    // A second Open returns the window already open instead of making another.
    EXPECT_EQ(dlgNotePad::Open(host), window);  // one window at a time
}

// Rows are Common, then one per block, then <New Block>. So with CurBlock 1 the window opens on
// row 2, and moving away from a row stores what its boxes hold.
TEST_F(dlgNotePadTest, SwitchingEntriesStoresTheEditedTexts) {
    MakeBlocks({"first", "second"}, 1);
    fileName = QStringLiteral("/data/run.qmc");
    dlgNotePad* window = dlgNotePad::Open(host);
    EXPECT_EQ(Entries(*window), (QStringList{QStringLiteral("Common"), QStringLiteral("1.\tfirst"),
                                             QStringLiteral("2.\tsecond"), QStringLiteral("<New Block>")}));
    ASSERT_EQ(window->ShownEntry(), 2);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Notes - Block 2"));
    EXPECT_EQ(window->txtTitle->selectedText(), QStringLiteral("second"));
    EXPECT_TRUE(window->mnuInsert[8]->isEnabled());

    window->txtTitle->setText(QStringLiteral("renamed"));
    window->txtNote->setPlainText(QStringLiteral("block note"));
    // Leaving row 2 stores into Blocks[1]. It sets Modified, reports block 1 once, rewrites that
    // row's text and shows Common, whose window title carries fileName.
    window->lstBlocks->setCurrentRow(0);
    EXPECT_EQ(Document.Blocks[1].Title, QStringLiteral("renamed"));
    EXPECT_EQ(Document.Blocks[1].Note, QStringLiteral("block note"));
    EXPECT_TRUE(Modified);
    EXPECT_EQ(updated, std::vector<std::int16_t>{1});
    EXPECT_EQ(window->lstBlocks->item(2)->text(), QStringLiteral("2.\trenamed"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Notes - /data/run.qmc"));

    // The common note is stored, its title box never.
    Modified = false;
    // On Common the title box shows the file name, so anything typed there is dropped while the
    // note box goes to Header.Notes.
    window->txtTitle->setText(QStringLiteral("ignored"));
    window->txtNote->setPlainText(QStringLiteral("common"));
    window->lstBlocks->setCurrentRow(3);
    EXPECT_EQ(Document.Header.Notes, QStringLiteral("common"));
    EXPECT_TRUE(Modified);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Notes - <New Block>"));
    for (int k = 2; k < 9; ++k) EXPECT_FALSE(window->mnuInsert[k]->isEnabled()) << k;

    // The next block's texts are no part of the document.
    Modified = false;
    // Texts typed on <New Block> go to NextBlockTitle and NextBlockNote, which belong to no saved
    // block, so Modified stays false.
    window->txtTitle->setText(QStringLiteral("next"));
    window->txtNote->setPlainText(QStringLiteral("prepared"));
    // Set behind the window's back with a CR LF pair. When row 1 is shown and left unedited below,
    // line ends alone must not count as an edit.
    Document.Blocks[0].Note = QStringLiteral("two\r\nlines");
    window->lstBlocks->setCurrentRow(1);
    EXPECT_EQ(NextBlockTitle, QStringLiteral("next"));
    EXPECT_EQ(NextBlockNote, QStringLiteral("prepared"));
    EXPECT_FALSE(Modified);

    // Showing an entry without editing it changes nothing, line ends included.
    window->lstBlocks->setCurrentRow(2);
    EXPECT_FALSE(Modified);
    EXPECT_EQ(updated.size(), 1u);
}

// The note box must hold the focus and a cursor at its start: typed text lands before the stored
// "kept".
TEST_F(dlgNotePadTest, OpensWithTheNoteBoxReadyForTyping) {
    MakeBlocks({"one"}, 0);
    Document.Blocks[0].Note = QStringLiteral("kept");
    dlgNotePad* window = dlgNotePad::Open(host);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(window->isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), window->txtNote);
    for (const QChar c : QStringLiteral("typed ")) {
        // Key code 0 with text only: the character comes from the event's text, as for plain
        // typing.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(QApplication::focusWidget(), &key);
    }
    EXPECT_EQ(window->txtNote->toPlainText(), QStringLiteral("typed kept"));
}

// Each case sets both boxes and checks which warning shows and the characters it names. Each
// character is named once, in order of first use, at most eight before an ellipsis. For example,
// "Grüße, Jürgen" names "ü ß", and ten Greek letters name eight.
TEST_F(dlgNotePadTest, TextTheFileCannotHoldIsPointedOutBeforeTheSave) {
    MakeBlocks({"one"}, 0);
    // A file name outside the file's character set: Common shows it as its title, yet no warning
    // may appear, since that title is never saved.
    fileName = QStringLiteral("/data/Grüße.qmc");
    dlgNotePad* window = dlgNotePad::Open(host);
    struct Case {
        const char* what;
        QString title, note;
        QString titleNamed, noteNamed;  // empty: no warning
    };
    const Case cases[] = {
        {"Cyrillic, signs of the code page and a typed question mark", QStringLiteral("Пуск 1"),
         QStringLiteral("мг/л – № 5 € why?"), {}, {}},
        {"umlauts in the title", QStringLiteral("Grüße, Jürgen"), QStringLiteral("ok"), QStringLiteral("ü ß"), {}},
        {"CJK and an emoji in the note, each named once", QStringLiteral("ok"),
         QStringLiteral("温度 \U0001F600 温"), {}, QStringLiteral("温 度 \U0001F600")},
        {"many characters: eight named", QStringLiteral("ok"), QStringLiteral("αβγδεζηθικ"), {},
         QStringLiteral("α β γ δ ε ζ η θ \u2026")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->txtTitle->setText(c.title);
        window->txtNote->setPlainText(c.note);
        EXPECT_EQ(window->lblTitleWarning->isVisible(), !c.titleNamed.isEmpty());
        EXPECT_EQ(window->lblNoteWarning->isVisible(), !c.noteNamed.isEmpty());
        if (!c.titleNamed.isEmpty()) {
            EXPECT_TRUE(window->lblTitleWarning->text().endsWith(": " + c.titleNamed));
        }
        if (!c.noteNamed.isEmpty()) {
            EXPECT_TRUE(window->lblNoteWarning->text().endsWith(": " + c.noteNamed))
                << window->lblNoteWarning->text().toStdString();
        }
    }
    // The warning names what a save does to the text.
    window->txtTitle->setText(QStringLiteral("ü"));
    // "?" in quotes tells the user what each such character turns into on saving.
    EXPECT_TRUE(window->lblTitleWarning->text().contains(QStringLiteral("\"?\"")));

    // An entry shown with such text warns at once; the file name of "Common"
    // is never saved, its note is.
    window->lstBlocks->setCurrentRow(0);
    EXPECT_EQ(window->txtTitle->text(), fileName);
    EXPECT_FALSE(window->lblTitleWarning->isVisible());
    EXPECT_FALSE(window->lblNoteWarning->isVisible());
    window->txtNote->setPlainText(QStringLiteral("Ωmega"));
    EXPECT_TRUE(window->lblNoteWarning->isVisible());
    window->lstBlocks->setCurrentRow(1);
    EXPECT_EQ(window->txtTitle->text(), QStringLiteral("ü"));
    EXPECT_TRUE(window->lblTitleWarning->isVisible());
    window->lstBlocks->setCurrentRow(2);  // "<New Block>": its texts go into the next block
    window->txtTitle->setText(QStringLiteral("naïve"));
    EXPECT_TRUE(window->lblTitleWarning->isVisible());
}

// The cursor sits between "<" and ">" before each item runs, so each item inserts at the cursor
// followed by a space, giving "<text >".
TEST_F(dlgNotePadTest, InsertItemsWriteTheBlocksFacts) {
    MakeBlocks({"one"}, 0);
    dlgNotePad* window = dlgNotePad::Open(host);
    struct Case {
        int item;
        QString text;
    };
    const BlockRec& b = Document.Blocks[0];
    const Case cases[] = {
        {2, ShortDateText(DateTimeFromDate(b.Start).date())}, {3, LongTimeText(DateTimeFromDate(b.Start).time())},
        {4, QStringLiteral("1 kHz")},  {5, FormatSeconds(0.001)}, {6, FormatSeconds(0.002)},
        {7, QStringLiteral("3")},       {8, QStringLiteral("Oscill")},
    };
    for (const Case& c : cases) {
        window->txtNote->setPlainText(QStringLiteral("<>"));
        QTextCursor cursor = window->txtNote->textCursor();
        cursor.setPosition(1);
        window->txtNote->setTextCursor(cursor);
        window->mnuInsert[c.item]->trigger();
        EXPECT_EQ(window->txtNote->toPlainText(), QStringLiteral("<") + c.text + QStringLiteral(" >")) << c.item;
    }
}

// With empty titles and an empty common note, each block gives "Block n" and a blank line, and no
// common part is written.
TEST_F(dlgNotePadTest, CopyAllNotesEndsEveryBlockWithAnEmptyLine) {
    MakeBlocks({"", ""}, 0);
    dlgNotePad* window = dlgNotePad::Open(host);
    window->mnuCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Block 1\r\n\r\nBlock 2\r\n\r\n"));

    // The shown entry is stored first; the prepared next-block texts stay out.
    window->txtTitle->setText(QStringLiteral("Rest"));
    window->txtNote->setPlainText(QStringLiteral("calm\r\n"));
    NextBlockNote = QStringLiteral("not copied");
    // Set directly while block 1 is shown: storing that block leaves the common note alone. The
    // copy then starts with it and a blank line, before "Block 1:\tRest".
    Document.Header.Notes = QStringLiteral("Patient 7");
    window->mnuCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Patient 7\r\n\r\nBlock 1:\tRest\r\ncalm\r\n\r\nBlock 2\r\n\r\n"));
}

// Activating another top-level window of the program closes the notes window. It stores the shown
// entry on the way, so the typed note reaches Blocks[0] and sets Modified.
TEST_F(dlgNotePadTest, AnotherWindowOfTheProgramClosesItAndTheEntryIsStored) {
    MakeBlocks({"one"}, 0);
    QWidget other;
    other.show();
    dlgNotePad* window = dlgNotePad::Open(host);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(window->isActiveWindow());
    window->txtNote->setPlainText(QStringLiteral("typed before leaving"));
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dlgNotePad::Instance(), nullptr);
    EXPECT_EQ(Document.Blocks[0].Note, QStringLiteral("typed before leaving"));
    EXPECT_TRUE(Modified);

    // Escape closes it from the note box too.
    window = dlgNotePad::Open(host);
    // Reopening shows the note stored by that close, since it now lives in the document.
    EXPECT_EQ(window->txtNote->toPlainText(), QStringLiteral("typed before leaving"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window->txtNote, &escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dlgNotePad::Instance(), nullptr);
}

// Placement is kept under RegKey\Notepad, with sizes in twips. At 96 dpi a twip factor of 1440 /
// 96 = 15 turns a width of 420 pixels into 6300.
TEST_F(dlgNotePadTest, PlacementIsKeptBetweenOpenings) {
    MakeBlocks({"one"}, 0);
    cRegistry& registry = ProgramRegistry();
    const QString key = RegKey + QStringLiteral("\\Notepad");
    // The key is deleted first so that Open itself must write it, including the marker checked
    // below.
    registry.DeleteKey(HKEY_CURRENT_USER, key);
    dlgNotePad* window = dlgNotePad::Open(host);
    QString marker;
    EXPECT_TRUE(registry.GetStringValue(HKEY_CURRENT_USER, key, QString(), marker));
    EXPECT_EQ(marker, QStringLiteral("Notepad Window"));
    const double twips = 1440.0 / window->logicalDpiX();
    window->resize(420, 260);
    window->move(30, 40);
    window->mnuClose->trigger();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qint32 state = -1, width = 0;
    registry.GetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("State"), state);
    registry.GetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("Width"), width);
    // State 0 is recorded for a normal window, 2 for a maximized one.
    EXPECT_EQ(state, 0);
    EXPECT_EQ(width, qRound(420 * twips));

    window = dlgNotePad::Open(host);
    EXPECT_EQ(window->size(), QSize(420, 260));
    window->showMaximized();
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    registry.GetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("State"), state);
    registry.GetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("Width"), width);
    EXPECT_EQ(state, 2);
    // A maximized close keeps the normal width, so reopening can restore 420 by 260 before
    // maximizing.
    EXPECT_EQ(width, qRound(420 * twips));  // the normal rectangle stays
    window = dlgNotePad::Open(host);
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
}

// The close stores the common note before the save. The block's "\n" comes back from the file as
// "\r\n", and the Cyrillic title is read back intact.
TEST_F(dlgNotePadTest, NotesSurviveSaveAndReopen) {
    MakeBlocks({"one", "two"}, 1);
    dlgNotePad* window = dlgNotePad::Open(host);
    window->txtTitle->setText(QStringLiteral("Пуск"));
    window->txtNote->setPlainText(QStringLiteral("line 1\nline 2"));
    window->lstBlocks->setCurrentRow(0);
    window->txtNote->setPlainText(QStringLiteral("document note"));
    window->mnuClose->trigger();
    const QString chart = quilltest::CaseFolder() + QStringLiteral("/notes.qmc");
    ASSERT_TRUE(SaveDocumentFile(chart));
    ASSERT_TRUE(LoadDocumentFile(chart));
    EXPECT_EQ(LoadDocument.Header.Notes, QStringLiteral("document note"));
    ASSERT_EQ(LoadDocument.Blocks.size(), 2u);
    EXPECT_EQ(LoadDocument.Blocks[1].Title, QStringLiteral("Пуск"));
    EXPECT_EQ(LoadDocument.Blocks[1].Note, QStringLiteral("line 1\r\nline 2"));
}

// 70000 characters is over the file's limit of 65535. Both the switch and the close must refuse
// with one warning each, leaving the document and Modified untouched.
TEST_F(dlgNotePadTest, ANoteTooLongForTheFileIsRefusedBeforeAnythingIsLost) {
    MakeBlocks({"one", "two"}, 0);
    Document.Blocks[0].Note = QStringLiteral("kept");
    dlgNotePad* window = dlgNotePad::Open(host);
    const QString tooLong(70000, QLatin1Char('x'));
    window->txtNote->setPlainText(tooLong);

    // Queued before the switch so the refusal's message box is answered with OK.
    dialogs.AnswerMsgBox(IDOK);
    window->lstBlocks->setCurrentRow(2);
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_EQ(dialogs.Dialogs()[0].Style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(dialogs.Dialogs()[0].Text.contains(QStringLiteral("65535")));
    EXPECT_EQ(window->ShownEntry(), 1);  // still on the block, with the text in its box
    EXPECT_EQ(window->lstBlocks->currentRow(), 1);
    EXPECT_EQ(window->txtNote->toPlainText(), tooLong);
    EXPECT_EQ(Document.Blocks[0].Note, QStringLiteral("kept"));
    EXPECT_FALSE(Modified);

    // Closing is refused as well, until the note fits.
    dialogs.AnswerMsgBox(IDOK);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(dlgNotePad::Instance(), window);
    // A note of exactly 65535 characters fits: the close succeeds and stores it whole into
    // Blocks[0].
    window->txtNote->setPlainText(tooLong.left(65535));
    EXPECT_TRUE(window->close());
    EXPECT_EQ(Document.Blocks[0].Note.size(), 65535);
    // Both queued OK answers were taken, one by the refused switch and one by the refused close.
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

}  // namespace
