// The spectrum window driven as a user would: what it opens with, ticking
// channels, FFT sizes, scrolling, scales, the readout under the mouse, copy,
// Save As (text, picture, other names, failures), Convert to Block, Escape,
// and pictures of it for review.
#include "Ansi.h"
#include "CalcDocument.h"
#include "DialogScript.h"
#include "FileCallFailure.h"
#include "FileSizeLimit.h"
#include "Formats.h"
#include "GDIutils.h"
#include "ProgramSettings.h"
#include "TestFiles.h"
#include "TestSupport.h"
#include "anlSpectrum.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <numbers>

using namespace calctest;

namespace {

// Channel c: a sine of 1 / (c + 1) V at 64 (c + 1) Hz plus a little of 300 Hz.
std::int16_t Tones(std::int16_t c, std::int32_t k) {
    const double t = (k - 1) / 1024.0;
    const double v = std::sin(2 * std::numbers::pi * 64 * (c + 1) * t) / (c + 1) + 0.1 * std::sin(2 * std::numbers::pi * 300 * t);
    return static_cast<std::int16_t>(std::lround(10000 * v));
}

class anlSpectrumTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        AppTitle = QStringLiteral("Quillmeter");
        InitFormats(AppTitle);
        InitGDI();
        InitDocumentDefaults();
        InitRegistry();
        ClearDocument();
        LoadDocument = DocumentRec{};
        Selection = SelectionRec{};
        Document.Header.CurGraph = 0;
        Document.Graphs[0].Channel = 0;
        Document.Channels[1].Title = QStringLiteral("Pressure");
        AddBlock({0, 1, 2}, 5000, Tones, 10000, 0, 1024);
    }
    void TearDown() override {
        ClearDocument();
        LoadDocument = DocumentRec{};
    }

    static QString File(const char* name) { return quilltest::CaseFolder() + QLatin1Char('/') + QLatin1String(name); }
    static QString Values(const anlSpectrum& w) { return w.txtValues->toPlainText(); }

    // Shown and active, so that its keys reach it.
    void Show(anlSpectrum& w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    DialogScript script;
    int appends = 0;
};

}  // namespace

