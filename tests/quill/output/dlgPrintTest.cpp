// The print dialog end to end through the PDF printer: the run writes one
// PDF page per page of the layout, and every page, rendered to PNG, shows its
// header, time scale, channel scales and traces where the layout puts them.
// Cancel during a run discards the job; a layout without room for the plot
// ends in "Print Error" with the dialog still open.
#include "PrintFixture.h"

#include "DialogScript.h"
#include "FileCallFailure.h"
#include "FilePermissionsHeld.h"
#include "FileSizeLimit.h"
#include "Formats.h"
#include "TestFiles.h"
#include "TestSupport.h"
#include "ProgramSettings.h"
#include "cFileDlg.h"
#include "cPrint.h"
#include "dlgPrint.h"
#include "dlgPrintSetup.h"
#include "mMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

using namespace printtest;

namespace {

constexpr int kGraphArea = 200;
constexpr int kPngDpi = 100;

class dlgPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        AppTitle = QStringLiteral("Quillmeter");
        InitFormats(AppTitle);
        // Channel 0 half a division above its zero line, channel 1 half a division below.
        MakeDocument(2, 1000, 1000, [](int c, std::int32_t) { return static_cast<std::int16_t>(c == 0 ? 20 : -20); });
        ChoosePdfPrinter(QPageLayout::Landscape);
    }
    void TearDown() override {
        dlgPrint::SetAnswer(nullptr);
        cPrint::SetAnswer(nullptr);
    }

    // The program's printer set-up on the PDF printer, A4, the given way up.
    static void ChoosePdfPrinter(QPageLayout::Orientation orientation) {
        cPrint::SetAnswer([orientation](dlgPrintSetup& dialog) {
            dialog.cboPrinter->setCurrentIndex(dialog.cboPrinter->findText(cPrint::PdfPrinterName));
            dialog.cboPaper->setCurrentIndex(dialog.cboPaper->findData(static_cast<int>(QPageSize::A4)));
            (orientation == QPageLayout::Landscape ? dialog.optLandscape : dialog.optPortrait)->click();
            dialog.cmdOk->click();
            return true;
        });
        ASSERT_TRUE(ProgramPrinter().ShowPrint());
        cPrint::SetAnswer(nullptr);
    }

    // This test's own folder, so that no file of an earlier test (or of an
    // earlier run in this process) is there to be replaced.
    QString Folder() const { return folder.path(); }
    QString File(const QString& name) const { return Folder() + QLatin1Char('/') + name; }

    static QString Run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }

    DialogScript dialogs;
    QTemporaryDir folder{quilltest::TempRoot() + QStringLiteral("/print-XXXXXX")};
};

