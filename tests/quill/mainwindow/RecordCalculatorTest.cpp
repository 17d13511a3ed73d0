// The channel calculator opened from the main window's command, a formula
// calculated on the recorded blocks, and the calculated points then written
// into the blocks or dropped again with the window's own commands.
#include "DocumentWindow.h"
#include "ModalDialogs.h"

#include "BlockStore.h"
#include "CalculatedPoints.h"
#include "ChannelPoints.h"
#include "DocFile.h"
#include "EventWait.h"
#include "dlgCalc.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <utility>
#include <vector>

namespace {

class RecordCalculatorTest : public DocumentWindow {
protected:
    static std::vector<double> Values(std::int16_t block, std::int16_t channel) {
        const ChannelPoints points(block, channel);
        std::vector<std::int32_t> codes(static_cast<std::size_t>(points.Samples()));
        points.Read(1, points.Samples(), codes.data());
        std::vector<double> values;
        for (std::int32_t code : codes) values.push_back(code / static_cast<double>(points.Scale()) + points.Offset());
        return values;
    }

    // Calculation from the menu: "ChA + ChB" into channel A on every block, then Close.
    void CalculateSum(std::int16_t a, std::int16_t b) {
        bool answered = false;
        WhenShown<dlgCalc>([&](dlgCalc* calc) {
            answered = true;
            calc->lstCategory->setCurrentItem(calc->lstCategory->findItems(QStringLiteral("Arithmetics"), Qt::MatchExactly)[0]);
            calc->lstFunction->setCurrentItem(calc->lstFunction->findItems(QStringLiteral("+"), Qt::MatchExactly)[0]);
            calc->lstCh->setCurrentRow(b);
            calc->cboChDst->setCurrentIndex(a);
            EXPECT_EQ(calc->cboFormula->currentText(), QStringLiteral("Ch%1 + Ch%2").arg(a + 1).arg(b + 1));
            calc->cmdOk->click();
            EXPECT_TRUE(quilltest::WaitUntil([calc] { return !calc->Calculating(); }, 20000));
            calc->cmdCancel->click();
        });
        window->mnuChCalc->trigger();
        ASSERT_TRUE(quilltest::WaitUntil([&] { return answered && !QApplication::activeModalWidget(); }, 20000));
    }

    // Formulas typed into the calculator opened from the menu, each into its
    // destination, on every block; then Close.
    void CalculateTyped(const std::vector<std::pair<QString, std::int16_t>>& formulas) {
        bool answered = false;
        WhenShown<dlgCalc>([&](dlgCalc* calc) {
            answered = true;
            for (const auto& [text, destination] : formulas) {
                calc->cboChDst->setCurrentIndex(destination);
                calc->cboFormula->setEditText(text);
                calc->cmdOk->click();
                EXPECT_TRUE(quilltest::WaitUntil([calc] { return !calc->Calculating(); }, 20000)) << text.toStdString();
            }
            calc->cmdCancel->click();
        });
        window->mnuChCalc->trigger();
        ASSERT_TRUE(quilltest::WaitUntil([&] { return answered && !QApplication::activeModalWidget(); }, 20000));
    }

    // The graphs' picture is the one a redraw from nothing gives.
    ::testing::AssertionResult PictureIsFresh() {
        const QImage shown = window->pbGraph->Image;
        window->Renderer.ForgetColumns();
        window->Draw(true);
        if (shown == window->pbGraph->Image) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the graphs show a picture older than the channels";
    }