TEST_F(anlSpectrumTest, OpensOnTheCurrentBlock) {
    anlSpectrum w(nullptr, [this] { ++appends; });
    Show(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Spectrum - Block 1"));
    QStringList sizes;
    for (int i = 0; i < w.cboFFT->count(); ++i) sizes << w.cboFFT->itemText(i);
    EXPECT_EQ(sizes, QStringList({"128", "256", "512", "1024", "2048", "4096"}));
    EXPECT_EQ(w.cboFFT->currentText(), QStringLiteral("4096"));
    ASSERT_EQ(w.lstCh->count(), 3);
    EXPECT_EQ(w.lstCh->item(1)->text(), QStringLiteral("Pressure"));
    EXPECT_EQ(w.lstCh->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(w.lstCh->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(Values(w), QStringLiteral("Max\tA, V\tF, Hz\t\nCh1:\t1.0\t64.0"));
    EXPECT_EQ(w.scScale->value(), w.Plot.DivStep);
    // 2048 bins do not fit: the frequency bar scrolls them.
    EXPECT_TRUE(w.scTime->isVisibleTo(&w));
    EXPECT_EQ(w.scTime->maximum(), 2048 - w.Plot.PlotWidth);
    EXPECT_EQ(w.Plot.BoxWidth, w.pbGraph->width());
    EXPECT_EQ(w.mnuDiv[0]->text(), QStringLiteral("1 kV"));
    EXPECT_EQ(w.mnuDiv[4]->text(), QStringLiteral("50 V"));
    EXPECT_EQ(w.mnuDiv[8]->text(), QStringLiteral("2 V"));
    EXPECT_EQ(w.mnuDiv[12]->text(), QStringLiteral("0.1 V"));
    EXPECT_EQ(w.mnuDiv[13]->text(), QStringLiteral("50.0 mV"));
    EXPECT_EQ(w.mnuDiv[18]->text(), QStringLiteral("1.0 mV"));

    // A selection is analysed instead, smaller end first.
    Selection = {1, 0, 900, 101, 0, 0, 0};
    anlSpectrum selected(nullptr, [this] { ++appends; });
    EXPECT_EQ(selected.windowTitle(), QStringLiteral("Spectrum - Selection in Block 1"));
    EXPECT_EQ(selected.cboFFT->count(), 3);
    EXPECT_EQ(selected.Data.RangeFirst, 101);
    EXPECT_EQ(selected.Data.RangeLast, 612);
}

TEST_F(anlSpectrumTest, DrivenByKeysAndMouse) {
    anlSpectrum w(nullptr, [this] { ++appends; });
    Show(w);

    // Space ticks the second channel; it is computed and listed in the maxima.
    w.lstCh->setFocus();
    w.lstCh->setCurrentRow(1);
    QTest::keyClick(w.lstCh, Qt::Key_Space);
    EXPECT_EQ(w.lstCh->item(1)->checkState(), Qt::Checked);
    EXPECT_TRUE(w.Data.SpecChannels[1].Shown && w.Data.SpecChannels[1].Computed);
    EXPECT_EQ(Values(w), QStringLiteral("Max\tA, V\tF, Hz\t\nCh1:\t1.0\t64.0\nCh2:\t0.5\t128.0"));

    // A smaller FFT size from the keyboard: both shown channels again, the third not.
    w.cboFFT->setFocus();
    QTest::keyClick(w.cboFFT, Qt::Key_Up);
    EXPECT_EQ(w.cboFFT->currentText(), QStringLiteral("2048"));
    EXPECT_EQ(w.Data.FFTSize, 2048);
    EXPECT_FLOAT_EQ(w.Data.FreqStep, 0.5f);
    EXPECT_TRUE(w.Data.SpecChannels[1].Computed);
    EXPECT_FALSE(w.Data.SpecChannels[2].Computed);
    EXPECT_EQ(w.scTime->maximum(), 1024 - w.Plot.PlotWidth);

    // Page Down on the frequency bar shows the next plot width of bins, as far as there are any.
    QTest::keyClick(w.scTime, Qt::Key_PageDown);
    EXPECT_EQ(w.Plot.FirstBin, std::min(w.Plot.PlotWidth, w.scTime->maximum()) + 1);
    EXPECT_EQ(w.Plot.BinCount, w.Plot.PlotWidth);
    // A size whose bins all fit hides the bar and starts at bin 1 again; back to 2048 the bar is there again.
    w.cboFFT->setFocus();
    QTest::keyClick(w.cboFFT, Qt::Key_Up);
    QTest::keyClick(w.cboFFT, Qt::Key_Up);
    ASSERT_EQ(w.Data.FFTSize, 512);
    EXPECT_FALSE(w.scTime->isVisibleTo(&w));
    EXPECT_EQ(w.Plot.FirstBin, 1);
    EXPECT_EQ(w.Plot.BinCount, 256);
    QTest::keyClick(w.cboFFT, Qt::Key_Down);
    QTest::keyClick(w.cboFFT, Qt::Key_Down);
    ASSERT_EQ(w.Data.FFTSize, 2048);
    EXPECT_TRUE(w.scTime->isVisibleTo(&w));

    // The readout under the mouse: frequency and values, markers on the screen only.
    QTest::keyClick(w.scTime, Qt::Key_Home);
    ASSERT_EQ(w.Plot.FirstBin, 1);
    const int bin128 = w.Plot.LeftMargin + 127;
    QTest::mouseMove(w.pbGraph, QPoint(bin128, 40));
    EXPECT_TRUE(w.Tracking);
    EXPECT_EQ(Values(w), QStringLiteral("F, Hz:\t64.0\nCh1:\t1.0 V\nCh2:\t%1").arg(FormatVolts(w.Data.Amplitude(1, 128))));
    EXPECT_NE(w.Screen(), w.Plot.Picture);
    EXPECT_TRUE(w.MarkerDrawn[0] && w.MarkerDrawn[1] && !w.MarkerDrawn[2]);
    // Onto the amplitude strip: the maxima come back and the markers go.
    QTest::mouseMove(w.pbGraph, QPoint(w.Plot.LeftMargin / 2, 40));
    EXPECT_TRUE(Values(w).startsWith(QStringLiteral("Max\t")));
    EXPECT_EQ(w.Screen(), w.Plot.Picture);
    EXPECT_TRUE(w.Tracking);
    w.ShowReadout(-1, 5);  // outside the box
    EXPECT_FALSE(w.Tracking);

    // The scale from its menu and from the bar; activation fits it to the current graph's channel.
    w.mnuDiv[12]->trigger();
    EXPECT_EQ(w.Plot.DivStep, 12);
    EXPECT_EQ(w.scScale->value(), 12);
    w.scScale->setValue(14);
    EXPECT_EQ(w.Plot.DivStep, 14);
    EXPECT_FLOAT_EQ(w.Plot.VoltsPerDivision, 0.02f);
    w.Form_Activate();
    const std::int32_t rows = static_cast<std::int32_t>(std::lround(w.Plot.PlotHeight / 40.0));
    EXPECT_GE(w.Plot.VoltsPerDivision * rows, w.Data.SpecChannels[0].MaxAmplitude);
    EXPECT_LT(ScaleSteps[w.Plot.DivStep + 1] / 1000.0 * rows, w.Data.SpecChannels[0].MaxAmplitude);
    EXPECT_EQ(w.scScale->value(), w.Plot.DivStep);

    // Ctrl+C copies the spectrum text.
    QApplication::clipboard()->clear();
    w.lstCh->setFocus();
    QTest::keyClick(w.lstCh, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), w.Data.SpectrumText());
    w.mnuCopyImg->trigger();
    EXPECT_EQ(QApplication::clipboard()->image().size(), w.pbGraph->size());

    // The scale pop-up shows the current step ticked.
    QTimer::singleShot(0, [&w] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            EXPECT_TRUE(w.mnuDiv[w.Plot.DivStep]->isChecked());
            EXPECT_FALSE(w.mnuDiv[3]->isChecked());
            popup->close();
        }
    });
    QTest::mouseClick(w.imgScale, Qt::LeftButton);

    // Unticking every channel leaves the heading and an empty plot.
    for (int row : {0, 1}) {
        w.lstCh->setCurrentRow(row);
        QTest::keyClick(w.lstCh, Qt::Key_Space);
    }
    EXPECT_EQ(Values(w), QStringLiteral("Max\tA, V\tF, Hz\t"));

    // Escape closes it.
    QTest::keyClick(w.lstCh, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_F(anlSpectrumTest, SaveAsTextPictureAndFailures) {
    anlSpectrum w(nullptr, [this] { ++appends; });
    Show(w);
    const QString text = File("spectrum.txt");
    script.AnswerFile(text);
    script.AnswerMsgBox(IDYES);  // create it
    QTest::keyClick(w.lstCh, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(script.Dialogs().empty());
    const FileDialogRequest& request = script.Dialogs()[0].File;
    EXPECT_TRUE(request.Save);
    EXPECT_EQ(request.FileName, QStringLiteral("Spectrum_B1"));
    ASSERT_EQ(request.Filters.size(), 2u);
    EXPECT_EQ(request.Filters[1].first, QStringLiteral("Spectrum Image (*.bmp)"));
    QFile saved(text);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), ToAnsi(w.Data.SpectrumText() + QStringLiteral("\r\n")));
    saved.close();

    // Capitals count as text; a picture as BMP; another name writes nothing and says nothing.
    const QString upper = File("SPEC.TXT");
    const QString picture = File("spectrum.bmp");
    const QString other = File("spectrum.dat");
    for (const QString& path : {upper, picture, other}) {
        script.AnswerFile(path);
        script.AnswerMsgBox(IDYES);
        w.mnuSave->trigger();
    }
    EXPECT_TRUE(QFile::exists(upper));
    const QImage image(picture, "BMP");
    EXPECT_EQ(image.size(), w.pbGraph->size());
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), w.Plot.Picture);
    EXPECT_FALSE(QFile::exists(other));
    for (const auto& shown : script.Dialogs()) EXPECT_FALSE(shown.Text.startsWith(QStringLiteral("Error"))) << shown.Text.toStdString();

    // A file that cannot be written is reported.
    const std::size_t before = script.Dialogs().size();
    script.AnswerFile(File("missing/spectrum.txt"));
    script.AnswerMsgBox(IDYES);
    script.AnswerMsgBox(IDOK);
    w.mnuSave->trigger();
    ASSERT_GT(script.Dialogs().size(), before);
    const auto& error = script.Dialogs().back();
    EXPECT_TRUE(error.Text.startsWith(QStringLiteral("Error: "))) << error.Text.toStdString();
    EXPECT_EQ(error.Title, QStringLiteral("Spectrum"));
    EXPECT_EQ(error.Style, MB_OK);

}