TEST_F(dlgPrintTest, PrintRunToPdfShowsEveryPartOnEveryPage) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        << "pdftoppm (poppler-utils) is missing: run scripts/install-deps";
    const QString target = File(QStringLiteral("printed.pdf"));
    dialogs.AnswerFile(target);
    PrintLayout layout;
    std::int32_t first = 0, last = 0;
    QString printed, title;
    dlgPrint::SetAnswer([&](dlgPrint& dialog) {
        title = dialog.windowTitle();
        EXPECT_EQ(dialog.lblPrinter->text(), QStringLiteral("Printer: Print to PDF file"));
        EXPECT_EQ(dialog.lblStatus->text(), QStringLiteral("Staus:"));
        dialog.cmdOk->click();
        layout = dialog.Layout;
        first = dialog.First;
        last = dialog.Last;
        printed = dialog.PrintedFile;
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    dlgPrint::ShowPrint(kGraphArea);
    EXPECT_EQ(title, QStringLiteral("Print - Block 1"));
    ASSERT_EQ(printed, target);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1000);
    EXPECT_EQ(layout.SamplesPerPage, layout.PlotWidth);
    const int expectedPages = (1000 + layout.SamplesPerPage - 1) / layout.SamplesPerPage;
    ASSERT_GE(expectedPages, 2);
    EXPECT_EQ(layout.PageCount, expectedPages);
    // Nothing but the finished file is left behind.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("printed.pdf")});

    const QString info = Run(QStringLiteral("pdfinfo"), {target});
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
    EXPECT_EQ(pages.captured(1).toInt(), expectedPages);

    // Where a page pixel lands on the PNG: the printable area of A4 landscape,
    // stretched from the page picture.
    QPrinter reference(QPrinter::HighResolution);
    reference.setOutputFormat(QPrinter::PdfFormat);
    reference.setPageSize(QPageSize(QPageSize::A4));
    reference.setPageOrientation(QPageLayout::Landscape);
    const QRectF area = reference.pageRect(QPrinter::Point);
    const double sx = area.width() * kPngDpi / 72.0 / layout.PageWidth;
    const double sy = area.height() * kPngDpi / 72.0 / layout.PageHeight;
    const double left = area.x() * kPngDpi / 72.0, top = area.y() * kPngDpi / 72.0;
    const auto png = [&](double x, double y) { return QPoint(int(left + x * sx), int(top + y * sy)); };
    const auto box = [&](double x0, double y0, double x1, double y1) { return QRect(png(x0, y0), png(x1, y1)); };

    const QString review = QStringLiteral(QUILL_REVIEW_DIR);
    QDir().mkpath(review);
    const QColor black(Qt::black);
    for (int page = 1; page <= expectedPages; ++page) {
        const QString prefix = File(QStringLiteral("page-%1").arg(page));
        Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kPngDpi), QStringLiteral("-f"),
                                         QString::number(page), QStringLiteral("-l"), QString::number(page),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), target, prefix});
        const QImage image(prefix + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull()) << "page " << page;
        QFile::remove(review + QStringLiteral("/print-page-%1.png").arg(page));
        QFile::copy(prefix + QStringLiteral(".png"), review + QStringLiteral("/print-page-%1.png").arg(page));

        const int hh = layout.HeaderHeight, csw = layout.ChannelScaleWidth;
        const int yT = hh + layout.GraphAreaHeight;
        const int samples = std::min(layout.SamplesPerPage, 1000 - (page - 1) * layout.SamplesPerPage);
        SCOPED_TRACE(QStringLiteral("page %1").arg(page).toStdString());
        EXPECT_GT(CountColor(image, box(0, 0, 150, hh), black, 300), 10) << "header";
        EXPECT_EQ(CountColor(image, box(layout.PageWidth / 2 + 40, 0, layout.PageWidth, hh - 1), black, 300), 0)
            << "the header is one short line";
        EXPECT_GT(CountColor(image, box(csw, yT - 0.5, layout.PageWidth, yT + 1), black, 300), int(layout.PlotWidth * sx * 0.8))
            << "time axis";
        EXPECT_GT(CountColor(image, box(csw, yT + 9, layout.PageWidth, layout.PageHeight), black, 300), 10) << "time labels";
        for (int g = 0; g < 2; ++g) {
            const double mid = hh + Document.Graphs[g].Position;
            EXPECT_GT(CountColor(image, box(csw - 3, mid - 10, csw - 1, mid + 10), black, 300), 10) << "axis of graph " << g;
            EXPECT_GT(CountColor(image, box(0, mid - layout.TextHeight, 30, mid), black, 300), 5) << "Ch of graph " << g;
        }
        const double xMid = csw + samples / 2.0;
        const double y0 = hh + Document.Graphs[0].Position - 20, y1 = hh + Document.Graphs[1].Position + 20;
        EXPECT_GT(CountColor(image, box(xMid - 2, y0 - 2, xMid + 2, y0 + 2), ChannelColor(0), 120), 0) << "trace 0";
        EXPECT_GT(CountColor(image, box(xMid - 2, y1 - 2, xMid + 2, y1 + 2), ChannelColor(1), 120), 0) << "trace 1";
        EXPECT_EQ(CountColor(image, box(0, hh, csw - 1, yT), ChannelColor(0), 120), 0) << "trace 0 clipped at the scales";
        if (samples < layout.PlotWidth) {
            EXPECT_EQ(CountColor(image, box(csw + samples + 3, hh, layout.PageWidth, yT), ChannelColor(0), 120), 0)
                << "the last page's trace ends part-way";
        }
    }
}

