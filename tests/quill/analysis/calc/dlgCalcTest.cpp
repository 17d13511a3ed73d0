// The calculator window driven as a user would: its first state, composing a
// formula, calculating on chosen blocks, undo, refusals, the action list and
// its files, cancelling a long run, and the calculated data afterwards.
#include "BlockStore.h"
#include "CalcDocument.h"
#include "DialogScript.h"
#include "EventWait.h"
#include "GDIutils.h"
#include "TestFiles.h"
#include "TestSupport.h"
#include "dlgCalc.h"
#include "mMain.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace calctest;

namespace {

std::int16_t Wave(std::int16_t channel, std::int32_t k) {
    return static_cast<std::int16_t>((k * (channel + 3)) % 4000 - 2000);
}

class dlgCalcTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        AppTitle = QStringLiteral("Quillmeter");
        InitScaleSteps();
        InitDocumentDefaults();
        ClearDocument();
        Document.Header.CurGraph = 2;
        Document.Graphs[2].Channel = 4;  // the current graph shows Ch5
        CalcLastCategory.clear();
        CalcLastFunction.clear();
        CalcLastSource = 0;
        CalcLastValue.clear();
    }
    void TearDown() override { ClearDocument(); }

    void Choose(dlgCalc& w, const char* category, const char* function, int source, int destination) {
        w.lstCategory->setCurrentItem(w.lstCategory->findItems(QString::fromLatin1(category), Qt::MatchExactly)[0]);
        w.lstFunction->setCurrentItem(w.lstFunction->findItems(QString::fromLatin1(function), Qt::MatchExactly)[0]);
        w.lstCh->setCurrentRow(source);
        w.cboChDst->setCurrentIndex(destination);
    }
    // Clicks Calculate (or another button) and waits until the run has ended.
    void ClickAndWait(dlgCalc& w, QPushButton* button) {
        button->click();
        ASSERT_TRUE(quilltest::WaitUntil([&] { return !w.Calculating(); }, 20000));
    }

    DialogScript script;
    int draws = 0;
    std::function<void()> draw = [this] { ++draws; };
};

}  // namespace

TEST_F(dlgCalcTest, FirstOpening) {
    AddBlock({0, 1}, 100, Wave);
    AddBlock({0, 1}, 100, Wave);
    Document.Header.CurBlock = 1;
    dlgCalc w(nullptr, draw);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Channel Calculation"));
    EXPECT_EQ(w.lstCategory->count(), 10);
    EXPECT_EQ(w.lstCategory->currentItem()->text(), QStringLiteral("Data"));
    EXPECT_EQ(w.lstFunction->currentItem()->text(), QStringLiteral("Copy"));
    EXPECT_FALSE(w.cboNumber->isEnabled());
    EXPECT_EQ(w.lblNumber->text(), QString());
    EXPECT_EQ(w.cboChDst->currentIndex(), 4);
    EXPECT_EQ(w.lstCh->currentRow(), 0);
    EXPECT_EQ(w.lstCh->count(), 16);
    EXPECT_EQ(w.cboFormula->currentText(), QStringLiteral("Copy(Ch1)"));
    EXPECT_FALSE(w.cmdUndo->isEnabled());
    EXPECT_EQ(w.lstBlocks->count(), 2);
    EXPECT_EQ(w.lstBlocks->selectedItems().size(), 2);
    EXPECT_EQ(w.lstBlocks->currentRow(), 1);
    EXPECT_EQ(w.tabBlocks->currentIndex(), 0);
    EXPECT_FALSE(w.frAction->isVisibleTo(&w));
    EXPECT_FALSE(w.pbProgress->isVisibleTo(&w));
    for (int i : {0, 1, 3}) EXPECT_FALSE(w.cmdAction[i]->isEnabled()) << i;
    EXPECT_TRUE(w.cmdAction[2]->isEnabled());
    EXPECT_FALSE(w.cmdAMove[0]->isEnabled());
    EXPECT_FALSE(w.cmdAMove[1]->isEnabled());

    // The choices come back at the next opening; the destination follows the current graph again.
    Choose(w, "Filters", "Smooth", 3, 0);
    w.cboNumber->setEditText(QStringLiteral("20"));
    w.cmdCancel->click();
    dlgCalc again(nullptr, draw);
    EXPECT_EQ(again.lstFunction->currentItem()->text(), QStringLiteral("Smooth"));
    EXPECT_EQ(again.lstCh->currentRow(), 3);
    EXPECT_EQ(again.cboChDst->currentIndex(), 4);
    EXPECT_EQ(again.cboFormula->currentText(), QStringLiteral("Smooth(Ch4;20)"));
}

