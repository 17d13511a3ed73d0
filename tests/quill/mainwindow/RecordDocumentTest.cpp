// The main window's File commands on recorded documents: a chart saved and
// opened again, New and its save question, Append, the routing of Open by
// file type, imports and setting files, and Save and Save As with their
// failures.
#include "DocumentWindow.h"

#include "BlockStore.h"
#include "CalculatedPoints.h"
#include "ChartView.h"
#include "DocFile.h"
#include "FileCallFailure.h"
#include "FileSizeLimit.h"
#include "Formats.h"
#include "OpenProgress.h"
#include "PictureBox.h"
#include "TestFiles.h"
#include "mFile.h"

#include "MenuButton.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <cstring>

namespace {

using Filters = std::vector<std::pair<QString, QString>>;

const Filters kAllFilters = {
    {QStringLiteral("Data Files (*.qmc,*.bin,*.dat,*.txt,*.wav)"), QStringLiteral("*.qmc;*.bin;*.dat;*.txt;*.wav")},
    {QStringLiteral("Quillmeter Chart Files (*.qmc)"), QStringLiteral("*.qmc")},
    {QStringLiteral("Quillmeter Setting Files (*.qms)"), QStringLiteral("*.qms")},
    {QStringLiteral("Binary Files (*.bin,*.dat)"), QStringLiteral("*.bin;*.dat")},
    {QStringLiteral("Text Files (*.txt)"), QStringLiteral("*.txt")},
    {QStringLiteral("Sound Files (*.wav)"), QStringLiteral("*.wav")},
};

Filters Pick(std::initializer_list<int> indexes) {
    Filters picked;
    for (int i : indexes) picked.push_back(kAllFilters[i]);
    return picked;
}

// A recording file as the stand-alone recorder writes it: channels 1 and 3.
QString WriteRecordingFile(const QString& path, int frames) {
    InitRecordingFile();
    RecordingFile().BytesPerFrame = 0;
    RecordingFile().ByteCountPos = 0;
    RecordingFile().DataHeader.ByteCount = 0;
    RecordingFile().TotalFrames = 0;
    RecordingFile().LastFrames = 0;
    RecordingFile().BinaryOutput = true;
    RecordingFile().OutputFile = path;
    RecordingFile().RecordingHeader.SampleRate = 250.0f;
    RecordingFile().ChannelRecords[1].Scale = 0.5f;
    RecordingFile().ChannelRecords[3].Scale = 0.25f;
    if (!CreateRecordingFile()) return {};
    std::vector<std::int16_t> poll = {1, 3};
    for (int k = 0; k < frames; ++k) {
        poll.push_back(static_cast<std::int16_t>(k));
        poll.push_back(static_cast<std::int16_t>(-k));
    }
    WriteRecordingBlock(poll.data(), 2, frames);
    CloseRecordingFile();
    return path;
}

bool Blank(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != qRgb(255, 255, 255)) return false;
    return true;
}

class RecordDocumentTest : public DocumentWindow {
protected:
    // other.qmc (3000 samples) saved and closed, then kept.qmc (400) saved
    // and left open: the names of the two.
    std::pair<QString, QString> SaveTwoChartsKeepingTheSecondOpen() {
        RecordBlock(3000, 2);
        const QString other = File("other.qmc");
        AnswerSave(other);
        window->mnuSaveAs->trigger();
        window->mnuNew->trigger();
        RecordBlock(400, 7);
        const QString chart = File("kept.qmc");
        AnswerSave(chart);
        window->mnuSaveAs->trigger();
        return {other, chart};
    }
};

}  // namespace

