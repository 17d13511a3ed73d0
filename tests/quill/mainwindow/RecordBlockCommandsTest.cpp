// The main window's block, navigation and selection commands on recorded
// blocks: duplicate, move and delete blocks, delete a selected range (whole
// block, front, inside, end), Selection to Block, Next and Previous Block,
// and the calculated-data commands.
#include "DocumentWindow.h"

#include "BlockStore.h"
#include "CalculatedPoints.h"
#include "ChannelPoints.h"
#include "ChartView.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

class RecordBlockCommandsTest : public DocumentWindow {
protected:
    // Seconds between two block start times.
    static double Seconds(Date later, Date earlier) { return (later - earlier) * 86400.0; }

    // Frames first..last (from 1) of a block image.
    static std::vector<std::int16_t> Frames(const BlockImage& image, int first, int last) {
        const std::size_t columns = image.ChannelOf.size();
        return {image.Codes.begin() + (first - 1) * columns, image.Codes.begin() + last * columns};
    }

    void Select(std::int16_t block, std::int32_t a, std::int32_t b) {
        window->View.ClearSelection();
        window->View.SetSelection(block, a, b);
    }

    void ChooseBlock(int row) { window->lstBlocks->setCurrentRow(row); }
};

}  // namespace

TEST_F(RecordBlockCommandsTest, DuplicateMoveAndDeleteBlocks) {
    RecordBlock(50, 1);
    RecordBlock(60, 2);
    RecordBlock(70, 3);
    const auto recorded = Images();

    // Duplicate block 1: the copy follows it, titled "Copy", and the view goes
    // to it; the list keeps its entry.
    ChooseBlock(1);
    window->ToolButton(QStringLiteral("BDup"))->trigger();
    ASSERT_EQ(Document.Header.BlockCount, 4);
    auto copy = recorded[1];
    copy.Title = QStringLiteral("Copy");
    EXPECT_EQ(Images(), (std::vector<BlockImage>{recorded[0], recorded[1], copy, recorded[2]}));
    EXPECT_EQ(Document.Header.TotalSamples, 50 + 60 + 60 + 70);
    EXPECT_EQ(Document.Header.CurBlock, 1);
    EXPECT_EQ(window->lstBlocks->currentRow(), 1);
    EXPECT_EQ(window->TargetBlock, 2);
    EXPECT_EQ(Document.Header.ViewRight,
              std::min(50 + 60 + window->View.GraphWidth - ChartMargin, Document.Header.TotalSamples));
    EXPECT_TRUE(ListShowsBlocks());
    EXPECT_TRUE(Consistent());
    EXPECT_TRUE(Modified);

    // Forward moves the copy one place towards the start; the list follows it,
    // and so does a selection in either block.
    ChooseBlock(2);
    Select(1, 5, 10);
    window->mnuBMove[0]->trigger();
    EXPECT_EQ(Images(), (std::vector<BlockImage>{recorded[0], copy, recorded[1], recorded[2]}));
    EXPECT_EQ(window->lstBlocks->currentRow(), 1);
    EXPECT_EQ(Document.Header.CurBlock, 1);
    EXPECT_EQ(Selection.Block, 2);
    EXPECT_TRUE(ListShowsBlocks());
    // At either end nothing moves and nothing is marked changed.
    Modified = false;
    ChooseBlock(0);
    window->ToolButton(QStringLiteral("BMove0"))->trigger();
    ChooseBlock(3);
    window->ToolButton(QStringLiteral("BMove1"))->trigger();
    EXPECT_FALSE(Modified);
    EXPECT_EQ(Images()[0], recorded[0]);
    EXPECT_EQ(Images()[3], recorded[2]);
    // Back from the start swaps blocks 0 and 1.
    ChooseBlock(0);
    window->mnuBMove[1]->trigger();
    EXPECT_EQ(Images()[1], recorded[0]);
    EXPECT_EQ(window->lstBlocks->currentRow(), 1);
    EXPECT_TRUE(Modified);

    // Delete asks; No keeps the block, Yes removes it and any selection.
    ChooseBlock(2);
    dialogs.AnswerMsgBox(IDNO);
    window->mnuBDelete->trigger();
    EXPECT_EQ(Document.Header.BlockCount, 4);
    EXPECT_EQ(dialogs.Dialogs().back().Text, QStringLiteral("Are you sure you want to delete the block?"));
    EXPECT_EQ(dialogs.Dialogs().back().Style, MB_YESNO | MB_ICONQUESTION);
    Select(0, 2, 9);
    dialogs.AnswerMsgBox(IDYES);
    window->ToolButton(QStringLiteral("BDel"))->trigger();
    EXPECT_EQ(Images(), (std::vector<BlockImage>{copy, recorded[0], recorded[2]}));
    EXPECT_EQ(Document.Header.TotalSamples, 60 + 50 + 70);
    EXPECT_FALSE(Selection.Present);
    EXPECT_FALSE(window->mnuSelDelete->isEnabled());
    EXPECT_EQ(window->lstBlocks->currentRow(), 2);
    EXPECT_TRUE(ListShowsBlocks());
    EXPECT_TRUE(Consistent());

    // The Delete key in the list asks the same question, and deletes the block
    // even while a selection would take the key.
    Select(0, 2, 9);
    window->mnuSelDelete->setEnabled(true);
    window->lstBlocks->setFocus();
    dialogs.AnswerMsgBox(IDYES);
    QTest::keyClick(window->lstBlocks, Qt::Key_Delete);
    EXPECT_EQ(dialogs.Dialogs().back().Text, QStringLiteral("Are you sure you want to delete the block?"));
    EXPECT_EQ(Document.Header.BlockCount, 2);
    EXPECT_EQ(Images()[0], copy);
}