// A disk that takes no more than the first bytes refuses the text, which
// goes out only when the file is finished, as it refuses the bitmap: the
// error number and the system's reason, the previous file byte for byte, no
// file left.
TEST_F(anlSpectrumTest, ASaveTheDiskRefusesSaysWhyAndKeepsThePreviousFile) {
    anlSpectrum w(nullptr, [this] { ++appends; });
    Show(w);
    const QString dir = File("full-disk");
    QDir().mkpath(dir);
    struct Case {
        const char* name;
        bool existing;
        bool small;  // the smallest FFT, whose text is under the file's write buffer
    };
    const Case cases[] = {{"small.txt", true, true},   {"small-new.txt", false, true},   {"large.txt", true, false},
                          {"large-new.txt", false, false}, {"spectrum.bmp", true, false}, {"spectrum-new.bmp", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fft = c.small ? 0 : w.cboFFT->count() - 1;
        w.cboFFT->setCurrentIndex(fft);
        emit w.cboFFT->activated(fft);
        const bool picture = QString::fromLatin1(c.name).endsWith(".bmp");
        const qsizetype bytes = picture ? w.Plot.Picture.sizeInBytes() : ToAnsi(w.Data.SpectrumText()).size();
        EXPECT_EQ(bytes < 16 * 1024, c.small) << bytes;
        const QString file = dir + "/" + c.name;
        if (c.existing) quilltest::WriteAll(file, "previous contents");
        const auto before = quilltest::FolderFiles(dir);
        script.AnswerFile(file);
        if (c.existing) script.AnswerMsgBox(IDYES);  // replace it
        script.AnswerMsgBox(IDOK);
        int refusal = 0;
        {
            FileSizeLimit full(16);
            refusal = full.Refusal(dir);
            w.mnuSave->trigger();
        }
        EXPECT_EQ(script.Unanswered(), 0);
        ASSERT_FALSE(script.Dialogs().empty());
        EXPECT_EQ(script.Dialogs().back().Text,
                  QStringLiteral("Error: %1\r\n%2").arg(refusal).arg(SystemErrorText(refusal)));
        EXPECT_EQ(script.Dialogs().back().Title, QStringLiteral("Spectrum"));
        EXPECT_EQ(script.Dialogs().back().Style, MB_OK);
        EXPECT_EQ(quilltest::FolderFiles(dir), before);
    }
}

// The same when the system refuses the bytes only at the sync or the close,
// as a network file system or a full quota does.
TEST_F(anlSpectrumTest, ASaveTheSystemRefusesAtSyncOrCloseSaysWhyAndKeepsThePreviousFile) {
    anlSpectrum w(nullptr, [this] { ++appends; });
    Show(w);
    const QString dir = File("refused");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    quilltest::WriteAll(dir + "/spectrum.txt", "previous contents");
    quilltest::WriteAll(dir + "/spectrum.bmp", "previous contents");
    for (const InjectedFailure& f : kInjectedFailures) {
        for (const char* name : {"spectrum.txt", "spectrum-new.txt", "spectrum.bmp", "spectrum-new.bmp"}) {
            SCOPED_TRACE(std::string(f.what) + ", " + name);
            const QString file = dir + "/" + name;
            const auto before = quilltest::FolderFiles(dir);
            script.AnswerFile(file);
            if (QFileInfo::exists(file)) script.AnswerMsgBox(IDYES);  // replace it
            script.AnswerMsgBox(IDOK);
            {
                FileCallFailure failure(f.call, f.code);
                w.mnuSave->trigger();
            }
            EXPECT_EQ(script.Unanswered(), 0);
            ASSERT_FALSE(script.Dialogs().empty());
            EXPECT_EQ(script.Dialogs().back().Text,
                      QStringLiteral("Error: %1\r\n%2").arg(f.code).arg(SystemErrorText(f.code)));
            EXPECT_EQ(script.Dialogs().back().Title, QStringLiteral("Spectrum"));
            EXPECT_EQ(quilltest::FolderFiles(dir), before);
        }
    }
}

TEST_F(anlSpectrumTest, ConvertToBlockHandsOneBlockOver) {
    std::vector<BlockRec> handed;
    anlSpectrum w(nullptr, [&handed] {
        handed.insert(handed.end(), LoadDocument.Blocks.begin(), LoadDocument.Blocks.end());
        LoadDocument.Blocks.clear();
    });
    Show(w);
    w.cboFFT->setCurrentIndex(3);
    emit w.cboFFT->activated(3);  // 1024
    w.mnuConvert->trigger();
    w.mnuConvert->trigger();  // twice: two blocks
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].Samples, 512);
    EXPECT_EQ(handed[0].ChannelOf, std::vector<std::int16_t>{0});
    EXPECT_FLOAT_EQ(handed[0].Rate, 1.0f);
    EXPECT_TRUE(w.isVisible());

    // Nothing ticked: a message, nothing handed over.
    w.lstCh->setCurrentRow(0);
    QTest::keyClick(w.lstCh, Qt::Key_Space);
    script.AnswerMsgBox(IDOK);
    w.mnuConvert->trigger();
    EXPECT_EQ(handed.size(), 2u);
    ASSERT_EQ(script.Dialogs().size(), 1u);
    EXPECT_EQ(script.Dialogs()[0].Text, QStringLiteral("No channels selected!"));
    EXPECT_EQ(script.Dialogs()[0].Title, QStringLiteral("Spectrum"));
    EXPECT_EQ(script.Dialogs()[0].Style, MB_ICONEXCLAMATION);
}