TEST_F(dlgCalcTest, ComposingFormulas) {
    AddBlock({0, 1}, 100, Wave);
    dlgCalc w(nullptr, draw);
    Choose(w, "Arithmetics", "+", 1, 0);
    EXPECT_EQ(w.cboFormula->currentText(), QStringLiteral("Ch1 + Ch2"));

    Choose(w, "Filters", "Smooth", 2, 3);
    EXPECT_TRUE(w.cboNumber->isEnabled());
    EXPECT_EQ(w.lblNumber->text(), QStringLiteral("Number of Points:"));
    w.cboNumber->setEditText(QString());
    w.cboNumber->lineEdit()->setFocus();
    for (const char* key : {"1", "x", "0"}) {  // the letter is refused
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
        QApplication::sendEvent(w.cboNumber->lineEdit(), &press);
    }
    EXPECT_EQ(w.cboNumber->currentText(), QStringLiteral("10"));
    EXPECT_EQ(w.cboFormula->currentText(), QStringLiteral("Smooth(Ch3;10)"));
    // A pasted non-number turns red and leaves the formula as it was.
    w.cboNumber->setEditText(QStringLiteral("abc"));
    EXPECT_EQ(w.cboNumber->lineEdit()->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(w.cboFormula->currentText(), QStringLiteral("Smooth(Ch3;10)"));
    w.cboNumber->setEditText(QStringLiteral("5"));
    EXPECT_NE(w.cboNumber->lineEdit()->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(w.cboFormula->currentText(), QStringLiteral("Smooth(Ch3;5)"));
}

TEST_F(dlgCalcTest, CalculateOnChosenBlocksThenUndo) {
    for (int b = 0; b < 3; ++b) AddBlock({0, 1}, 20000, Wave);
    const std::vector<std::int32_t> before1 = Codes(1, 0);
    const std::vector<double> a = Values(0, 0), b = Values(0, 1);
    dlgCalc w(nullptr, draw);
    Choose(w, "Arithmetics", "+", 1, 0);
    w.lstBlocks->item(1)->setSelected(false);
    ClickAndWait(w, w.cmdOk);

    EXPECT_TRUE(Document.Caches[0].Channels[0].Calculated);
    EXPECT_FALSE(Document.Caches[1].Channels[0].Calculated);
    EXPECT_TRUE(Document.Caches[2].Channels[0].Calculated);
    const std::vector<double> sum = Values(0, 0);
    for (std::size_t i = 0; i < a.size(); i += 101) EXPECT_NEAR(sum[i], a[i] + b[i], 1e-4) << i;
    EXPECT_EQ(draws, 1);
    EXPECT_TRUE(w.isEnabled() && w.cmdOk->isEnabled());
    EXPECT_FALSE(w.pbProgress->isVisibleTo(&w));
    EXPECT_EQ(w.pbrStatus->value(), 100);
    ASSERT_EQ(w.lstAction->count(), 1);
    EXPECT_EQ(w.lstAction->item(0)->text(), QStringLiteral("Ch1 = Ch1 + Ch2"));
    ASSERT_EQ(w.cboFormula->count(), 1);
    EXPECT_EQ(w.cboFormula->itemText(0), QStringLiteral("Ch1 + Ch2"));
    EXPECT_TRUE(w.cmdUndo->isEnabled());
    EXPECT_EQ(w.cmdUndo->text(), QStringLiteral("&Undo (Ch1)"));

    // The same history entry again: one more action, no new history entry.
    ClickAndWait(w, w.cmdOk);
    EXPECT_EQ(w.cboFormula->count(), 1);
    EXPECT_EQ(w.lstAction->count(), 2);

    w.cmdUndo->click();
    EXPECT_FALSE(w.cmdUndo->isEnabled());
    EXPECT_EQ(w.cmdUndo->text(), QStringLiteral("&Undo"));
    EXPECT_EQ(draws, 3);
    // One undo takes back the last calculation only.
    EXPECT_EQ(Values(0, 0).front(), sum.front());
    EXPECT_EQ(Codes(1, 0), before1);
}

TEST_F(dlgCalcTest, RefusalsShowTheirMessages) {
    AddBlock({0, 1}, 100, Wave);
    AddBlock({0, 1}, 100, Wave);
    dlgCalc w(nullptr, draw);
    w.tabBlocks->setCurrentIndex(1);
    w.cmdBlock[1]->click();  // Clear All
    script.AnswerMsgBox(IDOK);
    w.cmdOk->click();
    ASSERT_EQ(script.Dialogs().size(), 1u);
    EXPECT_EQ(script.Dialogs()[0].Text, QStringLiteral("No Blocks selected!"));
    EXPECT_EQ(script.Dialogs()[0].Title, QStringLiteral("Channel Calculation"));
    EXPECT_EQ(script.Dialogs()[0].Style, MB_ICONEXCLAMATION);
    EXPECT_EQ(w.tabBlocks->currentIndex(), 0);
    EXPECT_TRUE(w.frBlocks->isVisibleTo(&w));

    w.cmdBlock[3]->click();  // Only Active
    EXPECT_EQ(w.lstBlocks->selectedItems().size(), 1);
    w.cboFormula->setEditText(QStringLiteral("Smooth(Ch3;2000)"));
    script.AnswerMsgBox(IDOK);
    w.cmdOk->click();
    ASSERT_EQ(script.Dialogs().size(), 2u);
    EXPECT_EQ(script.Dialogs()[1].Text, QStringLiteral("Please set value of \"Number of Points\" beetwen 1 and 1000!"));
    EXPECT_EQ(script.Dialogs()[1].Title, QStringLiteral("Ch5 = Smooth(Ch3;2000)"));
    // A result that is not finite refuses the block with a message.
    w.cboChDst->setCurrentIndex(0);
    w.cboFormula->setEditText(QStringLiteral("Exp(Ch1)"));
    ChannelCache& cache = Document.Caches[0].Channels[0];
    cache.Scale = -10;  // codes -1997..-1700 become 170..200 V: e^170 overflows
    const std::vector<std::int32_t> codes = Codes(0, 0);
    script.AnswerMsgBox(IDOK);
    ClickAndWait(w, w.cmdOk);
    ASSERT_EQ(script.Dialogs().size(), 3u);
    EXPECT_EQ(script.Dialogs()[2].Text,
              QStringLiteral("The result is not a finite number in block 1; the block is left unchanged."));
    EXPECT_EQ(Codes(0, 0), codes);
    EXPECT_EQ(cache.Scale, -10.0f);
    // A typed channel that is not Ch1..Ch16 is refused by name, not run on Ch1.
    w.cboFormula->setEditText(QStringLiteral("Invert(Ch170)"));
    script.AnswerMsgBox(IDOK);
    w.cmdOk->click();
    ASSERT_EQ(script.Dialogs().size(), 4u);
    EXPECT_EQ(script.Dialogs()[3].Text, QStringLiteral("Unknown channel - \"Ch170\"!"));
    EXPECT_EQ(script.Dialogs()[3].Title, QStringLiteral("Ch1 = Invert(Ch170)"));
    EXPECT_EQ(script.Dialogs()[3].Style, MB_ICONEXCLAMATION);
    EXPECT_FALSE(w.Calculating());
    EXPECT_EQ(cache.Scale, -10.0f);
    w.cboFormula->setEditText(QStringLiteral("Ch0 + Ch2"));
    script.AnswerMsgBox(IDOK);
    w.cmdOk->click();
    ASSERT_EQ(script.Dialogs().size(), 5u);
    EXPECT_EQ(script.Dialogs()[4].Text, QStringLiteral("Please set channels between Ch1 and Ch16!"));
    // A typed value that is no number is named, under the text as typed.
    w.cboChDst->setCurrentIndex(2);
    w.cboFormula->setEditText(QStringLiteral("Offset(Ch1;abc)"));
    script.AnswerMsgBox(IDOK);
    w.cmdOk->click();
    ASSERT_EQ(script.Dialogs().size(), 6u);
    EXPECT_EQ(script.Dialogs()[5].Text, QStringLiteral("Unknown value - \"abc\"!"));
    EXPECT_EQ(script.Dialogs()[5].Title, QStringLiteral("Ch3 = Offset(Ch1;abc)"));
    EXPECT_FALSE(w.Calculating());
    EXPECT_EQ(w.lstAction->count(), 1);  // only the refused Exp
}

TEST_F(dlgCalcTest, ActionListSavedLoadedAndRunAgain) {
    AddBlock({0, 1, 2}, 500, Wave);
    const QString path = QDir(quilltest::CaseFolder()).filePath(QStringLiteral("list.qma"));
    {
        dlgCalc w(nullptr, draw);
        w.cboFormula->setEditText(QStringLiteral("Smooth(Ch2;10)"));
        w.cboChDst->setCurrentIndex(3);
        w.cboFormula->setEditText(QStringLiteral("Smooth(Ch3;10)"));
        ClickAndWait(w, w.cmdOk);
        w.cboFormula->setEditText(QStringLiteral("Ch1 * Ch2"));
        ClickAndWait(w, w.cmdOk);
        ASSERT_EQ(w.lstAction->count(), 2);
        EXPECT_EQ(w.lstAction->item(0)->text(), QStringLiteral("Ch4 = Smooth(Ch3;10)"));
        EXPECT_TRUE(w.cmdAMove[0]->isEnabled());
        EXPECT_FALSE(w.cmdAMove[1]->isEnabled());
        script.AnswerFile(path);
        script.AnswerMsgBox(IDYES);  // create the new file
        w.cmdAction[3]->click();
        const FileDialogRequest& request = script.Dialogs().front().File;
        EXPECT_TRUE(request.Save);
        ASSERT_FALSE(request.Filters.empty());
        EXPECT_EQ(request.Filters[0].first, QStringLiteral("Quillmeter Action File (*.qma)"));
        EXPECT_EQ(quilltest::ReadAll(path).size(), 12 + 24 + 19);
    }
    dlgCalc w(nullptr, draw);
    script.AnswerFile(path);
    w.tabBlocks->setCurrentIndex(1);
    w.cmdAction[2]->click();
    ASSERT_EQ(w.lstAction->count(), 2);
    EXPECT_EQ(w.lstAction->currentRow(), 0);
    // The first action is shown in the lists.
    EXPECT_EQ(w.lstFunction->currentItem()->text(), QStringLiteral("Smooth"));
    EXPECT_EQ(w.lstCh->currentRow(), 2);
    EXPECT_EQ(w.cboChDst->currentIndex(), 3);
    EXPECT_EQ(w.cboNumber->currentText(), QStringLiteral("10"));
    EXPECT_EQ(w.cboFormula->currentText(), QStringLiteral("Smooth(Ch3;10)"));

    // Move the first down: it is selected in its new place.
    w.cmdAMove[1]->click();
    EXPECT_EQ(w.lstAction->currentRow(), 1);
    EXPECT_EQ(w.lstAction->item(0)->text(), QStringLiteral("Ch1 = Ch1 * Ch2"));
    EXPECT_EQ(w.Actions[1].Func, QStringLiteral("Smooth"));

    ClickAndWait(w, w.cmdAction[0]);  // Execute All
    EXPECT_TRUE(Document.Caches[0].Channels[0].Calculated);
    EXPECT_TRUE(Document.Caches[0].Channels[3].Calculated);
    EXPECT_EQ(w.cmdUndo->text(), QStringLiteral("&Undo (Ch4)"));  // only the last action
    EXPECT_EQ(w.lstAction->count(), 2);

    // A file that is not an action file leaves the list alone.
    const QString chart = QDir(quilltest::CaseFolder()).filePath(QStringLiteral("chart.qmc"));
    quilltest::WriteAll(chart, QByteArray("QMC\0\2\0\1\0", 8));
    script.AnswerFile(chart);
    script.AnswerMsgBox(IDOK);
    w.cmdAction[2]->click();
    EXPECT_EQ(script.Dialogs().back().Text, QStringLiteral("Incorrect file format!"));
    EXPECT_EQ(script.Dialogs().back().Title, QStringLiteral("Load Action"));
    EXPECT_EQ(w.lstAction->count(), 2);

    // Removing both empties the list and disables its commands.
    w.cmdAction[1]->click();
    EXPECT_EQ(w.lstAction->count(), 1);
    EXPECT_EQ(w.lstAction->currentRow(), 0);
    w.cmdAction[1]->click();
    EXPECT_EQ(w.lstAction->count(), 0);
    for (int i : {0, 1, 3}) EXPECT_FALSE(w.cmdAction[i]->isEnabled()) << i;
    EXPECT_FALSE(w.cmdAMove[0]->isEnabled() || w.cmdAMove[1]->isEnabled());
}

TEST_F(dlgCalcTest, CancelledRunKeepsTheDoneBlocksUndoable) {
    const int blocks = 12;
    for (int b = 0; b < blocks; ++b) AddBlock({0}, 100000, Wave);
    const std::vector<std::int32_t> original = Codes(0, 0);
    dlgCalc w(nullptr, draw);
    w.cboChDst->setCurrentIndex(0);
    w.cboFormula->setEditText(QStringLiteral("Abs(Ch1)"));
    w.cmdOk->click();
    EXPECT_TRUE(w.Calculating());
    EXPECT_FALSE(w.cmdOk->isEnabled() && w.lstBlocks->isEnabled());
    EXPECT_TRUE(w.pbProgress->isVisibleTo(&w));
    w.reject();  // closing waits for the run
    EXPECT_TRUE(w.Calculating());
    // Each block waits for the window to take its result, which comes as an
    // event of its own: Cancel is pressed before the first event after the
    // second block started, however late a busy machine runs a polling timer.
    bool pressed = false;
    quilltest::BeforeEachEvent stop([&] {
        if (pressed || w.Progress().Block < 1) return;
        pressed = true;
        w.cmdStop->click();
    });
    ASSERT_TRUE(quilltest::WaitUntil([&] { return !w.Calculating(); }, 20000));
    int done = 0;
    while (done < blocks && Document.Caches[done].Channels[0].Calculated) ++done;
    EXPECT_GE(done, 1);
    EXPECT_LT(done, blocks);
    for (int b = done; b < blocks; ++b) EXPECT_FALSE(Document.Caches[b].Channels[0].Calculated) << b;
    EXPECT_TRUE(w.cmdUndo->isEnabled());
    w.cmdUndo->click();
    for (int b = 0; b < done; ++b) EXPECT_EQ(Codes(b, 0), original) << b;
}

TEST_F(dlgCalcTest, CalculatedDataIsSavedIntoTheBlocksOrReloaded) {
    AddBlock({0, 1}, 1000, Wave);
    dlgCalc w(nullptr, draw);
    w.cboChDst->setCurrentIndex(2);
    w.cboFormula->setEditText(QStringLiteral("Diff(Ch1)"));
    ClickAndWait(w, w.cmdOk);
    // Channel 3 was calculated into a block that lacked it.
    ASSERT_TRUE(ChannelHasCalculatedData(2));
    const std::vector<double> calculated = Values(0, 2);
    CommitCalculatedChannel(2);
    EXPECT_FALSE(ChannelHasCalculatedData(2));
    bool full = true;
    ReloadChannelCache(0, 2, full);
    const std::vector<double> saved = Values(0, 2);
    ASSERT_EQ(saved.size(), calculated.size());
    for (std::size_t i = 0; i < saved.size(); ++i) ASSERT_NEAR(saved[i], calculated[i], 1e-6) << i;

    // Reload in the window throws calculated points of the source channel away, in every block.
    w.cboChDst->setCurrentIndex(0);
    w.cboFormula->setEditText(QStringLiteral("Sqrt(Ch1)"));
    ClickAndWait(w, w.cmdOk);
    ASSERT_TRUE(Document.Caches[0].Channels[0].Calculated);
    w.lstCh->setCurrentRow(0);
    w.cmdReload->click();
    EXPECT_FALSE(Document.Caches[0].Channels[0].Calculated);
    EXPECT_EQ(Codes(0, 0).front(), Wave(0, 1));
    EXPECT_TRUE(w.cmdUndo->isEnabled());  // the undo state stays
}

namespace {

// What every channel of every block shows, in units (empty where a block has no points).
using Picture = std::vector<std::array<std::vector<double>, DocumentChannels>>;

Picture Shown() {
    Picture picture(Document.Blocks.size());
    for (std::size_t b = 0; b < picture.size(); ++b)
        for (std::int16_t ch = 0; ch < DocumentChannels; ++ch) picture[b][ch] = Values(static_cast<std::int16_t>(b), ch);
    return picture;
}

// A channel's values after a calculation, from the values before it.
using Expected = std::function<std::vector<double>(const Picture& before, std::size_t block)>;

Expected Shifted(int ch, double v) {
    return [=](const Picture& p, std::size_t b) {
        std::vector<double> r = p[b][ch];
        for (double& x : r) x += v;
        return r;
    };
}
Expected Negated(int ch) {
    return [=](const Picture& p, std::size_t b) {
        std::vector<double> r = p[b][ch];
        for (double& x : r) x = -x;
        return r;
    };
}
Expected Sum(int a, int c) {
    return [=](const Picture& p, std::size_t b) {
        std::vector<double> r = p[b][a];
        for (std::size_t i = 0; i < r.size(); ++i) r[i] += p[b][c][i];
        return r;
    };
}
Expected Magnitude(int ch) {
    return [=](const Picture& p, std::size_t b) {
        std::vector<double> r = p[b][ch];
        for (double& x : r) x = std::fabs(x);
        return r;
    };
}

// Every channel of every block shows what `expected` holds, `written` within
// a requantised result's step, all others exactly.
void ExpectShows(const Picture& expected, int written = -1) {
    const Picture now = Shown();
    ASSERT_EQ(now.size(), expected.size());
    for (std::size_t b = 0; b < now.size(); ++b) {
        for (int ch = 0; ch < DocumentChannels; ++ch) {
            SCOPED_TRACE("block " + std::to_string(b + 1) + " Ch" + std::to_string(ch + 1));
            ASSERT_EQ(now[b][ch].size(), expected[b][ch].size());
            for (std::size_t i = 0; i < now[b][ch].size(); ++i) {
                if (ch == written) {
                    ASSERT_NEAR(now[b][ch][i], expected[b][ch][i], 2e-3) << "sample " << i + 1;
                } else {
                    ASSERT_EQ(now[b][ch][i], expected[b][ch][i]) << "sample " << i + 1;
                }
            }
        }
    }
}

// One Calculate: a text typed (or chosen from the history) after a channel
// is chosen in "Data To:" (pick -1 leaves the list as it is); written is the
// channel it must write and the list then show, -1 for a refused text.
struct Calculation {
    const char* text;
    int pick;
    int written;
    Expected result;
    bool fromHistory = false;
    const char* refusalTitle = nullptr;  // where a refusal's title is compared
};

class dlgCalcDestinationTest : public dlgCalcTest {
protected:
    void SetUp() override {
        dlgCalcTest::SetUp();
        // Recorded Ch1-3, Ch7 and Ch8; every block its own length and codes.
        const std::int32_t lengths[] = {700, 1300, 300};
        for (int b = 0; b < 3; ++b)
            AddBlock({0, 1, 2, 6, 7}, lengths[b], [b](std::int16_t ch, std::int32_t k) { return Wave(ch, k + 37 * b); });
    }

    void Run(dlgCalc& w, const Calculation& c) {
        SCOPED_TRACE(std::string(c.fromHistory ? "chosen from the history: " : "typed: ") + c.text);
        if (c.pick >= 0) w.cboChDst->setCurrentIndex(c.pick);
        const int shown = w.cboChDst->currentIndex();
        const QString text = QString::fromLatin1(c.text);
        if (c.fromHistory) {
            const int entry = w.cboFormula->findText(text);
            ASSERT_GE(entry, 0);
            w.cboFormula->setCurrentIndex(entry);
            emit w.cboFormula->activated(entry);
            // The list follows an operator's left operand at once.
            EXPECT_EQ(w.cboChDst->currentIndex(), c.written);
            EXPECT_EQ(w.cboFormula->currentText().toStdString(), c.text);
        } else {
            w.cboFormula->setEditText(text);
        }
        const Picture before = Shown();
        const std::size_t dialogs = script.Dialogs().size();
        const std::size_t actions = w.Actions.size();
        if (c.written < 0) {
            script.AnswerMsgBox(IDOK);
            w.cmdOk->click();
            EXPECT_FALSE(w.Calculating());
            EXPECT_EQ(script.Dialogs().size(), dialogs + 1);
            if (c.refusalTitle && script.Dialogs().size() > dialogs)
                EXPECT_EQ(script.Dialogs().back().Title.toStdString(), c.refusalTitle);
            EXPECT_EQ(w.cboChDst->currentIndex(), shown);
            EXPECT_EQ(w.Actions.size(), actions);
            ExpectShows(before);
            return;
        }
        ClickAndWait(w, w.cmdOk);
        EXPECT_EQ(script.Dialogs().size(), dialogs);
        EXPECT_EQ(w.cboChDst->currentIndex(), c.written);
        EXPECT_EQ(w.cmdUndo->text().toStdString(), "&Undo (Ch" + std::to_string(c.written + 1) + ")");
        ASSERT_EQ(w.Actions.size(), actions + 1);
        EXPECT_EQ(w.Actions.back().DstCh, c.written);
        Picture expected = before;
        for (std::size_t b = 0; b < expected.size(); ++b) expected[b][c.written] = c.result(before, b);
        ExpectShows(expected, c.written);
    }
};

}  // namespace

// "Data To:" always shows the channel a Calculate writes: a function's text
// writes into the list's channel, an operator's into its left operand, which
// the list then shows; a refused text moves no destination, also not for the
// next formula; the action list keeps each action's own destination.
TEST_F(dlgCalcDestinationTest, EveryCalculationWritesTheChannelDataToShows) {
    dlgCalc w(nullptr, draw);
    ASSERT_EQ(w.cboChDst->currentIndex(), 4);
    const Calculation calculations[] = {
        {"Offset(Ch1;1)", 4, 4, Shifted(0, 1)},
        {"Ch1 + Ch2 Ch3", -1, -1, {}},  // refused by the parse, after its left operand was read
        {"Offset(Ch2;1)", -1, 4, Shifted(1, 1)},
        {"Ch17 + Ch2", -1, -1, {}},     // refused by the check
        {"Ch3 Smooth Ch2", -1, -1, {}},  // an operator form without a value
        {"Abs(Ch3)", -1, 4, Magnitude(2)},
        {"Ch7 + Ch8", 5, 6, Sum(6, 7)},
        {"Invert(Ch2)", -1, 6, Negated(1)},
        {"Invert(Ch3)", 5, 5, Negated(2)},
        // History entries: an operator's moves the list, a function's leaves it.
        {"Ch7 + Ch8", 11, 6, Sum(6, 7), true},
        {"Offset(Ch2;1)", 9, 9, Shifted(1, 1), true},
        {"Ch7 + Ch8", -1, 6, Sum(6, 7), true},
        {"Invert(Ch3)", -1, 6, Negated(2), true},
    };
    std::vector<std::pair<int, Expected>> done;
    for (const Calculation& c : calculations) {
        Run(w, c);
        if (HasFatalFailure()) return;
        if (c.written >= 0) done.emplace_back(c.written, c.result);
    }

    // The action list run again: each action into its own destination, the
    // list and the formula box as they were.
    ASSERT_EQ(w.lstAction->count(), static_cast<int>(done.size()));
    w.cboChDst->setCurrentIndex(11);
    w.cboFormula->setEditText(QStringLiteral("Abs(Ch1)"));
    Picture expected = Shown();
    for (const auto& [written, result] : done) {
        const Picture before = expected;
        for (std::size_t b = 0; b < expected.size(); ++b) expected[b][written] = result(before, b);
    }
    ClickAndWait(w, w.cmdAction[0]);
    for (std::size_t i = 0; i < done.size(); ++i) EXPECT_EQ(w.Actions[i].DstCh, done[i].first) << i;
    EXPECT_EQ(w.cboChDst->currentIndex(), 11);
    EXPECT_EQ(w.cboFormula->currentText(), QStringLiteral("Abs(Ch1)"));
    EXPECT_EQ(w.cmdUndo->text().toStdString(), "&Undo (Ch" + std::to_string(done.back().first + 1) + ")");
    {
        // Ch5, Ch7 and Ch10 are each written more than once: compared
        // within the step of the results requantised on the way.
        const Picture now = Shown();
        for (std::size_t b = 0; b < now.size(); ++b)
            for (const auto& [written, result] : done) {
                ASSERT_EQ(now[b][written].size(), expected[b][written].size());
                for (std::size_t i = 0; i < now[b][written].size(); ++i)
                    ASSERT_NEAR(now[b][written][i], expected[b][written][i], 2e-3) << b << ' ' << written << ' ' << i;
                expected[b][written] = now[b][written];
            }
        ExpectShows(expected);
    }
    // After the run "Data To:" shows Ch12 and the last action wrote Ch7: a
    // refusal is titled with the list's channel, and a function's text goes
    // to the list's channel again, not to the last action's.
    Run(w, {"Offset(Ch1;abc)", -1, -1, {}, false, "Ch12 = Offset(Ch1;abc)"});
    Run(w, {"Abs(Ch1)", -1, 11, Magnitude(0)});
    // So does a function chosen from the history after a calculation into
    // Ch5, "Data To:" moved to Ch1 and the list run again.
    Run(w, {"Offset(Ch2;1)", 4, 4, Shifted(1, 1), true});
    w.cboChDst->setCurrentIndex(0);
    ClickAndWait(w, w.cmdAction[0]);
    EXPECT_EQ(w.cboChDst->currentIndex(), 0);
    Run(w, {"Invert(Ch3)", -1, 0, Negated(2), true});
}

// A picture for review (not compared): the window after a calculation, on
// the Actions tab, and while a long run shows its progress.
TEST_F(dlgCalcTest, Picture) {
    for (int b = 0; b < 12; ++b) AddBlock({0, 1}, 100000, Wave);
    const QString folder = QStringLiteral(QUILL_BUILD_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    dlgCalc w(nullptr, draw);
    w.show();
    Choose(w, "Filters", "SmoothTriangle", 1, 0);
    w.cboNumber->setEditText(QStringLiteral("25"));
    ClickAndWait(w, w.cmdOk);
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/dlgCalc.png")));
    w.tabBlocks->setCurrentIndex(1);
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/dlgCalc-actions.png")));
    w.cmdOk->click();
    ASSERT_TRUE(quilltest::WaitUntil([&] { return w.Progress().Block >= 3; }, 20000));
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/dlgCalc-running.png")));
    w.cmdStop->click();
    ASSERT_TRUE(quilltest::WaitUntil([&] { return !w.Calculating(); }, 20000));
}
