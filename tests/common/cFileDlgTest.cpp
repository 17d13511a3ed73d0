/*
 * Tests cFileDlg by driving its dialogs through a DialogScript, which answers file dialogs and
 * message boxes in the order they were queued and records each request it sees. Each test makes
 * files under the case folder, queues answers, calls ShowOpen or ShowSave, and then checks what
 * the dialog object reports and what the script recorded. A dialog with no answer left behaves as
 * if cancelled: a file dialog is not accepted, and a message box returns its negative or only
 * button, as the last test shows. Unanswered counts the dialogs that found no answer.
 */
#include "DialogScript.h"
#include "TestSupport.h"
#include "cFileDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Creates the folder, with any missing parents, under the current case's folder and returns its
// path. An existing folder is reused.
QString MakeFolder(const QString& name) {
    const QString path = quilltest::CaseFolder() + u'/' + name;
    QDir().mkpath(path);
    return path;
}

// Creates an empty file, or truncates one that exists. The ASSERT leaves only this helper, not the
// test that calls it.
void Touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

}  // namespace

TEST(cFileDlg, StartsInTheHomeFolderWithTheDefaultFlags) {
    cFileDlg dlg;
    // Without this guard, a home folder equal to the application folder would let the next check
    // pass for the wrong reason.
    ASSERT_NE(QDir::homePath(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(dlg.InitDir(), QDir::homePath());
    EXPECT_EQ(dlg.OpenFlags(), 0x1004);
    EXPECT_EQ(dlg.SaveFlags(), 0x2006);
    EXPECT_EQ(dlg.FilterIndex(), 0);
}

// Parsing stops at the first empty part, and a trailing name with no pattern is dropped. For
// example, "A|*.a|B" yields one pair, and "A||B|*.b" yields none because its second part is empty.
TEST(cFileDlg, FilterTextBecomesPairsUpToTheFirstEmptyPart) {
    struct Case {
        const char* text;
        std::size_t pairs;
    };
    const Case cases[] = {{"A|*.a|B|*.b;*.bb", 2}, {"A|*.a|B", 1}, {"A|*.a|", 1}, {"|*.a", 0}, {"A||B|*.b", 0}, {"", 0}};
    for (const Case& c : cases) {
        const auto pairs = cFileDlg::ParseFilter(QString::fromLatin1(c.text));
        EXPECT_EQ(pairs.size(), c.pairs) << c.text;
    }
    const auto pairs = cFileDlg::ParseFilter(QStringLiteral("A|*.a|B|*.b;*.bb"));
    EXPECT_EQ(pairs[1].first, QStringLiteral("B"));
    EXPECT_EQ(pairs[1].second, QStringLiteral("*.b;*.bb"));
}

// Which filter the dialog opens on and what FilterIndex reads afterwards.
TEST(cFileDlg, FilterIndexTable) {
    // x.a exists, so the open dialog's must-exist check accepts it in every case.
    const QString folder = MakeFolder(QStringLiteral("filters"));
    Touch(folder + QStringLiteral("/x.a"));
    struct Case {
        const char* filter;
        int preset;   // FilterIndex set before the dialog
        int shown;    // 0-based filter the dialog opens on
        int chosen;   // filter the user ends on (-1: leaves it)
        int after;    // FilterIndex afterwards
    };
    // A preset is 1-based while the shown filter is 0-based, so preset 3 opens on filter 2. A
    // preset of 0, a negative one or one past the list opens on the first filter. Afterwards
    // FilterIndex is the filter the user ends on plus one: for example, chosen 2 reads 3, and a
    // left filter reads its shown index plus one.
    const Case cases[] = {
        {"A|*.a|B|*.b|C|*.c", 0, 0, 2, 3},   // 0 opens on the first filter
        {"A|*.a|B|*.b|C|*.c", 2, 1, -1, 2},  // 1-based selection
        {"A|*.a|B|*.b|C|*.c", 3, 2, 0, 1},
        {"A|*.a|B|*.b|C|*.c", 4, 0, -1, 1},  // past the list: the first one
        {"A|*.a|B|*.b|C|*.c", -1, 0, -1, 1},
        {"", 0, 0, -1, 0},                   // no filter: nothing to choose
    };
    for (const Case& c : cases) {
        cFileDlg dlg;
        dlg.SetInitDir(folder);
        dlg.SetFilter(QString::fromLatin1(c.filter));
        dlg.SetFilterIndex(c.preset);
        DialogScript script;
        // The second argument is the 0-based filter the user ends on; -1 leaves it where it
        // opened.
        script.AnswerFile(folder + QStringLiteral("/x.a"), c.chosen);
        ASSERT_TRUE(dlg.ShowOpen()) << c.filter << " " << c.preset;
        ASSERT_EQ(script.Dialogs().size(), 1u);
        EXPECT_EQ(script.Dialogs()[0].File.FilterIndex, c.shown) << c.filter << " " << c.preset;
        EXPECT_EQ(dlg.FilterIndex(), c.after) << c.filter << " " << c.preset;
    }
}

TEST(cFileDlg, SameFilterKeepsTheChosenIndexAnotherResetsIt) {
    const QString folder = MakeFolder(QStringLiteral("same"));
    Touch(folder + QStringLiteral("/x.b"));
    cFileDlg dlg;
    dlg.SetInitDir(folder);
    const QString filter = QStringLiteral("A|*.a|B|*.b");
    dlg.SetFilter(filter);
    DialogScript script;
    script.AnswerFile(folder + QStringLiteral("/x.b"), 1);
    ASSERT_TRUE(dlg.ShowOpen());
    ASSERT_EQ(dlg.FilterIndex(), 2);
    // Setting the same filter text again keeps the index read back from the dialog, while
    // different text resets it to 0.
    dlg.SetFilter(filter);
    EXPECT_EQ(dlg.FilterIndex(), 2);
    dlg.SetFilter(QStringLiteral("C|*.c"));
    EXPECT_EQ(dlg.FilterIndex(), 0);
}

TEST(cFileDlg, SuccessfulSaveMovesTheFolderCancelKeepsEverything) {
    const QString folder = MakeFolder(QStringLiteral("data"));
    cFileDlg dlg;
    dlg.SetFilter(QStringLiteral("Chart|*.qmc"));
    dlg.SetDialogTitle(QStringLiteral("Save chart"));
    dlg.SetCustomName(QStringLiteral("proposed.qmc"));
    DialogScript script;
    script.AnswerFile(folder + QStringLiteral("/run1.qmc"));
    // The default save flags ask before creating a name that does not exist, so this answer is
    // consumed before ShowSave accepts.
    script.AnswerMsgBox(IDYES);  // create the new file
    ASSERT_TRUE(dlg.ShowSave());
    EXPECT_EQ(dlg.Filename(), folder + QStringLiteral("/run1.qmc"));
    EXPECT_EQ(dlg.FileTitle(), QStringLiteral("run1.qmc"));
    // After an accepted save, InitDir follows the saved file's folder, and the next dialog opens
    // there.
    EXPECT_EQ(dlg.InitDir(), folder);
    const FileDialogRequest& first = script.Dialogs()[0].File;
    EXPECT_TRUE(first.Save);
    EXPECT_EQ(first.Title, QStringLiteral("Save chart"));
    EXPECT_EQ(first.FileName, QStringLiteral("proposed.qmc"));

    // The title and the name were for one dialog; cancelling changes nothing.
    script.CancelFile();
    EXPECT_FALSE(dlg.ShowOpen());
    const FileDialogRequest& second = script.Dialogs().back().File;
    EXPECT_TRUE(second.Title.isEmpty());
    EXPECT_TRUE(second.FileName.isEmpty());
    EXPECT_EQ(second.Folder, folder);
    EXPECT_EQ(dlg.Filename(), folder + QStringLiteral("/run1.qmc"));
    EXPECT_EQ(dlg.FileTitle(), QStringLiteral("run1.qmc"));
    EXPECT_EQ(dlg.InitDir(), folder);
    // Zero means the file answer, the message-box answer and the cancel were each consumed by a
    // dialog.
    EXPECT_EQ(script.Unanswered(), 0);
}

// The dialog object lives for the whole run; a window that set itself as the
// owner and closed is not handed to the next dialog.
TEST(cFileDlg, AClosedOwnerIsNotUsedForTheNextDialog) {
    cFileDlg dlg;
    auto owner = std::make_unique<QWidget>();
    dlg.SethwndOwner(owner.get());
    DialogScript script;
    script.CancelFile();
    EXPECT_FALSE(dlg.ShowOpen());
    EXPECT_EQ(script.Dialogs().back().File.Owner, owner.get());

    // Once the owner widget is destroyed, the next request carries nullptr rather than a pointer
    // to the freed window.
    owner.reset();
    script.CancelFile();
    EXPECT_FALSE(dlg.ShowOpen());
    EXPECT_EQ(script.Dialogs().back().File.Owner, nullptr);
}

// The flags' prompts: a refused answer reopens the dialog on the name given.
TEST(cFileDlg, FlagsPromptBeforeAcceptingAName) {
    const QString folder = MakeFolder(QStringLiteral("flags"));
    const QString existing = folder + QStringLiteral("/old.qmc");
    const QString missing = folder + QStringLiteral("/new.qmc");
    Touch(existing);

    {  // overwrite prompt: No reopens, Yes accepts
        cFileDlg dlg;
        DialogScript script;
        script.AnswerFile(existing);
        script.AnswerMsgBox(IDNO);
        script.AnswerFile(existing);
        script.AnswerMsgBox(IDYES);
        ASSERT_TRUE(dlg.ShowSave());
        // The four entries are the file dialog, the refused overwrite box, the reopened dialog and
        // the accepted box. Entry 2 shows the dialog reopening on the name that was refused.
        ASSERT_EQ(script.Dialogs().size(), 4u);
        EXPECT_TRUE(script.Dialogs()[1].Text.contains(QStringLiteral("already exists")));
        // The low four bits of Style hold the button set.
        EXPECT_EQ(script.Dialogs()[1].Style & 0xF, MB_YESNO);
        EXPECT_EQ(script.Dialogs()[2].File.FileName, existing);
        EXPECT_EQ(dlg.Filename(), existing);
    }
    {  // create prompt: a No with nothing more to answer ends as a cancel
        cFileDlg dlg;
        DialogScript script;
        script.AnswerFile(missing);
        script.AnswerMsgBox(IDNO);
        EXPECT_FALSE(dlg.ShowSave());
        // The reopened file dialog finds no answer left and is cancelled, so at least the file
        // dialog and the box are recorded.
        ASSERT_GE(script.Dialogs().size(), 2u);
        EXPECT_TRUE(script.Dialogs()[1].Text.contains(QStringLiteral("does not exist")));
        // A cancelled first ShowSave leaves Filename empty on a new object.
        EXPECT_TRUE(dlg.Filename().isEmpty());
    }
    {  // must exist on open: a message, then the dialog again
        cFileDlg dlg;
        DialogScript script;
        script.AnswerFile(missing);
        script.AnswerFile(existing);
        // The missing name brings a message and a reopened dialog, which the second answer
        // satisfies: three records in all.
        ASSERT_TRUE(dlg.ShowOpen());
        ASSERT_EQ(script.Dialogs().size(), 3u);
        EXPECT_TRUE(script.Dialogs()[0].File.MustExist);
        EXPECT_TRUE(script.Dialogs()[1].Text.contains(QStringLiteral("File not found")));
        EXPECT_EQ(dlg.Filename(), existing);
    }
    {  // without flags any name passes silently
        cFileDlg dlg;
        // With no save flags there is neither a create nor an overwrite prompt, so a new or
        // existing name takes one dialog.
        dlg.SetSaveFlags(0);
        DialogScript script;
        script.AnswerFile(existing);
        ASSERT_TRUE(dlg.ShowSave());
        EXPECT_EQ(script.Dialogs().size(), 1u);
    }
}

// A name typed without an extension in the save dialog gets the chosen
// filter's; a name with one, a filter without one and the open dialog keep it.
TEST(cFileDlg, SaveAddsTheChosenFiltersExtensionToABareName) {
    const QString folder = MakeFolder(QStringLiteral("extension"));
    Touch(folder + QStringLiteral("/old.bin"));
    struct Case {
        const char* filter;
        const char* typed;
        int chosen;         // 0-based filter the user ends on
        const char* saved;  // name the dialog gives back
        bool replacing;     // the overwrite question is asked about the final name
    };
    // The added extension comes from the chosen filter's first pattern when that pattern is a
    // plain "*.ext": "*.qmc;*.qms" gives .qmc. Wildcard patterns such as "*.*" or "a*.x?" add
    // nothing. "old" becomes old.bin, which exists, so the overwrite question is asked about that
    // final name.
    const Case cases[] = {
        {"Binary file (*.bin)|*.bin|Data only file (*.dat)|*.dat", "spool", 0, "spool.bin", false},
        {"Binary file (*.bin)|*.bin|Data only file (*.dat)|*.dat", "spool", 1, "spool.dat", false},
        {"Binary file (*.bin)|*.bin|Data only file (*.dat)|*.dat", "old", 0, "old.bin", true},
        {"Binary file (*.bin)|*.bin|Data only file (*.dat)|*.dat", "data.txt", 0, "data.txt", false},
        {"Text Data File(*.txt)|*.txt|Image File (*.bmp)|*.bmp", "Histogram_B1_Ch3", 1, "Histogram_B1_Ch3.bmp", false},
        {"Text Data File(*.txt)|*.txt|Image File (*.bmp)|*.bmp", "Histogram_B1_Ch3", 0, "Histogram_B1_Ch3.txt", false},
        {"Charts (*.qmc;*.qms)|*.qmc;*.qms", "run", 0, "run.qmc", false},
        {"All Files (*.*)|*.*", "notes", 0, "notes", false},
        {"Some (a*.x?)|a*.x?", "notes", 0, "notes", false},
        {"", "plain", 0, "plain", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SCOPED_TRACE(c.filter);
        cFileDlg dlg;
        // Only the overwrite prompt is set, so new names pass without a create question and take
        // one dialog.
        dlg.SetSaveFlags(OFN_OVERWRITEPROMPT);
        dlg.SetInitDir(folder);
        dlg.SetFilter(QString::fromLatin1(c.filter));
        DialogScript script;
        script.AnswerFile(folder + u'/' + QString::fromLatin1(c.typed), c.chosen);
        if (c.replacing) script.AnswerMsgBox(IDYES);
        ASSERT_TRUE(dlg.ShowSave());
        EXPECT_EQ(dlg.Filename(), folder + u'/' + QString::fromLatin1(c.saved));
        EXPECT_EQ(dlg.FileTitle(), QString::fromLatin1(c.saved));
        EXPECT_EQ(script.Dialogs().size(), c.replacing ? 2u : 1u);
        if (c.replacing) {
            // The message begins with the full path of the extended name, not the name as typed.
            EXPECT_TRUE(script.Dialogs()[1].Text.startsWith(folder + QStringLiteral("/old.bin already")));
        }
    }
    // Opening takes the name as typed.
    Touch(folder + QStringLiteral("/bare"));
    cFileDlg dlg;
    dlg.SetFilter(QStringLiteral("Binary file (*.bin)|*.bin"));
    DialogScript script;
    script.AnswerFile(folder + QStringLiteral("/bare"));
    // bare exists, so the open dialog's must-exist check passes and no extension is added.
    ASSERT_TRUE(dlg.ShowOpen());
    EXPECT_EQ(dlg.Filename(), folder + QStringLiteral("/bare"));
}

TEST(cFileDlg, ExtractPathAndTitle) {
    struct Case {
        const char* name;
        const char* path;
        const char* title;
    };
    // ExtractPath keeps the trailing slash. A name without a slash comes back whole as both path
    // and title, and a path ending in a slash has an empty title.
    const Case cases[] = {
        {"data.qmc", "data.qmc", "data.qmc"},
        {"/home/u/data/", "/home/u/data/", ""},
        {"/home/u/run1.qmc", "/home/u/", "run1.qmc"},
        {"/", "/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cFileDlg::ExtractPath(QString::fromLatin1(c.name)), QString::fromLatin1(c.path)) << c.name;
        EXPECT_EQ(cFileDlg::ExtractFileTitle(QString::fromLatin1(c.name)), QString::fromLatin1(c.title)) << c.name;
    }
}

TEST(DialogScript, RecordsBoxesAndCancelsWhatItCannotAnswer) {
    DialogScript script;
    script.AnswerMsgBox(IDYES);
    // The queued IDYES answers this box, and its title and style are recorded.
    EXPECT_EQ(MsgBox(QStringLiteral("Save changes?"), MB_YESNOCANCEL | MB_ICONQUESTION, QStringLiteral("T")), IDYES);
    // With nothing queued, a Yes/No box answers IDNO, an OK box answers IDOK, and a file dialog is
    // not accepted. These three count as unanswered.
    EXPECT_EQ(MsgBox(QStringLiteral("Again?"), MB_YESNO), IDNO);
    EXPECT_EQ(MsgBox(QStringLiteral("Done")), IDOK);
    EXPECT_FALSE(ShowFileDialog(FileDialogRequest{}).Accepted);
    ASSERT_EQ(script.Dialogs().size(), 4u);
    EXPECT_EQ(script.Dialogs()[0].Title, QStringLiteral("T"));
    EXPECT_EQ(script.Dialogs()[0].Style, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(script.Unanswered(), 3);
}
