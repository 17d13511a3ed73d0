// The channel calculator opened from the main window's command, a formula
// calculated on the recorded blocks, and the calculated points then written
// into the blocks or dropped again with the window's own commands.
#include "DocumentWindow.h"
#include "ModalDialogs.h"

#include "BlockStore.h"
#include "ChannelPoints.h"
#include "DocFile.h"
#include "EventWait.h"
#include "dlgCalc.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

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
