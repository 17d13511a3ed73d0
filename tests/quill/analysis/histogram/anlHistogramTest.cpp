// The histogram window driven as a user would: what it lists and chooses at
// opening, channel and width choices, the count scale from its menu and
// scroll bar, the readout, copy, Save As as text and bitmap (and a failed
// save), closing with Escape; and its picture on a fixture document.
#include "CalcCatalogue.h"
#include "CalcDocument.h"
#include "CalcRun.h"
#include "ChannelFormula.h"
#include "DialogScript.h"
#include "FileCallFailure.h"
#include "FileSizeLimit.h"
#include "Formats.h"
#include "GDIutils.h"
#include "ProgramSettings.h"
#include "TestFiles.h"
#include "TestSupport.h"
#include "anlHistogram.h"
#include "anlHistogramBox.h"
#include "cRegistry.h"
#include "mMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <numeric>

using namespace calctest;

namespace {

// Channel 0: a sine of 1.5 V around 0.5 V at 1000 codes per volt; channel 1:
// a ramp of 0.12 .. 0.98 V at 200 codes per volt; channel 2 has Scale 0.
std::int16_t Signal(std::int16_t channel, std::int32_t s) {
    if (channel == 0) return static_cast<std::int16_t>(std::lround(500 + 1500 * std::sin(s * 0.01)));
    return static_cast<std::int16_t>(24 + s % 173);
}

class HistogramTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        AppTitle = QStringLiteral("Quillmeter");
        InitFormats(AppTitle);
        InitRegistry();
        ProgramRegistry().DeleteKey(HKEY_CURRENT_USER, RegKey + QStringLiteral("\\Histogram"));
        InitScaleSteps();
        InitColors();
        InitDocumentDefaults();
        ClearDocument();
        Selection = SelectionRec{};
        AddBlock({0, 1, 2}, 3460, Signal);
        Document.Caches[0].Channels[0].Scale = 1000;
        Document.Caches[0].Channels[1].Scale = 200;
        Document.Caches[0].Channels[2].Scale = 0;
        Document.Header.CurGraph = 1;
        Document.Graphs[1].Channel = 1;
    }
    void TearDown() override {
        ClearDocument();
        Selection = SelectionRec{};
    }
    static std::int64_t Total(const anlHistogram& w) {
        return std::accumulate(w.Bins.HistBins.begin(), w.Bins.HistBins.end(), std::int64_t{0});
    }
    QString TempFile(const char* name) const { return QDir(quilltest::CaseFolder()).filePath(QString::fromLatin1(name)); }

    DialogScript script;
};

}  // namespace

TEST_F(HistogramTest, OpensOnTheCurrentGraphsChannel) {
    anlHistogram w;
    w.resize(700, 460);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Histogram - Block 1"));
    ASSERT_EQ(w.lstCh->count(), 2);  // the channel with Scale 0 is not listed
    EXPECT_EQ(w.lstCh->currentRow(), 1);
    EXPECT_EQ(w.lstCh->currentItem()->text(), QStringLiteral("Channel 2"));
    ASSERT_EQ(w.cboRange->count(), 7);
    EXPECT_EQ(w.cboRange->itemText(0), QStringLiteral("1 V"));
    EXPECT_EQ(w.cboRange->currentText(), QStringLiteral("0.1 V"));
    EXPECT_EQ(w.txtValue->toPlainText(), QStringLiteral("Points:\t3460\nMax:\t0.98 V\nMin:\t0.12 V\nMean:\t0.55 V\n"));
    EXPECT_EQ(Total(w), 3460);
    EXPECT_TRUE(w.mnuSave->isEnabled());
    EXPECT_TRUE(w.vscY->isEnabled());
    // Drawn once laid out: the bars are in the persistent picture.
    ASSERT_EQ(w.pbGraph->Picture.size(), w.pbGraph->size());
    EXPECT_EQ(w.Plot->BoxWidth, w.pbGraph->width());
}