    // What a channel shows in a block: its points' codes, scale and offset.
    struct ChannelImage {
        std::vector<std::int32_t> Codes;
        float Scale = 0, Offset = 0;
        bool operator==(const ChannelImage&) const = default;
    };
    static ChannelImage Shows(std::int16_t block, std::int16_t channel) {
        const ChannelPoints points(block, channel);
        ChannelImage image{std::vector<std::int32_t>(static_cast<std::size_t>(points.Samples())), points.Scale(),
                           points.Offset()};
        points.Read(1, points.Samples(), image.Codes.data());
        return image;
    }
};

TEST_F(RecordCalculatorTest, SumIsCalculatedThenSavedIntoTheBlocksOrReloaded) {
    RecordBlock(3000, 1);
    RecordBlock(2000, 2);
    const std::vector<std::int16_t> recorded = adc.RecordList();
    ASSERT_GE(recorded.size(), 2u);
    const std::int16_t a = recorded[0], b = recorded[1];
    ASSERT_TRUE(window->mnuChCalc->isEnabled());
    const std::vector<BlockImage> original = Images();
    const std::vector<double> a0 = Values(0, a), b0 = Values(0, b), a1 = Values(1, a);

    CalculateSum(a, b);
    EXPECT_TRUE(HasCalculatedData());
    EXPECT_EQ(Images(), original);  // the blocks themselves are untouched until saved
    const std::vector<double> sum = Values(0, a);
    ASSERT_EQ(sum.size(), a0.size());
    const double step = 1.0 / ChannelPoints(0, a).Scale();
    for (std::size_t s = 0; s < sum.size(); s += 97) EXPECT_NEAR(sum[s], a0[s] + b0[s], step) << s;

    // Reload All drops the calculated points.
    window->mnuReloadAll->trigger();
    EXPECT_FALSE(HasCalculatedData());
    EXPECT_EQ(Values(0, a), a0);

    // Calculated again and saved: the blocks hold the sum, and a saved file keeps it.
    CalculateSum(a, b);
    Modified = false;
    window->mnuSaveAll->trigger();
    EXPECT_TRUE(Modified);
    EXPECT_FALSE(HasCalculatedData());
    EXPECT_NE(Images(), original);
    EXPECT_TRUE(Consistent());
    const std::vector<double> saved = Values(1, a);
    for (std::size_t s = 0; s < saved.size(); s += 89)
        EXPECT_NEAR(saved[s], a1[s] + Values(1, b)[s], 1.0 / ChannelPoints(1, a).Scale()) << s;
    const QString chart = File("calculated.qmc");
    AnswerSave(chart);
    window->mnuSaveAs->trigger();
    ASSERT_TRUE(LoadDocumentFile(chart));
    EXPECT_EQ(ImageOf(LoadDocument.Blocks[1]), ImageOf(Document.Blocks[1]));
}

// Results the calculator keeps as another channel's codes under a new scale
// (Invert, Offset, Copy, an operator into a new channel), into new channels
// and into a recorded one whose codes a copy still shows: Save As with Yes
// writes each as it is shown, the graphs then show the blocks, and the chart
// opened again holds the same.
TEST_F(RecordCalculatorTest, CalculatedChannelsSavedWithYesComeBackAsShown) {
    RecordBlock(PageSamples + 3000, 1);  // a last page that is not full
    RecordBlock(2000, 2);
    const std::vector<std::int16_t> recorded = adc.RecordList();
    ASSERT_GE(recorded.size(), 2u);
    const std::int16_t a = recorded[0], b = recorded[1];
    const QString ca = QStringLiteral("Ch%1").arg(a + 1), cb = QStringLiteral("Ch%1").arg(b + 1);
    CalculateTyped({{QStringLiteral("Invert(%1)").arg(ca), 8},
                    {QStringLiteral("Offset(%1;1)").arg(ca), 9},
                    {QStringLiteral("Copy(%1)").arg(cb), 10},
                    {QStringLiteral("Abs(%1)").arg(ca), 11},
                    {QStringLiteral("Ch13 + %1").arg(ca), 12},
                    {QStringLiteral("Invert(%1)").arg(ca), b}});
    const std::vector<std::int16_t> calculated{8, 9, 10, 11, 12, b};
    std::vector<std::vector<ChannelImage>> shown(2);
    for (std::int16_t k = 0; k < 2; ++k) {
        for (std::int16_t ch : calculated) {
            ASSERT_TRUE(ChannelPoints(k, ch).Calculated()) << ch;
            shown[k].push_back(Shows(k, ch));
        }
    }
    ASSERT_NE(shown[0][2], shown[0][5]) << "the copy of channel b differs from b's result";

    const QString chart = File("calculated.qmc");
    AnswerSave(chart);
    dialogs.AnswerMsgBox(IDYES);
    window->mnuSaveAs->trigger();
    ASSERT_EQ(LastDialog()->Text, QStringLiteral("Save all calculated data in channels?"));
    EXPECT_FALSE(HasCalculatedData());
    EXPECT_TRUE(PictureIsFresh());
    for (std::int16_t k = 0; k < 2; ++k) {
        for (std::size_t i = 0; i < calculated.size(); ++i) {
            EXPECT_TRUE(Shows(k, calculated[i]) == shown[k][i]) << "block " << k << " channel " << calculated[i];
        }
    }
    EXPECT_TRUE(Consistent());

    window->mnuNew->trigger();
    dialogs.AnswerFile(chart);
    window->mnuOpen->trigger();
    ASSERT_EQ(Document.Blocks.size(), 2u);
    for (std::int16_t k = 0; k < 2; ++k) {
        for (std::size_t i = 0; i < calculated.size(); ++i) {
            EXPECT_TRUE(Shows(k, calculated[i]) == shown[k][i]) << "block " << k << " channel " << calculated[i];
        }
    }
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

// A commit that changes what a channel shows (points beyond the 16-bit codes
// are saturated) redraws the graphs: Save, Save All, and a save with Yes.
TEST_F(RecordCalculatorTest, GraphsShowWhatACommitWrote) {
    RecordBlock(3000, 1);
    // Save writes the channel of the current graph.
    const std::int16_t a = Document.Graphs[Document.Header.CurGraph].Channel;
    const std::vector<std::pair<const char*, std::function<void()>>> commits{
        {"Save", [&] { window->mnuChSave->trigger(); }},
        {"Save All", [&] { window->mnuSaveAll->trigger(); }},
        {"Save As with Yes",
         [&] {
             AnswerSave(File("saturated.qmc"));
             dialogs.AnswerMsgBox(IDYES);
             window->mnuSaveAs->trigger();
         }},
    };
    for (const auto& [name, commit] : commits) {
        SCOPED_TRACE(name);
        CalculatedPoints points(0, a);
        for (std::int32_t s = 1; s <= points.Samples(); ++s) points.Set(s, s % 200 < 100 ? 60000 : -60000);
        points.SetScale(3000.0f, 0.0f);
        ASSERT_TRUE(points.Commit());
        window->Draw(false);  // as the calculator leaves the graphs
        const QImage calculated = window->pbGraph->Image;
        commit();
        EXPECT_FALSE(HasCalculatedData());
        EXPECT_EQ(ChannelPoints(0, a).Y(1), 32767);
        EXPECT_TRUE(PictureIsFresh());
        EXPECT_FALSE(window->pbGraph->Image == calculated) << "the saturated codes show lower";
    }
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

// The information panel's "Channels:" line after each way of writing
// calculated channels into the blocks: at once, in ascending order with runs
// joined, also when a channel lands between two written before.
TEST_F(RecordCalculatorTest, InformationPanelListsTheChannelsEachCommitWrote) {
    RecordBlock(3000, 1);
    RecordBlock(2000, 2);
    ASSERT_EQ(adc.RecordList(), (std::vector<std::int16_t>{0, 1}));
    window->lstBlocks->setCurrentRow(0);
    const auto channelsLine = [&] {
        for (const QString& line : window->pbValues->text().split(u'\n'))
            if (line.startsWith(QStringLiteral("Channels: "))) return line;
        return QString();
    };
    ASSERT_EQ(channelsLine().toStdString(), "Channels: 1-2");
    const QString chart = File("channels.qmc");
    struct Case {
        const char* what;
        std::vector<std::int16_t> destinations;
        std::function<void()> commit;
        const char* line;
    };
    const Case cases[] = {
        {"Save As with Yes", {8, 10},
         [&] {
             AnswerSave(chart);
             dialogs.AnswerMsgBox(IDYES);
             window->mnuSaveAs->trigger();
         },
         "Channels: 1-2,9,11"},
        {"Save All", {9}, [&] { window->mnuSaveAll->trigger(); }, "Channels: 1-2,9-11"},
        {"Save of the current graph's channel", {11},
         [&] {
             window->MenuGraph = Document.Header.CurGraph;
             window->mnuCh[12]->trigger();
             window->mnuChSave->trigger();
         },
         "Channels: 1-2,9-12"},
        {"Save with Yes", {13},
         [&] {
             dialogs.AnswerMsgBox(IDYES);
             window->mnuSave->trigger();
         },
         "Channels: 1-2,9-12,14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<QString, std::int16_t>> formulas;
        for (std::int16_t d : c.destinations) formulas.emplace_back(QStringLiteral("Copy(Ch1)"), d);
        CalculateTyped(formulas);
        ASSERT_TRUE(HasCalculatedData());
        c.commit();
        EXPECT_FALSE(HasCalculatedData());
        EXPECT_TRUE(window->pbValues->text().startsWith(QStringLiteral("Block 1\n")));
        EXPECT_EQ(channelsLine().toStdString(), c.line);
    }
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

// A calculation into channels the blocks lack, undone in the calculator:
// nothing is left to save, so New asks nothing.
TEST_F(RecordCalculatorTest, UndoneCalculationLeavesNothingToSave) {
    RecordBlock(3000, 1);
    const QString ca = QStringLiteral("Ch%1").arg(adc.RecordList().at(0) + 1);
    for (const QString& text : {QStringLiteral("Abs(%1)").arg(ca), QStringLiteral("Ch13 + %1").arg(ca)}) {
        SCOPED_TRACE(text.toStdString());
        bool answered = false;
        WhenShown<dlgCalc>([&](dlgCalc* calc) {
            answered = true;
            calc->cboChDst->setCurrentIndex(12);
            calc->cboFormula->setEditText(text);
            calc->cmdOk->click();
            EXPECT_TRUE(quilltest::WaitUntil([calc] { return !calc->Calculating(); }, 20000));
            EXPECT_TRUE(ChannelPoints(0, 12).Loaded());
            calc->cmdUndo->click();
            calc->cmdCancel->click();
        });
        window->mnuChCalc->trigger();
        ASSERT_TRUE(quilltest::WaitUntil([&] { return answered && !QApplication::activeModalWidget(); }, 20000));
        EXPECT_FALSE(ChannelPoints(0, 12).Loaded());
        EXPECT_FALSE(HasCalculatedData());
    }
    Modified = false;
    const std::size_t asked = dialogs.Dialogs().size();
    window->mnuNew->trigger();
    EXPECT_EQ(dialogs.Dialogs().size(), asked) << "New asked about a save";
    EXPECT_TRUE(Document.Blocks.empty());
}

TEST_F(RecordCalculatorTest, EmptyDocumentSaysNoData) {
    // Enabled only with blocks; the dispatcher refuses an empty document on its own as well.
    EXPECT_FALSE(window->mnuChCalc->isEnabled());
    window->Openers.Post(2, 1);
    QApplication::processEvents();
    ASSERT_NE(LastDialog(), nullptr);
    EXPECT_EQ(LastDialog()->Text, QStringLiteral("No data!"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