TEST_F(dlgPrintTest, CancelDuringTheRunDiscardsTheJob) {
    const QString target = File(QStringLiteral("cancelled.pdf"));
    quilltest::WriteAll(target, "old file");
    dialogs.AnswerFile(target);
    dialogs.AnswerMsgBox(IDYES);  // replace it
    QString status;
    bool visibleAfter = true;
    dlgPrint::SetAnswer([&](dlgPrint& dialog) {
        dialog.show();
        // Cancel is clicked once the first page has gone out.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (dialog.lblStatus->text().startsWith(QStringLiteral("Staus: Print page"))) {
                watch.stop();
                dialog.cmdCancel->click();
            }
        });
        watch.start(0);
        dialog.cmdOk->click();
        status = dialog.lblStatus->text();
        visibleAfter = dialog.isVisible();
        EXPECT_FALSE(dialog.Printing);
        EXPECT_TRUE(dialog.PrintedFile.isEmpty());
    });
    dlgPrint::ShowPrint(kGraphArea);
    EXPECT_EQ(status, QStringLiteral("Staus: Cancel printing"));
    EXPECT_FALSE(visibleAfter);
    EXPECT_EQ(quilltest::ReadAll(target), QByteArray("old file"));
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("cancelled.pdf")});
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST_F(dlgPrintTest, NoRoomForThePlotEndsInPrintErrorWithTheDialogOpen) {
    ChoosePdfPrinter(QPageLayout::Portrait);
    const QString target = File(QStringLiteral("tiny.pdf"));
    dialogs.AnswerFile(target);
    dialogs.AnswerMsgBox(IDOK);
    dlgPrint::SetAnswer([&](dlgPrint& dialog) {
        dialog.show();
        dialog.cmdOk->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.Printing);
        EXPECT_TRUE(dialog.cmdOk->isEnabled());
        EXPECT_TRUE(dialog.cboLine->isEnabled());
    });
    dlgPrint::ShowPrint(1);  // a graph area of one pixel: the page is narrower than the scales
    ASSERT_EQ(dialogs.Dialogs().size(), 2u);
    EXPECT_EQ(dialogs.Dialogs()[1].Title, QStringLiteral("Print Error"));
    EXPECT_EQ(dialogs.Dialogs()[1].Style, MB_ICONEXCLAMATION);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(QDir(Folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A PDF file that cannot be written, from the start or once the disk is full
// (a file-size limit no write passes), ends the run with the file's name and
// the system's reason; nothing is left of it.
TEST_F(dlgPrintTest, APdfFileThatCannotBeWrittenIsNamedWithTheReason) {
    struct Case {
        const char* name;
        std::int32_t samples;  // enough for the disk to fill between pages, or too few
        bool full;
        const char* message;
    };
    const Case cases[] = {
        {"missing/x.pdf", 1000, false, "Unable to start printing on Print to PDF file."},
        {"full-at-page.pdf", 60000, true, "Unable to start page "},
        {"full-at-end.pdf", 1000, true, "Unable to finish the document on Print to PDF file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDocument(2, c.samples, 1000, [](int ch, std::int32_t k) { return static_cast<std::int16_t>(ch ? -20 : k % 300); });
        const QString target = File(QString::fromLatin1(c.name));
        const auto before = dialogs.Dialogs().size();
        dialogs.AnswerFile(target);
        dialogs.AnswerMsgBox(IDOK);
        QString printed = QStringLiteral("not run");
        int refusal = ENOENT;
        dlgPrint::SetAnswer([&](dlgPrint& dialog) {
            std::optional<FileSizeLimit> full;
            if (c.full) {
                full.emplace(0);
                refusal = full->Refusal(Folder());
            }
            dialog.cmdOk->click();
            printed = dialog.PrintedFile;
            EXPECT_FALSE(dialog.Printing);
        });
        dlgPrint::ShowPrint(kGraphArea);
        EXPECT_TRUE(printed.isEmpty());
        ASSERT_EQ(dialogs.Dialogs().size(), before + 2);
        const auto& shown = dialogs.Dialogs().back();
        EXPECT_EQ(shown.Title, QStringLiteral("Print Error"));
        const QString reason = SystemErrorText(refusal);
        EXPECT_TRUE(shown.Text.startsWith(QString::fromLatin1(c.message))) << shown.Text.toStdString();
        EXPECT_TRUE(shown.Text.endsWith(".\r\n\"" + target + "\"\r\n" + reason)) << shown.Text.toStdString();
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString(), "");
    }
}

// Every name the folder takes can be printed to, up to the longest: the file
// written first must not need a longer one.
TEST_F(dlgPrintTest, EveryPdfNameTheFolderTakesCanBePrintedTo) {
    const long longest = ::pathconf(QFile::encodeName(Folder()).constData(), _PC_NAME_MAX);
    ASSERT_GT(longest, 200);
    for (const long length : {5L, 200L, longest - 5, longest}) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (existing ? " bytes, over a file" : " bytes, new name"));
            const QString name = QString(static_cast<qsizetype>(length - 4), u'n') + QStringLiteral(".pdf");
            const QString target = File(name);
            if (existing) quilltest::WriteAll(target, "replaced");
            const auto before = dialogs.Dialogs().size();
            dialogs.AnswerFile(target);
            if (existing) dialogs.AnswerMsgBox(IDYES);
            QString printed = QStringLiteral("not run");
            dlgPrint::SetAnswer([&](dlgPrint& dialog) {
                dialog.cmdOk->click();
                printed = dialog.PrintedFile;
            });
            dlgPrint::ShowPrint(kGraphArea);
            EXPECT_EQ(printed.toStdString(), target.toStdString());
            // The file dialog and the question about the file of that name; no Print Error.
            ASSERT_EQ(dialogs.Dialogs().size(), before + (existing ? 2 : 1))
                << dialogs.Dialogs().back().Text.toStdString();
            EXPECT_TRUE(quilltest::ReadAll(target).startsWith("%PDF"));
            EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString(),
                      name.toStdString());
            QFile::remove(target);
        }
    }
}