TEST_F(RecordBlockCommandsTest, DeletingASelectionCutsTheBlockWhereTheRangeLies) {
    struct Case {
        const char* what;
        std::int32_t a, b;                 // the selection as dragged
        std::vector<std::pair<int, int>> kept;  // frames of the recorded block left, one range per block
        std::vector<int> shift;            // start shift of each block, in samples
        std::vector<const char*> titles;
    };
    const Case cases[] = {
        {"all but 3 samples: the block goes", 97, 1, {}, {}, {}},
        {"all but 4 samples: cut", 1, 96, {{96, 100}}, {95}, {""}},
        {"from sample 3: taken from the start", 3, 30, {{30, 100}}, {29}, {""}},
        {"inside: split in two", 60, 40, {{1, 40}, {60, 100}}, {0, 59}, {"", ""}},
        {"ending 2 before the end: to the end", 50, 98, {{1, 50}}, {0}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWindow();
        RecordBlock(100, 4);
        const BlockImage recorded = ImageOf(Document.Blocks[0]);
        const float rate = recorded.Rate;
        Select(0, c.a, c.b);
        window->mnuSelDelete->setEnabled(true);
        EXPECT_TRUE(window->mnuSelDelete->isEnabled());
        dialogs.AnswerMsgBox(IDYES);
        window->mnuSelDelete->trigger();
        EXPECT_EQ(dialogs.Dialogs().back().Text,
                  QStringLiteral("Are you sure you want to delete the selected data for all channels?"));
        ASSERT_EQ(Document.Header.BlockCount, static_cast<int>(c.kept.size()));
        std::int32_t total = 0;
        for (std::size_t k = 0; k < c.kept.size(); ++k) {
            const BlockImage image = ImageOf(Document.Blocks[k]);
            EXPECT_EQ(image.Codes, Frames(recorded, c.kept[k].first, c.kept[k].second)) << k;
            EXPECT_EQ(image.Samples, c.kept[k].second - c.kept[k].first + 1) << k;
            EXPECT_NEAR(Seconds(image.Start, recorded.Start), c.shift[k] / rate, 1e-4) << k;
            total += image.Samples;
        }
        if (c.kept.size() == 2) {
            EXPECT_EQ(Document.Blocks[0].Title, recorded.Title);
            EXPECT_TRUE(Document.Blocks[1].Title.isEmpty());
        }
        EXPECT_EQ(Document.Header.TotalSamples, total);
        EXPECT_FALSE(Selection.Present);
        EXPECT_FALSE(window->mnuSelDelete->isEnabled());
        EXPECT_FALSE(window->ToolButton(QStringLiteral("SelDel"))->isEnabled());
        EXPECT_TRUE(ListShowsBlocks());
        EXPECT_TRUE(Consistent());
        EXPECT_TRUE(Modified);
    }

    // No keeps everything.
    OpenWindow();
    RecordBlock(100, 4);
    const auto before = Images();
    Select(0, 40, 60);
    window->mnuSelDelete->setEnabled(true);
    dialogs.AnswerMsgBox(IDNO);
    window->mnuSelDelete->trigger();
    EXPECT_EQ(Images(), before);
    EXPECT_TRUE(Selection.Present);
}

TEST_F(RecordBlockCommandsTest, AfterASplitTheCommandsActOnTheBlockTheListShows) {
    struct Case {
        const char* what;
        std::int16_t selected;  // block of the range deleted from inside
        int chosen;             // list entry clicked before
        int current;            // the entry, and the block, current after the split
        std::int32_t samples;   // that block's samples
    };
    const Case cases[] = {
        {"a split before the chosen block moves it down", 0, 2, 3, 300},
        {"a split after it leaves it", 2, 0, 0, 100},
        {"the chosen block split keeps its front part", 1, 1, 1, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWindow();
        RecordBlock(100, 1);
        RecordBlock(200, 2);
        RecordBlock(300, 3);
        const auto recorded = Images();
        ChooseBlock(c.chosen);
        Select(c.selected, 40, 60);
        window->mnuSelDelete->setEnabled(true);
        dialogs.AnswerMsgBox(IDYES);
        window->mnuSelDelete->trigger();
        ASSERT_EQ(Document.Header.BlockCount, 4);
        EXPECT_EQ(window->lstBlocks->currentRow(), c.current);
        EXPECT_EQ(Document.Header.CurBlock, c.current);
        EXPECT_EQ(Document.Blocks[c.current].Samples, c.samples);
        EXPECT_EQ(window->pbValues->text(), QString(BlockInfoText(c.current)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        EXPECT_TRUE(ListShowsBlocks());

        // Duplicate and Find act on that block.
        window->mnuBDup->trigger();
        ASSERT_EQ(Document.Header.BlockCount, 5);
        EXPECT_EQ(Document.Blocks[c.current + 1].Samples, c.samples);
        EXPECT_EQ(Document.Blocks[c.current + 1].Title, QStringLiteral("Copy"));
        EXPECT_EQ(Document.Header.CurBlock, c.current);
        EXPECT_EQ(window->lstBlocks->currentRow(), c.current);
        window->mnuBFind->trigger();
        EXPECT_EQ(window->TargetBlock, c.current);
        if (c.current == 3) {
            EXPECT_EQ(ImageOf(Document.Blocks[4]).Codes, recorded[2].Codes);
        }
        EXPECT_TRUE(ListShowsBlocks());
        EXPECT_TRUE(Consistent());
    }
}

TEST_F(RecordBlockCommandsTest, AFullDocumentRefusesEveryCommandThatAddsBlocks) {
    RecordBlock(100, 1);
    RecordBlock(60, 2);
    const QString two = File("two.qmc");
    AnswerSave(two);
    window->mnuSaveAs->trigger();
    ASSERT_TRUE(QFileInfo::exists(two));

    // Small blocks fill the document to one below its limit.
    BlockRec small = Document.Blocks[1];
    small.Pages.resize(1);
    small.PageCount = 1;
    small.Pages[0].Count = 5;
    small.Pages[0].Data.ResizeSlots(5);
    small.Samples = 5;
    small.PageStarts.clear();
    small.Title = QStringLiteral("small");
    LoadDocument.Blocks.assign(MaxBlocks - 3, small);
    window->BlocksAppend();
    ASSERT_EQ(Document.Header.BlockCount, MaxBlocks - 1);

    const QString refusal = QStringLiteral("The document cannot hold more blocks!");
    // The refusal is the last box, and a new one.
    auto refused = [&](std::size_t shownBefore) {
        if (dialogs.Dialogs().size() <= shownBefore || LastDialog()->Text != refusal)
            return ::testing::AssertionFailure() << "not refused";
        if (LastDialog()->Style != MB_ICONEXCLAMATION || LastDialog()->Title != AppTitle)
            return ::testing::AssertionFailure() << "style " << LastDialog()->Style;
        return ::testing::AssertionSuccess();
    };

    // A file of two blocks does not fit one place: none of them is added.
    Modified = false;
    std::vector<BlockImage> before = Images();
    dialogs.AnswerFile(two);
    window->mnuAppend->trigger();
    EXPECT_TRUE(refused(0));
    EXPECT_TRUE(Images() == before);
    EXPECT_EQ(window->lstBlocks->count(), MaxBlocks - 1);
    EXPECT_FALSE(Modified);

    // One more block fits.
    ChooseBlock(MaxBlocks - 2);
    const std::size_t shown = dialogs.Dialogs().size();
    window->mnuBDup->trigger();
    ASSERT_EQ(Document.Header.BlockCount, MaxBlocks);
    EXPECT_EQ(dialogs.Dialogs().size(), shown);
    EXPECT_EQ(Document.Blocks.back().Title, QStringLiteral("Copy"));

    // At the limit each command that adds a block refuses and changes nothing.
    struct Command {
        const char* what;
        std::function<void()> run;
    };
    const Command commands[] = {
        {"Duplicate Block", [&] { ChooseBlock(0); window->mnuBDup->trigger(); }},
        {"Delete Selection inside a block",
         [&] {
             Select(0, 40, 60);
             window->mnuSelDelete->setEnabled(true);
             dialogs.AnswerMsgBox(IDYES);
             window->mnuSelDelete->trigger();
         }},
        {"Selection to Block",
         [&] {
             Select(0, 20, 70);
             window->mnuSelAdd->setEnabled(true);
             window->mnuSelAdd->trigger();
         }},
        {"Append", [&] { dialogs.AnswerFile(two); window->mnuAppend->trigger(); }},
    };
    before = Images();
    const std::int32_t total = Document.Header.TotalSamples;
    for (const Command& command : commands) {
        SCOPED_TRACE(command.what);
        Modified = false;
        const std::size_t boxes = dialogs.Dialogs().size();
        command.run();
        EXPECT_TRUE(refused(boxes));
        EXPECT_EQ(Document.Header.BlockCount, MaxBlocks);
        EXPECT_EQ(Document.Header.TotalSamples, total);
        EXPECT_EQ(Document.Caches.size(), static_cast<std::size_t>(MaxBlocks));
        EXPECT_EQ(window->lstBlocks->count(), MaxBlocks);
        EXPECT_TRUE(Images() == before);
        EXPECT_EQ(Document.Header.CurBlock, window->lstBlocks->currentRow());
        EXPECT_FALSE(Modified);
    }
    EXPECT_TRUE(LoadDocument.Blocks.empty());
}

TEST_F(RecordBlockCommandsTest, SelectionToBlockAppendsTheRangeSelectedInFull) {
    RecordBlock(100, 5);
    RecordBlock(30, 6);
    const auto recorded = Images();
    Select(0, 70, 20);
    window->ToolButton(QStringLiteral("SelAdd"))->setEnabled(true);
    window->ToolButton(QStringLiteral("SelAdd"))->trigger();
    ASSERT_EQ(Document.Header.BlockCount, 3);
    const BlockImage added = ImageOf(Document.Blocks[2]);
    EXPECT_EQ(added.Codes, Frames(recorded[0], 20, 70));
    EXPECT_EQ(added.Title, QStringLiteral("Selection"));
    EXPECT_NEAR(Seconds(added.Start, recorded[0].Start), 19 / recorded[0].Rate, 1e-4);
    EXPECT_EQ(Images()[0], recorded[0]);
    EXPECT_EQ(Document.Header.TotalSamples, 100 + 30 + 51);
    // The whole new block is selected and current, and the view shows it.
    EXPECT_TRUE(Selection.Present);
    EXPECT_EQ(Selection.Block, 2);
    EXPECT_EQ(Selection.SampleA, 1);
    EXPECT_EQ(Selection.SampleB, 51);
    EXPECT_TRUE(window->mnuSelAdd->isEnabled());
    EXPECT_EQ(Document.Header.CurBlock, 2);
    EXPECT_EQ(window->lstBlocks->currentRow(), 2);
    EXPECT_EQ(window->TargetBlock, 2);
    EXPECT_TRUE(window->pbValues->text().contains(QStringLiteral("Title: \"Selection\"")));
    EXPECT_TRUE(ListShowsBlocks());
    EXPECT_TRUE(Consistent());
}

TEST_F(RecordBlockCommandsTest, NextAndPreviousBlockStepFromWhereGoToBlockLeftTheView) {
    for (int seed = 1; seed <= 3; ++seed) RecordBlock(1000, seed);
    const std::int32_t width = window->View.GraphWidth;
    ASSERT_GT(width, 100);
    auto placedAt = [&](std::int16_t block) {
        return std::min<std::int32_t>(block * 1000 + width - ChartMargin, Document.Header.TotalSamples);
    };
    ChooseBlock(1);
    window->mnuBFind->trigger();
    EXPECT_EQ(Document.Header.ViewRight, placedAt(1));
    EXPECT_EQ(window->View.FirstViewBlock, 0);  // block 0's end shows in the margin

    window->ToolButton(QStringLiteral("GoTo2"))->trigger();
    EXPECT_EQ(Document.Header.ViewRight, placedAt(2));
    // On the last block Next goes to the end of the chart.
    window->mnuGoTo[2]->trigger();
    EXPECT_EQ(Document.Header.ViewRight, window->View.ChartWidth);
    // From the middle of block 2 Previous goes to its start, then to block 1.
    window->mnuGoTo[1]->trigger();
    EXPECT_EQ(Document.Header.ViewRight, placedAt(2));
    window->ToolButton(QStringLiteral("GoTo1"))->trigger();
    EXPECT_EQ(Document.Header.ViewRight, placedAt(1));
    window->mnuGoTo[0]->trigger();
    EXPECT_EQ(Document.Header.ViewRight, placedAt(0));
    // Previous on block 0 stays there.
    window->mnuGoTo[1]->trigger();
    EXPECT_EQ(Document.Header.ViewRight, placedAt(0));
    window->ToolButton(QStringLiteral("GoTo3"))->trigger();
    EXPECT_EQ(Document.Header.ViewRight, window->View.ChartWidth);
    // A double click in the list goes to the block.
    QListWidgetItem* entry = window->lstBlocks->item(1);
    const QRect box = window->lstBlocks->visualItemRect(entry);
    QTest::mouseClick(window->lstBlocks->viewport(), Qt::LeftButton, {}, box.center());
    QTest::mouseDClick(window->lstBlocks->viewport(), Qt::LeftButton, {}, box.center());
    QTest::mouseRelease(window->lstBlocks->viewport(), Qt::LeftButton, {}, box.center());  // the click's second release
    EXPECT_EQ(Document.Header.ViewRight, placedAt(1));
}

TEST_F(RecordBlockCommandsTest, CalculatedDataIsWrittenBackOrDiscarded) {
    RecordBlock(100, 7);
    RecordBlock(100, 8);
    const auto recorded = Images();
    // The calculator's result for channel 1 in block 1: every point 5.
    auto calculate = [] {
        CalculatedPoints points(1, 1);
        for (std::int32_t s = 1; s <= points.Samples(); ++s) points.Set(s, 5);
        ASSERT_TRUE(points.Commit());
    };
    calculate();
    Modified = false;
    // Reload discards it and leaves the document as it was.
    window->mnuChReload->trigger();  // current graph 0 shows channel 0: not this one
    EXPECT_TRUE(HasCalculatedData());
    window->mnuReloadAll->trigger();
    EXPECT_FALSE(HasCalculatedData());
    EXPECT_EQ(ChannelPoints(1, 1).Y(1), recorded[1].Codes[1]);
    EXPECT_FALSE(Modified);

    // Save writes it into the block and marks the document changed.
    calculate();
    window->mnuSaveAll->trigger();
    EXPECT_FALSE(HasCalculatedData());
    EXPECT_EQ(Document.Blocks[1].Pages[0].Data(1, 1), 5);
    EXPECT_EQ(Images()[0], recorded[0]);
    EXPECT_TRUE(Modified);
    EXPECT_TRUE(Consistent());
}