// Offset only renames the values: Ch2 = Offset(Ch1;1000) shows Ch1's counts
// in every bin at every width, on a converter's scale, and so does a far
// offset whose float values lie bins away from their decimals.
TEST_F(HistogramTest, OffsetChannelShowsTheSameCounts) {
    struct Case {
        float scale;
        const char* formula;
        float offset;
        std::int32_t samples;  // of Signal, or 0..99 once each
    } cases[] = {
        {3276.8f, "Offset(Ch1;1000)", 1000, 3460},
        {1000, "Offset(Ch1;-100000)", -100000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        ClearDocument();
        const auto ramp = [](std::int16_t, std::int32_t s) { return static_cast<std::int16_t>(s - 1); };
        if (c.samples > 0)
            AddBlock({0, 1}, c.samples, Signal, c.scale);
        else
            AddBlock({0, 1}, 100, ramp, c.scale);
        CalcCatalogue catalogue;
        CalcRun run{catalogue};
        ChannelFormula formula;
        formula.DstCh = 1;
        ASSERT_TRUE(ParseFormula(catalogue, QString::fromLatin1(c.formula), formula));
        ASSERT_TRUE(CheckFormula(catalogue, formula));
        run.RunFormula(formula, {true});
        ASSERT_EQ(Document.Caches[0].Channels[1].Offset, c.offset);

        anlHistogram w;
        w.resize(700, 460);
        w.show();
        ASSERT_EQ(w.lstCh->count(), 2);
        const auto widths = [&w](int row) {
            w.lstCh->setCurrentRow(row);
            std::vector<std::pair<QString, std::vector<std::int32_t>>> bins;
            for (int i = 0; i < w.cboRange->count(); ++i) {
                w.cboRange->setCurrentIndex(i);
                bins.emplace_back(w.cboRange->itemText(i), w.Bins.HistBins);
            }
            return bins;
        };
        const auto ch1 = widths(0);
        const auto ch2 = widths(1);
        EXPECT_GE(ch1.size(), 5u);
        ASSERT_EQ(ch2.size(), ch1.size());
        for (std::size_t i = 0; i < ch1.size(); ++i) {
            SCOPED_TRACE(ch1[i].first.toStdString());
            EXPECT_EQ(ch2[i], ch1[i]);
        }
    }
}

TEST_F(HistogramTest, SelectionChannelsAndWidths) {
    Selection = SelectionRec{1, 0, 2000, 1001};
    anlHistogram w;
    w.resize(700, 460);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Histogram - Selection in Block 1"));
    EXPECT_EQ(Total(w), 1000);
    const std::vector<std::int32_t> first = w.Bins.HistBins;

    // Another channel, then back: counted once, the same bins again.
    QTest::mouseClick(w.lstCh->viewport(), Qt::LeftButton, {}, w.lstCh->visualItemRect(w.lstCh->item(0)).center());
    EXPECT_EQ(w.lstCh->currentRow(), 0);
    EXPECT_EQ(Total(w), 1000);
    EXPECT_TRUE(w.txtValue->toPlainText().startsWith(QStringLiteral("Points:\t1000\n")));
    w.lstCh->setCurrentRow(1);
    EXPECT_EQ(w.Bins.HistBins, first);
    EXPECT_EQ(w.HistChannels[1].Counts.PosCount, 1000);

    // A narrower width: more bins, the same samples.
    w.cboRange->setFocus();
    QTest::keyClick(w.cboRange, Qt::Key_Down);
    EXPECT_EQ(w.cboRange->currentText(), QStringLiteral("50mV"));
    EXPECT_FLOAT_EQ(w.Bins.Interval, 0.05f);
    EXPECT_EQ(Total(w), 1000);
    EXPECT_TRUE(w.HistogramText().startsWith(QStringLiteral("Voltage[V]\tN(\"Channel 2\")\r\n0.1\t")));
}

TEST_F(HistogramTest, CountScaleFromMenuScrollBarAndReadout) {
    anlHistogram w;
    w.resize(700, 460);
    w.show();
    QApplication::processEvents();
    // Chosen from the largest bin at opening.
    const std::int32_t largest = *std::max_element(w.Bins.HistBins.begin(), w.Bins.HistBins.end());
    EXPECT_GT(w.Plot->CountsPerDivision * w.Plot->DivisionCount, largest);
    EXPECT_EQ(w.vscY->value(), w.Plot->DivisionItem());

    // The popup behind the arrow marks the scale in use.
    QTest::mousePress(w.imgScale, Qt::LeftButton);
    ASSERT_TRUE(w.mnuScaleY->isVisible());
    EXPECT_TRUE(w.mnuDivY[w.Plot->DivisionItem()]->isChecked());
    w.mnuScaleY->hide();
    // The press is over: later mouse moves here and in later cases are no drag.
    QTest::mouseRelease(w.imgScale, Qt::LeftButton);
    w.mnuDivY[0]->trigger();
    EXPECT_EQ(w.Plot->CountsPerDivision, 50000);
    EXPECT_EQ(w.vscY->value(), 0);

    // Dragging the thumb redraws the count axis only; releasing it the bars too.
    w.vscY->setSliderDown(true);
    w.vscY->setSliderPosition(14);
    EXPECT_EQ(w.Plot->CountsPerDivision, 1);
    w.vscY->setSliderDown(false);
    EXPECT_EQ(w.vscY->value(), 14);
    EXPECT_EQ(w.Plot->CountsPerDivision, 1);
    QTest::keyClick(w.vscY, Qt::Key_PageUp);
    EXPECT_EQ(w.Plot->CountsPerDivision, 10);

    // The readout names the bin under the pointer.
    const int x = static_cast<int>(w.Plot->PlotLeft + 3.5 * w.Plot->BinPixels);
    QTest::mouseMove(w.pbGraph, QPoint(x, 50));
    EXPECT_EQ(w.pbGraph->ReadoutText(), FormatVolts(0.4f) + QStringLiteral(" - ") + QString::number(w.Bins.HistBins[3]));
    QTest::mouseMove(w.pbGraph, QPoint(2, 50));
    EXPECT_TRUE(w.pbGraph->ReadoutText().isEmpty());
}

// A channel of hundreds of megavolts a code (Ch1 times a large factor)
// opens with its statistics and no bars; the window stays usable.
TEST_F(HistogramTest, AChannelOfMegavoltCodesOpensWithoutBars) {
    Document.Caches[0].Channels[1].Scale = 3e-9f;
    anlHistogram w;
    w.resize(700, 460);
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(w.lstCh->currentItem()->text(), QStringLiteral("Channel 2"));
    EXPECT_TRUE(w.txtValue->toPlainText().startsWith(QStringLiteral("Points:\t3460\n")));
    EXPECT_EQ(w.cboRange->currentText(), QStringLiteral("1kV"));
    EXPECT_EQ(w.Bins.HistBinCount(), 0);
    QTest::mouseMove(w.pbGraph, QPoint(w.pbGraph->width() / 2, 50));
    EXPECT_TRUE(w.pbGraph->ReadoutText().isEmpty());
    QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Voltage[V]\tN(\"Channel 2\")"));
    // The other channel still gets its bars.
    w.lstCh->setCurrentRow(0);
    EXPECT_EQ(Total(w), 3460);
}