// A PDF file whose bytes the system refuses only at the sync or the close (a
// network file system, a full quota), or whose rename it refuses, ends the
// run as a full disk does: the file's name and the system's reason, the file
// of that name byte for byte, nothing left beside it.
TEST_F(dlgPrintTest, APdfFileTheSystemRefusesAtTheEndIsNamedWithTheReason) {
    MakeDocument(2, 1000, 1000, [](int ch, std::int32_t k) { return static_cast<std::int16_t>(ch ? -20 : k % 300); });
    std::vector<InjectedFailure> failures(std::begin(kInjectedFailures), std::end(kInjectedFailures));
    failures.push_back({"rename refused", FileCall::Rename, EXDEV});
    quilltest::WriteAll(File("kept.pdf"), "kept as it was");
    for (const InjectedFailure& f : failures) {
        for (const char* name : {"kept.pdf", "new.pdf"}) {
            SCOPED_TRACE(std::string(f.what) + ", " + name);
            const QString target = File(QString::fromLatin1(name));
            const auto files = quilltest::FolderFiles(Folder());
            const auto before = dialogs.Dialogs().size();
            dialogs.AnswerFile(target);
            if (QFile::exists(target)) dialogs.AnswerMsgBox(IDYES);  // replace it
            dialogs.AnswerMsgBox(IDOK);
            QString printed = QStringLiteral("not run");
            dlgPrint::SetAnswer([&](dlgPrint& dialog) {
                FileCallFailure failure(f.call, f.code);
                dialog.cmdOk->click();
                printed = dialog.PrintedFile;
                EXPECT_FALSE(dialog.Printing);
            });
            dlgPrint::ShowPrint(kGraphArea);
            EXPECT_TRUE(printed.isEmpty());
            ASSERT_EQ(dialogs.Dialogs().size(), before + (QFile::exists(target) ? 3 : 2));
            const auto& shown = dialogs.Dialogs().back();
            EXPECT_EQ(shown.Title, QStringLiteral("Print Error"));
            const QString message = f.call == FileCall::Rename
                                        ? QStringLiteral("Unable to write %1.").arg(target)
                                        : QStringLiteral("Unable to finish the document on Print to PDF file.");
            EXPECT_EQ(shown.Text, message + "\r\n" + FileErrorText(target, SystemErrorText(f.code)));
            EXPECT_EQ(quilltest::FolderFiles(Folder()), files);
        }
    }
}