TEST_F(RecordDocumentTest, SavedChartComesBackWhenOpened) {
    RecordBlock(20000, 1);  // two pages
    RecordBlock(300, 2);
    window->ToolButton(QStringLiteral("tbTime(4)"))->trigger();
    ASSERT_EQ(Document.Header.TimeScale, 1);
    const auto saved = Images();
    ASSERT_TRUE(Consistent());
    ASSERT_TRUE(Modified);

    // Save As: the chart, setting and text filters, the title proposed.
    const QString chart = File("run.qmc");
    AnswerSave(chart);
    window->mnuSaveAs->trigger();
    ASSERT_FALSE(dialogs.Dialogs().empty());
    const FileDialogRequest save = dialogs.Dialogs()[0].File;
    EXPECT_TRUE(save.Save);
    EXPECT_EQ(save.Owner, window->pbGraph);
    EXPECT_EQ(save.Filters, Pick({1, 2, 4}));
    EXPECT_EQ(save.FilterIndex, 0);
    EXPECT_EQ(save.FileName, QStringLiteral("Untitled"));
    EXPECT_TRUE(QFile::exists(chart));
    EXPECT_FALSE(Modified);
    EXPECT_EQ(window->DocFileName, chart);
    EXPECT_EQ(window->DocFileTitle, QStringLiteral("Untitled"));
    EXPECT_EQ(window->windowTitle(), Caption(chart));

    // New on a saved document asks nothing; the blocks go, the settings stay.
    const std::size_t shown = dialogs.Dialogs().size();
    window->mnuNew->trigger();
    EXPECT_EQ(dialogs.Dialogs().size(), shown);
    EXPECT_EQ(Document.Header.BlockCount, 0);
    EXPECT_TRUE(Document.Blocks.empty());
    EXPECT_EQ(window->lstBlocks->count(), 0);
    EXPECT_EQ(window->windowTitle(), Caption(QStringLiteral("Untitled")));
    EXPECT_TRUE(window->DocFileName.isEmpty());
    EXPECT_FALSE(window->mnuSave->isEnabled());
    EXPECT_EQ(Document.Header.TimeScale, 1);

    // What the file must restore: the time scale; and a converter slower than the stored rate.
    window->mnuTScale[0]->trigger();
    adc.RateMaxValue = 500;
    ReadADCInfo();

    dialogs.AnswerFile(chart);
    window->mnuOpen->trigger();
    const FileDialogRequest open = dialogs.Dialogs().back().File;
    EXPECT_FALSE(open.Save);
    EXPECT_EQ(open.Owner, window.get());
    EXPECT_EQ(open.Filters, kAllFilters);
    EXPECT_TRUE(open.MustExist);
    EXPECT_EQ(dialogs.Unanswered(), 0);

    EXPECT_TRUE(Consistent());
    EXPECT_TRUE(Images() == saved);
    EXPECT_TRUE(ListShowsBlocks());
    EXPECT_EQ(Document.Header.CurBlock, 1);
    EXPECT_EQ(window->lstBlocks->currentRow(), 1);
    EXPECT_EQ(window->windowTitle(), Caption(chart));
    EXPECT_EQ(window->DocFileName, chart);
    EXPECT_EQ(window->DocFileTitle, QStringLiteral("Untitled"));
    EXPECT_FALSE(Modified);
    EXPECT_EQ(Document.Header.TimeScale, 1);
    EXPECT_TRUE(window->mnuTScale[1]->isChecked());
    EXPECT_FALSE(window->mnuTScale[0]->isChecked());
    EXPECT_EQ(window->btnTZoom->Caption(), QStringLiteral("2:1"));
    EXPECT_EQ(window->View.SamplesPerPixel, 2);
    EXPECT_EQ(Document.Header.Rate, 500.0f);
    EXPECT_TRUE(window->mnuRateMax->isChecked());
    EXPECT_EQ(window->lblRate->text(), QStringLiteral("Rate: ") + FormatRate(500.0f));
    EXPECT_TRUE(window->mnuSave->isEnabled());
    EXPECT_TRUE(window->mnuAppend->isEnabled());
    EXPECT_FALSE(Blank(window->pbGraph->Image));
    EXPECT_TRUE(LoadDocument.Blocks.empty());
}