TEST_F(HistogramTest, CopySaveAndClose) {
    anlHistogram w;
    w.resize(700, 460);
    w.show();
    QApplication::processEvents();
    QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), w.HistogramText());
    w.mnuCopyImg->trigger();
    EXPECT_EQ(QApplication::clipboard()->image().size(), w.pbGraph->Picture.size());

    const QString text = TempFile("counts.txt"), picture = TempFile("bars.BMP"), other = TempFile("counts.dat");
    // Files an earlier run of this case left would turn the saves into replace questions.
    for (const QString& name : {text, picture, other}) QFile::remove(name);
    QDir(TempFile("taken.txt")).removeRecursively();
    script.AnswerFile(text);
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(script.Dialogs().empty());
    EXPECT_EQ(script.Dialogs()[0].File.FileName, QStringLiteral("Histogram_B1_Ch2"));
    EXPECT_EQ(script.Dialogs()[0].File.Filters.size(), 2u);
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(file.readAll()), w.HistogramText() + QStringLiteral("\r\n"));
    file.close();

    script.AnswerFile(picture);
    w.mnuSave->trigger();
    QImage saved;
    ASSERT_TRUE(saved.load(picture, "BMP"));
    EXPECT_EQ(saved.size(), w.pbGraph->Picture.size());

    script.AnswerFile(other);
    w.mnuSave->trigger();
    EXPECT_FALSE(QFile::exists(other));

    // A save that fails says why and keeps the old file.
    ASSERT_TRUE(QDir().mkpath(TempFile("taken.txt")));
    script.AnswerFile(TempFile("taken.txt"));
    script.AnswerMsgBox(IDYES);  // replace it
    const auto shown = script.Dialogs().size();
    w.mnuSave->trigger();
    ASSERT_GT(script.Dialogs().size(), shown);
    const auto& error = script.Dialogs().back();
    EXPECT_EQ(error.Title, QStringLiteral("Histogram"));
    EXPECT_TRUE(error.Text.startsWith(QStringLiteral("Error: "))) << error.Text.toStdString();
    EXPECT_TRUE(QFileInfo(TempFile("taken.txt")).isDir());

    QTest::keyClick(w.lstCh, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    qint32 state = -1;
    ProgramRegistry().GetDWORDValue(HKEY_CURRENT_USER, RegKey + QStringLiteral("\\Histogram"), QStringLiteral("State"), state);
    EXPECT_EQ(state, 0);
}