TEST_F(dlgPrintTest, LoadTakesTheSelectionAndSetupShowsTheNewPrinter) {
    Selection.Present = 1;
    Selection.Block = 0;
    Selection.SampleA = 500;
    Selection.SampleB = 200;
    cPrint::SetAnswer([](dlgPrintSetup& dialog) {
        dialog.cboPrinter->setCurrentIndex(dialog.cboPrinter->findText(cPrint::PdfPrinterName));
        dialog.cmdOk->click();
        return true;
    });
    bool ran = false;
    dlgPrint::SetAnswer([&](dlgPrint& dialog) {
        ran = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print - Selection in Block 1"));
        EXPECT_EQ(dialog.First, 200);
        EXPECT_EQ(dialog.Last, 500);
        EXPECT_EQ(dialog.Layout.Count, 301);
        EXPECT_EQ(dialog.Layout.SamplesPerPixel, 1);
        EXPECT_FALSE(dialog.cmdHelp->isVisible());
        dialog.lblPrinter->setText(QString());
        dialog.cmdSetup->click();
        EXPECT_EQ(dialog.lblPrinter->text(), QStringLiteral("Printer: Print to PDF file"));
        // Closing without printing asks nothing and writes nothing.
        dialog.cmdCancel->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    });
    dlgPrint::ShowPrint(kGraphArea);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(dialogs.Dialogs().empty());
    Selection = SelectionRec{};
}

}  // namespace


TEST_F(dlgPrintTest, ThePdfDialogStartsInTheFolderOfTheFileChosenLast) {
    // A chart saved elsewhere first: the PDF dialog opens there, and a PDF
    // chosen in a third folder is where the next file dialog opens.
    const QString saved = File(QStringLiteral("saved-here"));
    const QString printed = File(QStringLiteral("printed-here"));
    ASSERT_TRUE(QDir().mkpath(saved));
    ASSERT_TRUE(QDir().mkpath(printed));
    ProgramFileDialog().SetInitDir(QDir::homePath());
    ProgramFileDialog().SetFilter(QStringLiteral("Chart (*.qmc)|*.qmc"));
    dialogs.AnswerFile(saved + QStringLiteral("/run.qmc"));
    ASSERT_TRUE(ProgramFileDialog().ShowSave());

    MakeDocument(1, 50, 1000, [](int, std::int32_t) { return static_cast<std::int16_t>(0); });
    dialogs.AnswerFile(printed + QStringLiteral("/page.pdf"));
    dlgPrint::SetAnswer([](dlgPrint& dialog) { dialog.cmdOk->click(); });
    dlgPrint::ShowPrint(kGraphArea);
    const auto& shown = dialogs.Dialogs().back();
    ASSERT_TRUE(shown.IsFileDialog);
    EXPECT_EQ(shown.File.Folder, saved);
    EXPECT_TRUE(QFile::exists(printed + QStringLiteral("/page.pdf")));
    EXPECT_EQ(ProgramFileDialog().InitDir(), printed);
}