// Pictures for review (not compared): the window on the fixture document
// with two channels, and with the readout under the mouse.
TEST_F(anlSpectrumTest, Picture) {
    const QString folder = QStringLiteral(QUILL_BUILD_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    anlSpectrum w(nullptr, [this] { ++appends; });
    w.resize(720, 520);
    Show(w);
    w.lstCh->setCurrentRow(1);
    QTest::keyClick(w.lstCh, Qt::Key_Space);
    w.cboFFT->setCurrentIndex(3);
    emit w.cboFFT->activated(3);
    w.Form_Activate();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/anlSpectrum.png")));
    QTest::mouseMove(w.pbGraph, QPoint(w.Plot.LeftMargin + 127, 60));
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/anlSpectrum-readout.png")));
    w.resize(300, 290);
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/anlSpectrum-small.png")));
}

// 100 Hz data: the spectrum ends at 50 Hz, one pixel per bin, and the
// frequency scale goes on across the plot's whole width.
TEST_F(anlSpectrumTest, PictureOfHundredHertzData) {
    ClearDocument();
    Document.Graphs[0].Channel = 0;
    AddBlock({0}, 300, [](std::int16_t, std::int32_t k) {
        return static_cast<std::int16_t>(std::lround(5000 * std::sin(2 * std::numbers::pi * 10 * (k - 1) / 100.0)));
    }, 1000, 0, 100);
    const QString folder = QStringLiteral(QUILL_BUILD_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    anlSpectrum w(nullptr, [this] { ++appends; });
    w.resize(720, 520);
    Show(w);
    QApplication::processEvents();
    EXPECT_EQ(w.Data.FFTSize, 256);
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/anlSpectrum-100Hz.png")));
}