TEST_F(RecordDocumentTest, NewAsksBeforeUnsavedBlocksGo) {
    struct Case {
        const char* what;
        int answer;
        int saveDialog;  // 0 none, 1 cancelled, 2 answered
        bool kept;
    };
    const Case cases[] = {
        {"Cancel", IDCANCEL, 0, true},
        {"No", IDNO, 0, false},
        {"Yes, the save dialog cancelled", IDYES, 1, true},
        {"Yes, saved", IDYES, 2, false},
    };
    const QString chart = File("asked.qmc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordBlock(100, 5);
        ASSERT_TRUE(Modified);
        const auto before = Images();
        const std::size_t shown = dialogs.Dialogs().size();
        dialogs.AnswerMsgBox(c.answer);
        if (c.saveDialog == 1) dialogs.CancelFile();
        if (c.saveDialog == 2) AnswerSave(chart);
        window->mnuNew->trigger();
        ASSERT_GT(dialogs.Dialogs().size(), shown);
        const DialogScript::Shown& question = dialogs.Dialogs()[shown];
        EXPECT_EQ(question.Text, QStringLiteral("Save changes in \"Untitled\"?"));
        EXPECT_EQ(question.Style, MB_YESNOCANCEL | MB_ICONQUESTION);
        EXPECT_EQ(question.Title, QStringLiteral("Quillmeter"));
        if (c.kept) {
            EXPECT_TRUE(Images() == before);
            EXPECT_TRUE(Modified);
            EXPECT_EQ(window->windowTitle(), Caption(QStringLiteral("Untitled")));
        } else {
            EXPECT_TRUE(Document.Blocks.empty());
            EXPECT_EQ(window->lstBlocks->count(), 0);
            EXPECT_FALSE(Modified);
        }
        if (c.saveDialog == 2) {
            // The blocks were written before they went.
            ASSERT_TRUE(LoadDocumentFile(chart));
            EXPECT_EQ(LoadDocument.Blocks.size(), before.size());
            LoadDocument = DocumentRec{};
            EXPECT_TRUE(window->DocFileName.isEmpty());
        }
    }
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST_F(RecordDocumentTest, AppendAddsTheFileBlocksBehindAndGoesToTheFirst) {
    RecordBlock(500, 1);
    RecordBlock(700, 2);
    AnswerSave(File("two.qmc"));
    window->mnuSaveAs->trigger();
    const auto file = Images();
    window->mnuNew->trigger();
    RecordBlock(900, 3);
    const auto own = Images();
    Modified = false;

    const std::size_t shown = dialogs.Dialogs().size();
    dialogs.AnswerFile(File("two.qmc"));
    window->mnuAppend->trigger();
    ASSERT_EQ(dialogs.Dialogs().size(), shown + 1);  // no save question
    const FileDialogRequest request = dialogs.Dialogs().back().File;
    EXPECT_EQ(request.Filters, Pick({0, 1, 3, 4, 5}));
    EXPECT_TRUE(request.MustExist);

    ASSERT_EQ(Document.Header.BlockCount, 3);
    EXPECT_TRUE(Images() == (std::vector<BlockImage>{own[0], file[0], file[1]}));
    // The loaded copy is released: a big import is not held twice.
    EXPECT_TRUE(LoadDocument.Blocks.empty());
    EXPECT_TRUE(Consistent());
    EXPECT_TRUE(ListShowsBlocks());
    EXPECT_EQ(Document.Header.TotalSamples, 2100);
    EXPECT_EQ(Document.Header.CurBlock, 1);
    EXPECT_EQ(window->lstBlocks->currentRow(), 1);
    EXPECT_TRUE(Modified);
    EXPECT_EQ(window->windowTitle(), Caption(QStringLiteral("Untitled")));
    // The first appended block begins at the chart margin.
    EXPECT_EQ(window->View.FirstViewBlock, 0);
    EXPECT_EQ(BlockView(Document.Caches[1]).ViewX(), ChartMargin);
    EXPECT_EQ(BlockView(Document.Caches[1]).FirstPixel(), 0);

    // A setting file holds no blocks to append: refused, nothing changes.
    AnswerSave(File("view.qms"));
    window->mnuSaveAs->trigger();
    dialogs.AnswerFile(File("view.qms"));
    dialogs.AnswerMsgBox(IDOK);
    window->mnuAppend->trigger();
    EXPECT_EQ(LastDialog()->Text, QStringLiteral("Unknown file format!"));
    EXPECT_EQ(LastDialog()->Style, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(Document.Header.BlockCount, 3);

    // A recording file appends its one block, titled by the file.
    dialogs.AnswerFile(WriteRecordingFile(File("run1.bin"), 50));
    window->mnuAppend->trigger();
    ASSERT_EQ(Document.Header.BlockCount, 4);
    EXPECT_EQ(Document.Blocks[3].Title, QStringLiteral("run1.bin"));
    EXPECT_EQ(Document.Header.CurBlock, 3);
    EXPECT_TRUE(Consistent());
    EXPECT_TRUE(ListShowsBlocks());
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST_F(RecordDocumentTest, OpenRefusalsLeaveTheDocumentAsItWas) {
    RecordBlock(400, 7);
    const QString chart = File("kept.qmc");
    AnswerSave(chart);
    window->mnuSaveAs->trigger();
    const auto before = Images();

    struct Case {
        const char* file;
        QByteArray bytes;
        QString text;  // the message, or its start for the reader's
        QString title;
        int style;
    };
    const Case cases[] = {
        {"data.xyz", "", QStringLiteral("Unknown file format: \"xyz\"!"), QStringLiteral("Quillmeter"),
         MB_OK | MB_ICONEXCLAMATION},
        {"notes.json", "{}", QStringLiteral("Unknown file format: \"json\"!"), QStringLiteral("Quillmeter"),
         MB_OK | MB_ICONEXCLAMATION},
        {"notes", "", QStringLiteral("Unknown file format: \"\"!"), QStringLiteral("Quillmeter"), MB_OK | MB_ICONEXCLAMATION},
        {"broken.qmc", QByteArray("QMC\0garbage", 11), QStringLiteral("Bad file format!\r\n"), QStringLiteral("Quillmeter"),
         MB_OK | MB_ICONEXCLAMATION},
        {"notes.txt", "1\t2\n", QStringLiteral("Unsupported in this version!"), QStringLiteral("Open Text Files"),
         MB_OK | MB_ICONEXCLAMATION},
        {"tone.wav", "RIFF", QStringLiteral("Unsupported in this version!"), QStringLiteral("Open Sound Files"),
         MB_OK | MB_ICONEXCLAMATION},
        {"short.dat", "ABIN", QStringLiteral("Error loading \""), QStringLiteral("Load binary file"),
         MB_OK | MB_ICONEXCLAMATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = File(c.file);
        quilltest::WriteAll(path, c.bytes);
        dialogs.AnswerFile(path);
        dialogs.AnswerMsgBox(IDOK);
        window->mnuOpen->trigger();
        ASSERT_NE(LastDialog(), nullptr);
        EXPECT_FALSE(LastDialog()->IsFileDialog);
        EXPECT_TRUE(LastDialog()->Text.startsWith(c.text)) << LastDialog()->Text.toStdString();
        EXPECT_EQ(LastDialog()->Title, c.title);
        EXPECT_EQ(LastDialog()->Style, c.style);
        EXPECT_TRUE(Images() == before);
        EXPECT_TRUE(Consistent());
        EXPECT_EQ(window->windowTitle(), Caption(chart));
        EXPECT_EQ(window->DocFileName, chart);
        EXPECT_FALSE(Modified);
    }
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST_F(RecordDocumentTest, CancelOfAnOpenKeepsTheDocumentAsItWas) {
    const auto [other, chart] = SaveTwoChartsKeepingTheSecondOpen();
    const auto before = Images();
    const std::int32_t samples = Document.Header.TotalSamples;

    // The progress bar shows at once and Cancel is pressed on it.
    SetOpenProgressDelay(0);
    bool shown = false;
    SetOpenProgressHook([&shown](QProgressDialog& progress) {
        shown = true;
        progress.cancel();
    });
    dialogs.AnswerFile(other);
    window->mnuOpen->trigger();
    SetOpenProgressHook(nullptr);
    SetOpenProgressDelay(500);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Images() == before);
    EXPECT_TRUE(Consistent());
    EXPECT_EQ(Document.Header.TotalSamples, samples);
    EXPECT_EQ(window->DocFileName, chart);
    EXPECT_TRUE(LoadDocument.Blocks.empty());
    EXPECT_EQ(dialogs.Unanswered(), 0);

    // Without Cancel the same file opens, its caches made by the workers.
    dialogs.AnswerFile(other);
    window->mnuOpen->trigger();
    EXPECT_EQ(window->DocFileName, other);
    EXPECT_TRUE(Consistent());
}

// Open and Append wait on the workers: the progress bar shows only once the
// read has taken half a second, and its Cancel leaves the document as it was.
TEST_F(RecordDocumentTest, OpenAndAppendShowTheirProgressAfterHalfASecondAndCancelChangesNothing) {
    const auto [other, chart] = SaveTwoChartsKeepingTheSecondOpen();
    const auto before = Images();

    // Notes when the dialog first shows, then presses its Cancel.
    struct ShowWatch : QObject {
        QElapsedTimer sinceMade;
        qint64 shownAfter = -1;
        std::atomic<bool>* release = nullptr;
        bool eventFilter(QObject* object, QEvent* event) override {
            if (event->type() == QEvent::Show && shownAfter < 0) {
                shownAfter = sinceMade.elapsed();
                auto* progress = static_cast<QProgressDialog*>(object);
                QTimer::singleShot(0, progress, [progress] { progress->cancel(); });
                *release = true;
            }
            return false;
        }
    };

    struct Case {
        const char* command;
        QAction* action;
        const char* label;
    };
    const Case cases[] = {
        {"Open", window->mnuOpen, "Opening other.qmc"},
        {"Append", window->mnuAppend, "Appending other.qmc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The read waits until the bar has shown (or 10 s went by).
        std::atomic<bool> release{false};
        SetOpenWorkerHook([&release] {
            QElapsedTimer waited;
            waited.start();
            while (!release && waited.elapsed() < 10000) QThread::msleep(5);
        });
        ShowWatch watch;
        watch.release = &release;
        QString label;
        SetOpenProgressHook([&watch, &label](QProgressDialog& progress) {
            watch.sinceMade.start();
            label = progress.labelText();
            progress.installEventFilter(&watch);
        });
        dialogs.AnswerFile(other);
        c.action->trigger();
        SetOpenProgressHook(nullptr);
        SetOpenWorkerHook(nullptr);
        EXPECT_EQ(label, QLatin1String(c.label));
        EXPECT_GE(watch.shownAfter, 450);  // a coarse timer may fire a little early
        EXPECT_TRUE(Images() == before);
        EXPECT_TRUE(Consistent());
        EXPECT_TRUE(ListShowsBlocks());
        EXPECT_EQ(Document.Header.TotalSamples, 400);
        EXPECT_EQ(window->DocFileName, chart);
        EXPECT_FALSE(Modified);
        EXPECT_TRUE(LoadDocument.Blocks.empty());
    }
    EXPECT_EQ(dialogs.Unanswered(), 0);

    // Without Cancel the file's block is appended with the workers' caches.
    dialogs.AnswerFile(other);
    window->mnuAppend->trigger();
    ASSERT_EQ(Document.Header.BlockCount, 2);
    EXPECT_EQ(Document.Header.TotalSamples, 3400);
    EXPECT_TRUE(Consistent());
    EXPECT_TRUE(ListShowsBlocks());
    EXPECT_TRUE(LoadDocument.Caches.empty());
}

// The save question names the document as the window's title does: a
// recording opened and then changed is named by its file title, not
// "Untitled", and so is the document after another one.
TEST_F(RecordDocumentTest, TheSaveQuestionNamesTheDocumentTheTitleNames) {
    const struct {
        const char* file;
        const char* named;
    } cases[] = {{"spool.bin", "spool"}, {"run2.dat", "run2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (Modified) dialogs.AnswerMsgBox(IDNO);
        dialogs.AnswerFile(WriteRecordingFile(File(c.file), 300));
        window->mnuOpen->trigger();
        ASSERT_EQ(Document.Header.BlockCount, 1);
        RecordBlock(100, 1);
        ASSERT_TRUE(Modified);
        const QString named = QLatin1String(c.named);
        ASSERT_EQ(window->windowTitle(), Caption(named));
        const std::size_t shown = dialogs.Dialogs().size();
        dialogs.AnswerMsgBox(IDCANCEL);
        EXPECT_FALSE(window->close());
        ASSERT_EQ(dialogs.Dialogs().size(), shown + 1);
        EXPECT_EQ(dialogs.Dialogs()[shown].Text.toStdString(),
                  (QStringLiteral("Save changes in \"") + named + QStringLiteral("\"?")).toStdString());
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST_F(RecordDocumentTest, ImportedRecordingAndSettingFileGiveTheirDocuments) {
    // A recording file: one block titled by the file, graphs of its channels.
    dialogs.AnswerFile(WriteRecordingFile(File("run1.bin"), 3000));
    window->mnuOpen->trigger();
    ASSERT_EQ(Document.Header.BlockCount, 1);
    EXPECT_EQ(window->windowTitle(), Caption(QStringLiteral("run1")));
    EXPECT_TRUE(window->DocFileName.isEmpty());
    EXPECT_EQ(window->DocFileTitle, QStringLiteral("run1"));
    EXPECT_EQ(Document.Blocks[0].Title, QStringLiteral("run1.bin"));
    EXPECT_EQ(Document.Blocks[0].Samples, 3000);
    EXPECT_FALSE(Modified);
    EXPECT_TRUE(Consistent());
    EXPECT_TRUE(ListShowsBlocks());
    EXPECT_EQ(Document.Header.GraphCount, 2);
    EXPECT_EQ(window->lblGraph[0]->text(), QStringLiteral("2"));
    EXPECT_EQ(window->lblGraph[1]->text(), QStringLiteral("4"));
    EXPECT_EQ(window->imgGraph[1]->toolTip(), QStringLiteral("Graph2"));
    EXPECT_TRUE(window->mnuGraphCount[1]->isChecked());
    EXPECT_TRUE(window->mnuBDelete->isEnabled());

    // A setting file saved from three graphs changes neither name nor caption...
    window->mnuGraphCount[2]->trigger();
    const QString setting = File("three.qms");
    AnswerSave(setting);
    window->mnuSaveAs->trigger();
    EXPECT_TRUE(QFile::exists(setting));
    EXPECT_EQ(window->windowTitle(), Caption(QStringLiteral("run1")));
    EXPECT_TRUE(window->DocFileName.isEmpty());

    // ...and opened gives an empty new document with its graphs.
    window->mnuGraphCount[0]->trigger();
    dialogs.AnswerFile(setting);
    window->mnuOpen->trigger();
    EXPECT_EQ(Document.Header.BlockCount, 0);
    EXPECT_TRUE(Document.Blocks.empty());
    EXPECT_EQ(Document.Header.GraphCount, 3);
    EXPECT_TRUE(window->mnuGraphCount[2]->isChecked());
    EXPECT_FALSE(window->mnuGraphCount[0]->isChecked());
    EXPECT_TRUE(window->imgGraph[2]->isVisibleTo(window.get()));
    EXPECT_EQ(window->windowTitle(), Caption(QStringLiteral("Untitled")));
    EXPECT_EQ(window->DocFileTitle, QStringLiteral("Untitled"));
    EXPECT_FALSE(window->mnuSave->isEnabled());
    EXPECT_FALSE(Modified);
    EXPECT_TRUE(Consistent());
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST_F(RecordDocumentTest, SaveAndSaveAsKeepTheNameUnlessAChartWasWritten) {
    // Fewer than 2 samples: Save does nothing at all.
    window->ToolButton(QStringLiteral("Save"))->trigger();
    EXPECT_TRUE(dialogs.Dialogs().empty());

    // A document never saved asks for a name.
    RecordBlock(200, 4);
    dialogs.CancelFile();
    window->mnuSave->trigger();
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_TRUE(dialogs.Dialogs()[0].File.Save);
    EXPECT_TRUE(window->DocFileName.isEmpty());

    // A write that fails keeps the name the window had: none, then the chart's.
    const QString unwritable = File("missing/run.qmc");
    AnswerSave(unwritable);
    dialogs.AnswerMsgBox(IDOK);
    window->mnuSaveAs->trigger();
    EXPECT_EQ(LastDialog()->Style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(window->DocFileName.isEmpty());
    EXPECT_EQ(window->windowTitle(), Caption(QStringLiteral("Untitled")));
    EXPECT_TRUE(Modified);

    const QString chart = File("good.qmc");
    AnswerSave(chart);
    window->mnuSaveAs->trigger();
    ASSERT_EQ(window->DocFileName, chart);
    RecordBlock(300, 6);
    AnswerSave(unwritable);
    dialogs.AnswerMsgBox(IDOK);
    window->mnuSaveAs->trigger();
    EXPECT_EQ(window->DocFileName, chart);
    EXPECT_EQ(window->windowTitle(), Caption(chart));
    EXPECT_TRUE(Modified);

    // Save writes the named chart without a dialog.
    const std::size_t shown = dialogs.Dialogs().size();
    window->mnuSave->trigger();
    EXPECT_EQ(dialogs.Dialogs().size(), shown);
    EXPECT_FALSE(Modified);
    ASSERT_TRUE(LoadDocumentFile(chart));
    EXPECT_EQ(LoadDocument.Blocks.size(), 2u);
    LoadDocument = DocumentRec{};

    // A text export goes through the writer's text route; name and caption stay.
    QString exported;
    SetTextExport([&exported](QString& name) {
        exported = name;
        return true;
    });
    AnswerSave(File("blocks.txt"));
    window->mnuSaveAs->trigger();
    SetTextExport({});
    EXPECT_EQ(exported, File("blocks.txt"));
    EXPECT_EQ(window->DocFileName, chart);
    EXPECT_EQ(window->windowTitle(), Caption(chart));
    EXPECT_EQ(dialogs.Unanswered(), 0);
}


// Save of the named chart on a disk that takes no more than the first bytes
// (the chart is under the file's write buffer, so it would go out only when
// finished): the message names the file and the reason, the chart on disk
// stays as it was and the document stays unsaved.
TEST_F(RecordDocumentTest, SaveOnAFullDiskSaysWhyAndKeepsTheChartAndTheChanges) {
    RecordBlock(200, 4);
    const QString chart = File("full.qmc");
    AnswerSave(chart);
    window->mnuSaveAs->trigger();
    ASSERT_EQ(window->DocFileName, chart);
    const QByteArray saved = quilltest::ReadAll(chart);
    ASSERT_LT(saved.size(), 16 * 1024);
    RecordBlock(300, 6);
    ASSERT_TRUE(Modified);

    dialogs.AnswerMsgBox(IDOK);
    int refusal = 0;
    {
        FileSizeLimit full(16);
        refusal = full.Refusal(Folder());
        window->mnuSave->trigger();
    }
    ASSERT_NE(LastDialog(), nullptr);
    EXPECT_EQ(LastDialog()->Text, FileErrorText(chart, SystemErrorText(refusal)));
    EXPECT_EQ(LastDialog()->Style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(Modified);
    EXPECT_EQ(quilltest::ReadAll(chart), saved);
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"full.qmc"});
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

// The same when the system refuses the chart's bytes only at the sync or the
// close, as a network file system or a full quota does.
TEST_F(RecordDocumentTest, SaveTheSystemRefusesAtSyncOrCloseSaysWhyAndKeepsTheChartAndTheChanges) {
    RecordBlock(200, 4);
    const QString chart = File("refused.qmc");
    AnswerSave(chart);
    window->mnuSaveAs->trigger();
    ASSERT_EQ(window->DocFileName, chart);
    const QByteArray saved = quilltest::ReadAll(chart);
    RecordBlock(300, 6);
    for (const InjectedFailure& f : kInjectedFailures) {
        SCOPED_TRACE(f.what);
        ASSERT_TRUE(Modified);
        dialogs.AnswerMsgBox(IDOK);
        {
            FileCallFailure failure(f.call, f.code);
            window->mnuSave->trigger();
        }
        ASSERT_NE(LastDialog(), nullptr);
        EXPECT_EQ(LastDialog()->Text, FileErrorText(chart, SystemErrorText(f.code)));
        EXPECT_EQ(LastDialog()->Style, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_TRUE(Modified);
        EXPECT_EQ(window->windowTitle(), Caption(chart));
        EXPECT_EQ(quilltest::ReadAll(chart), saved);
        EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"refused.qmc"});
        EXPECT_EQ(dialogs.Unanswered(), 0);
    }
}
TEST_F(RecordDocumentTest, OpenedChartIsDrawnFromItsOwnCodes) {
    // At 2 samples per pixel the renderer draws from summaries of the cached
    // points; blocks of the same size replace the shown ones.
    window->ToolButton(QStringLiteral("tbTime(4)"))->trigger();
    RecordBlock(3000, 1);
    const QString chart = File("drawn.qmc");
    AnswerSave(chart);
    window->mnuSaveAs->trigger();
    window->mnuNew->trigger();
    RecordBlock(3000, 9);

    dialogs.AnswerMsgBox(IDNO);
    dialogs.AnswerFile(chart);
    window->mnuOpen->trigger();
    ASSERT_EQ(window->windowTitle(), Caption(chart));
    // The picture equals one drawn with every summary made afresh.
    const QImage shown = window->pbGraph->Image;
    window->Renderer.ForgetColumns();
    window->Draw(true);
    EXPECT_TRUE(shown == window->pbGraph->Image);
}

TEST_F(RecordDocumentTest, OpenNamesTheDocumentByWhatWasReadNotByTheExtension) {
    RecordBlock(400, 1);
    const QString first = File("first.qmc");
    AnswerSave(first);
    window->mnuSaveAs->trigger();
    const auto firstBlocks = Images();
    const QByteArray firstBytes = quilltest::ReadAll(first);
    window->mnuNew->trigger();
    RecordBlock(300, 2);
    const QString second = File("second.qmc");
    AnswerSave(second);
    window->mnuSaveAs->trigger();
    const auto secondBlocks = Images();
    // The same chart and a setting file under each other's extension.
    const QString chartAsSetting = File("chart.qms");
    ASSERT_TRUE(QFile::copy(second, chartAsSetting));
    const QString setting = File("view.qms");
    AnswerSave(setting);
    window->mnuSaveAs->trigger();
    const QString settingAsChart = File("view.qmc");
    ASSERT_TRUE(QFile::copy(setting, settingAsChart));

    dialogs.AnswerFile(first);
    window->mnuOpen->trigger();
    ASSERT_EQ(window->DocFileName, first);

    // A chart named .qms: its blocks, and no name that Save would write a
    // setting file to; Save asks for a name and the chart opened before is
    // not touched.
    dialogs.AnswerFile(chartAsSetting);
    window->mnuOpen->trigger();
    EXPECT_TRUE(Images() == secondBlocks);
    EXPECT_TRUE(window->DocFileName.isEmpty());
    EXPECT_EQ(window->DocFileTitle, QStringLiteral("chart"));
    EXPECT_EQ(window->windowTitle(), Caption(QStringLiteral("chart")));
    EXPECT_FALSE(Modified);
    dialogs.CancelFile();
    window->mnuSave->trigger();
    ASSERT_NE(LastDialog(), nullptr);
    EXPECT_TRUE(LastDialog()->IsFileDialog);
    EXPECT_EQ(quilltest::ReadAll(first), firstBytes);
    EXPECT_EQ(quilltest::ReadAll(chartAsSetting), quilltest::ReadAll(second));

    // A setting file named .qmc: the settings of a new document, no name.
    dialogs.AnswerFile(first);
    window->mnuOpen->trigger();
    ASSERT_TRUE(Images() == firstBlocks);
    dialogs.AnswerFile(settingAsChart);
    window->mnuOpen->trigger();
    EXPECT_TRUE(Document.Blocks.empty());
    EXPECT_TRUE(window->DocFileName.isEmpty());
    EXPECT_EQ(window->windowTitle(), Caption(QStringLiteral("Untitled")));
    EXPECT_FALSE(window->mnuSave->isEnabled());
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST_F(RecordDocumentTest, SavingAChartAsksWhetherCalculatedDataGoIntoTheChannels) {
    RecordBlock(200, 4);
    struct Case {
        int answer;
        bool written;
    };
    // Yes last: it writes the calculated values into the codes for good.
    for (const Case c : {Case{IDNO, true}, Case{IDCANCEL, false}, Case{IDYES, true}}) {
        SCOPED_TRACE(c.answer);
        CalculatedPoints calc(0, 0);
        calc.Set(1, 777);
        ASSERT_TRUE(calc.Commit());
        const QString path = File("calculated.qmc");
        quilltest::WriteAll(path, "old");
        AnswerSave(path);
        dialogs.AnswerMsgBox(c.answer);
        const std::size_t shown = dialogs.Dialogs().size();
        window->mnuSaveAs->trigger();
        // The save dialog, its question about the existing file, then the one about calculated data.
        ASSERT_EQ(dialogs.Dialogs().size(), shown + 3);
        EXPECT_EQ(LastDialog()->Text, QStringLiteral("Save all calculated data in channels?"));
        EXPECT_EQ(LastDialog()->Style, MB_YESNOCANCEL | MB_ICONQUESTION);
        EXPECT_EQ(LastDialog()->Title, QStringLiteral("Quillmeter"));
        EXPECT_EQ(HasCalculatedData(), c.answer != IDYES);
        if (!c.written) {
            EXPECT_EQ(quilltest::ReadAll(path), QByteArray("old"));
            continue;
        }
        ASSERT_TRUE(LoadDocumentFile(path));
        EXPECT_EQ(LoadDocument.Blocks[0].Pages[0].Data(0, 1), c.answer == IDYES ? 777 : Code(4, 0, 1));
        LoadDocument = DocumentRec{};
    }
    EXPECT_EQ(dialogs.Unanswered(), 0);
}