// The PDF dialog saves as every save dialog does: a bare name gets the
// chosen filter's extension, a name with one keeps it.
TEST_F(dlgPrintTest, ABarePdfNameGetsThePdfExtension) {
    MakeDocument(1, 50, 1000, [](int, std::int32_t) { return static_cast<std::int16_t>(0); });
    const QString folder = File(QStringLiteral("bare-names"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char* typed;
        const char* written;
    };
    for (const Case& c : {Case{"print1", "print1.pdf"}, Case{"print2.PDF", "print2.PDF"}}) {
        SCOPED_TRACE(c.typed);
        dialogs.AnswerFile(folder + QLatin1Char('/') + QLatin1String(c.typed));
        QString printed;
        dlgPrint::SetAnswer([&printed](dlgPrint& dialog) {
            dialog.cmdOk->click();
            printed = dialog.PrintedFile;
        });
        dlgPrint::ShowPrint(kGraphArea);
        const QString expected = folder + QLatin1Char('/') + QLatin1String(c.written);
        EXPECT_EQ(printed, expected);
        EXPECT_TRUE(QFile::exists(expected));
        const auto& shown = dialogs.Dialogs().back();
        ASSERT_TRUE(shown.IsFileDialog);
        EXPECT_EQ(shown.File.Title, cPrint::PdfPrinterName);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("print1.pdf"), QStringLiteral("print2.PDF")}));
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