// A disk that takes no more than the first bytes refuses the text, which
// goes out only when the file is finished, as it refuses the bitmap: the
// error number and the system's reason, the previous file byte for byte, no
// file left.
TEST_F(HistogramTest, ASaveTheDiskRefusesSaysWhyAndKeepsThePreviousFile) {
    anlHistogram w;
    w.resize(700, 460);
    w.show();
    QApplication::processEvents();
    ASSERT_LT(w.HistogramText().size(), 16 * 1024);  // under the file's write buffer
    ASSERT_GT(w.pbGraph->Picture.sizeInBytes(), 16 * 1024);
    const QString dir = TempFile("full-disk");
    QDir().mkpath(dir);
    struct Case {
        const char* name;
        bool existing;
    };
    const Case cases[] = {{"counts.txt", true}, {"counts-new.txt", false}, {"bars.bmp", true}, {"bars-new.bmp", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir + "/" + c.name;
        if (c.existing) quilltest::WriteAll(file, "previous contents");
        const auto before = quilltest::FolderFiles(dir);
        const auto shown = script.Dialogs().size();
        bool saved = true;
        int refusal = 0;
        {
            FileSizeLimit full(16);
            refusal = full.Refusal(dir);
            saved = w.SaveTo(file);
        }
        EXPECT_FALSE(saved);
        ASSERT_EQ(script.Dialogs().size(), shown + 1);
        EXPECT_EQ(script.Dialogs().back().Text,
                  QStringLiteral("Error: %1\r\n%2").arg(refusal).arg(SystemErrorText(refusal)));
        EXPECT_EQ(script.Dialogs().back().Title, QStringLiteral("Histogram"));
        EXPECT_EQ(script.Dialogs().back().Style, MB_OK);
        EXPECT_EQ(quilltest::FolderFiles(dir), before);
    }
}

// The same when the system refuses the bytes only at the sync or the close,
// as a network file system or a full quota does.
TEST_F(HistogramTest, ASaveTheSystemRefusesAtSyncOrCloseSaysWhyAndKeepsThePreviousFile) {
    anlHistogram w;
    w.resize(700, 460);
    w.show();
    QApplication::processEvents();
    const QString dir = TempFile("refused");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    quilltest::WriteAll(dir + "/counts.txt", "previous contents");
    quilltest::WriteAll(dir + "/bars.bmp", "previous contents");
    for (const InjectedFailure& f : kInjectedFailures) {
        for (const char* name : {"counts.txt", "counts-new.txt", "bars.bmp", "bars-new.bmp"}) {
            SCOPED_TRACE(std::string(f.what) + ", " + name);
            const auto before = quilltest::FolderFiles(dir);
            const auto shown = script.Dialogs().size();
            bool saved = true;
            {
                FileCallFailure failure(f.call, f.code);
                saved = w.SaveTo(dir + "/" + name);
            }
            EXPECT_FALSE(saved);
            ASSERT_EQ(script.Dialogs().size(), shown + 1);
            EXPECT_EQ(script.Dialogs().back().Text,
                      QStringLiteral("Error: %1\r\n%2").arg(f.code).arg(SystemErrorText(f.code)));
            EXPECT_EQ(script.Dialogs().back().Title, QStringLiteral("Histogram"));
            EXPECT_EQ(quilltest::FolderFiles(dir), before);
        }
    }
}

TEST_F(HistogramTest, NarrowWindowSnapsToItsMinimum) {
    anlHistogram w;
    w.show();
    w.resize(350, 200);
    QApplication::processEvents();
    EXPECT_EQ(w.width(), 400);
    EXPECT_EQ(w.height(), 290);
    EXPECT_GE(w.Plot->DivisionCount, 1);
}

// Pictures for review (not compared): the window on the fixture document,
// and the inverted sine with narrow bins.
TEST_F(HistogramTest, Picture) {
    const QString folder = QStringLiteral(QUILL_BUILD_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    anlHistogram w;
    w.resize(760, 480);
    w.show();
    QApplication::processEvents();
    QTest::mouseMove(w.pbGraph, QPoint(static_cast<int>(w.Plot->PlotLeft + 4.5 * w.Plot->BinPixels), 60));
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/anlHistogram.png")));
    w.lstCh->setCurrentRow(0);
    w.cboRange->setCurrentIndex(w.cboRange->count() - 1);
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/anlHistogram-narrow.png")));
}