// A PDF printed over a file that exists asks first, as every save dialog
// does, about the name the file gets (a bare name has ".pdf" by then). No
// opens the dialog again on that name; cancelling it then prints nothing and
// leaves the file as it was.
TEST_F(dlgPrintTest, PrintingOverAFileThatExistsAsksFirst) {
    MakeDocument(1, 50, 1000, [](int, std::int32_t) { return static_cast<std::int16_t>(0); });
    const QString folder = File(QStringLiteral("overwrite"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char* typed;
        const char* existing;  // the file of that name before, nullptr: none
        int answer;            // to the question, 0: none is expected
        bool printed;
    };
    const Case cases[] = {
        {"report", "report.pdf", IDNO, false},
        {"report", "report.pdf", IDYES, true},
        {"chart.qmc", "chart.qmc", IDNO, false},  // a typed extension is kept: the chart is asked about
        {"fresh", nullptr, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.answer == IDNO ? " No" : c.answer == IDYES ? " Yes" : ""));
        const QString typed = folder + QLatin1Char('/') + QLatin1String(c.typed);
        const QString target = QFileInfo(typed).suffix().isEmpty() ? typed + QStringLiteral(".pdf") : typed;
        if (c.existing) quilltest::WriteAll(target, "kept as it was");
        const auto before = dialogs.Dialogs().size();
        dialogs.AnswerFile(typed);
        if (c.answer) dialogs.AnswerMsgBox(c.answer);
        if (c.answer == IDNO) dialogs.CancelFile();
        QString printed = QStringLiteral("not run");
        dlgPrint::SetAnswer([&](dlgPrint& dialog) {
            dialog.show();
            dialog.cmdOk->click();
            printed = dialog.PrintedFile;
            EXPECT_FALSE(dialog.Printing);
            // Not printed: the dialog stays open, ready for another try.
            EXPECT_EQ(dialog.isVisible(), !c.printed);
            if (!c.printed) EXPECT_TRUE(dialog.cmdOk->isEnabled());
        });
        dlgPrint::ShowPrint(kGraphArea);
        EXPECT_EQ(printed.toStdString(), (c.printed ? target : QString()).toStdString());
        const std::vector<DialogScript::Shown> shown(dialogs.Dialogs().begin() + static_cast<std::ptrdiff_t>(before),
                                                     dialogs.Dialogs().end());
        ASSERT_EQ(shown.size(), c.answer == IDNO ? 3u : c.answer ? 2u : 1u);
        if (c.answer) {
            EXPECT_FALSE(shown[1].IsFileDialog);
            EXPECT_EQ(shown[1].Text.toStdString(),
                      (target + QStringLiteral(" already exists.\r\nDo you want to replace it?")).toStdString());
            EXPECT_EQ(shown[1].Style, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
        }
        if (c.answer == IDNO) {
            ASSERT_TRUE(shown[2].IsFileDialog);
            EXPECT_EQ(shown[2].File.FileName.toStdString(), target.toStdString());
        }
        const QByteArray content = quilltest::ReadAll(target);
        if (c.printed) {
            EXPECT_TRUE(content.startsWith("%PDF")) << target.toStdString();
        } else {
            EXPECT_EQ(content, QByteArray("kept as it was"));
        }
        // The file written first is a hidden one of a name of its own.
        EXPECT_TRUE(QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty());
    }
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

// A PDF printed over a file keeps the rules of every save: the file keeps
// the permissions the user gave it, even a write-only file's, which the
// check of the finished document must not trip on, a link stays a link and
// the file it names takes the PDF, and a file the user may not change is not
// replaced (refused before the first page, nothing left beside it).
TEST_F(dlgPrintTest, APdfOverAFileKeepsItsPermissionsFollowsALinkAndSparesAReadOnlyFile) {
    MakeDocument(1, 50, 1000, [](int, std::int32_t) { return static_cast<std::int16_t>(0); });
    struct Case {
        const char* what;
        mode_t mode;  // of the file there before
        bool link;    // the name chosen is a link to that file
        bool refused;
    };
    const Case cases[] = {
        {"private", 0600, false, false},
        {"group readable", 0640, false, false},
        {"through a link", 0640, true, false},
        {"write-only", 0200, false, false},
        {"read-only", 0444, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = File(QString::fromLatin1(c.what));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString report = folder + QStringLiteral("/report.pdf");
        const QString chosen = c.link ? folder + QStringLiteral("/latest.pdf") : report;
        quilltest::WriteAll(report, "kept as it was");
        ASSERT_EQ(::chmod(QFile::encodeName(report).constData(), c.mode), 0);
        if (c.link) ASSERT_EQ(::symlink("report.pdf", QFile::encodeName(chosen).constData()), 0);
        const auto files = quilltest::FolderFiles(folder);
        const auto before = dialogs.Dialogs().size();
        dialogs.AnswerFile(chosen);
        dialogs.AnswerMsgBox(IDYES);  // replace it
        if (c.refused) dialogs.AnswerMsgBox(IDOK);
        QString printed = QStringLiteral("not run");
        dlgPrint::SetAnswer([&](dlgPrint& dialog) {
            // As any user, root too: the file's mode bits decide. A new
            // file comes out 0644, so a replaced file's own mode shows.
            FilePermissionsHeld held;
            const mode_t mask = ::umask(022);
            dialog.cmdOk->click();
            ::umask(mask);
            printed = dialog.PrintedFile;
            EXPECT_FALSE(dialog.Printing);
        });
        dlgPrint::ShowPrint(kGraphArea);
        ASSERT_EQ(dialogs.Dialogs().size(), before + (c.refused ? 3 : 2))
            << dialogs.Dialogs().back().Text.toStdString();
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(report).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        if (c.refused) {
            EXPECT_TRUE(printed.isEmpty());
            const auto& shown = dialogs.Dialogs().back();
            EXPECT_EQ(shown.Title, QStringLiteral("Print Error"));
            EXPECT_EQ(shown.Text.toStdString(),
                      (QStringLiteral("Unable to start printing on Print to PDF file.\r\n") +
                       FileErrorText(chosen, SystemErrorText(EACCES)))
                          .toStdString());
            EXPECT_EQ(quilltest::FolderFiles(folder), files);
            continue;
        }
        EXPECT_EQ(printed.toStdString(), chosen.toStdString());
        // Its owner may look inside a write-only file once its mode is seen.
        if (!(c.mode & S_IRUSR)) ASSERT_EQ(::chmod(QFile::encodeName(report).constData(), c.mode | S_IRUSR), 0);
        EXPECT_TRUE(quilltest::ReadAll(report).startsWith("%PDF"));
        if (c.link) {
            EXPECT_TRUE(QFileInfo(chosen).isSymLink());
            char named[64] = {};
            const ssize_t length = ::readlink(QFile::encodeName(chosen).constData(), named, sizeof named - 1);
            EXPECT_STREQ(length > 0 ? named : "", "report.pdf");
        }
        QStringList names{QStringLiteral("report.pdf")};
        if (c.link) names.prepend(QStringLiteral("latest.pdf"));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), names);
    }
    EXPECT_EQ(dialogs.Unanswered(), 0);
}
