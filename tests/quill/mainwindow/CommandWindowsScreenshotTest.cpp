// Pictures for review of the main window with four graphs and three blocks,
// and of the windows its commands open: channel properties, cursor style,
// configuration and the toolbar's customize dialog. Each case also checks
// that its pictures show what their names say.
#include "DocumentWindow.h"

#include "ModalDialogs.h"
#include "PictureBox.h"
#include "Screenshots.h"
#include "TimeAxis.h"
#include "dlgChProp.h"
#include "dlgCursor.h"
#include "dlgToolbarCustomize.h"
#include "frmConfig.h"

#include <QAction>
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>

namespace {

class CommandWindowsScreenshotTest : public DocumentWindow {
protected:
    // The numbers of the block labels on the time strip, left to right.
    std::vector<QString> BlockLabels() const {
        std::vector<QString> blocks;
        for (const TimeAxis::Label& label : TimeAxis::Labels(window->View))
            if (label.Block) blocks.push_back(label.Text.trimmed());
        return blocks;
    }
};

}  // namespace

TEST_F(CommandWindowsScreenshotTest, MainWindowAndCommandWindows) {
    ProgramSettings.GCount = 4;
    OpenWindow();
    window->resize(900, 600);
    RecordBlock(400, 1);
    RecordBlock(300, 2);
    RecordBlock(500, 3);
    window->mnuGoTo[0]->trigger();
    QApplication::processEvents();
    // Four graphs, three blocks, the chart from its start.
    EXPECT_EQ(Document.Header.GraphCount, 4);
    for (int g = 0; g < 16; ++g) EXPECT_EQ(window->imgGraph[g]->isVisible(), g < 4) << "graph " << g;
    EXPECT_EQ(Document.Header.BlockCount, 3);
    EXPECT_TRUE(ListShowsBlocks());
    EXPECT_EQ(window->View.FirstViewBlock, 0);
    const std::vector<QString> shownBlocks = BlockLabels();
    ASSERT_GE(shownBlocks.size(), 2u) << "no block boundary in the picture";
    EXPECT_EQ(shownBlocks[0], "1");
    EXPECT_EQ(shownBlocks[1], "2");
    screenshots::Save(window.get(), QStringLiteral("main-window-4-graphs-3-blocks"));

    // Each command opens its own window; Cancel and OK leave the chart as it was.
    const std::vector<BlockImage> blocks = Images();
    const auto patterns = [] {
        std::vector<std::int16_t> each;
        for (const ChannelRec& channel : Document.Channels) each.push_back(channel.Pattern);
        return each;
    };
    const std::vector<std::int16_t> patternsBefore = patterns();
    const auto toolbar = window->tbMain->actions();
    std::vector<std::string> shown;
    WhenShown<dlgChProp>([&](dlgChProp* dialog) {
        shown.push_back("channel properties");
        dialog->ChoosePattern(4);
        screenshots::Save(dialog, QStringLiteral("channel-properties"));
        dialog->cmdCancel->click();
    });
    window->mnuChProp->trigger();
    WhenShown<dlgCursor>([&](dlgCursor* dialog) {
        shown.push_back("cursor style");
        screenshots::Save(dialog, QStringLiteral("cursor-style"));
        dialog->cmdCancel->click();
    });
    window->mnuPrefCursor->trigger();
    WhenShown<frmConfig>([&](frmConfig* dialog) {
        shown.push_back("configuration");
        screenshots::Save(dialog, QStringLiteral("configuration"));
        dialog->cmdOk->click();
    });
    window->mnuConfig->trigger();
    WhenShown<dlgToolbarCustomize>([&](dlgToolbarCustomize* dialog) {
        shown.push_back("toolbar customize");
        screenshots::Save(dialog, QStringLiteral("toolbar-customize"));
        dialog->cmdCancel->click();
    });
    window->mnuPrefToolbar->trigger();
    EXPECT_EQ(shown, (std::vector<std::string>{"channel properties", "cursor style", "configuration",
                                               "toolbar customize"}));
    EXPECT_TRUE(Images() == blocks);
    EXPECT_EQ(patterns(), patternsBefore) << "a cancelled channel pattern was kept";
    EXPECT_EQ(window->tbMain->actions(), toolbar);
}

// Eight graphs whose channels carry titles: each title stays clear of the
// scale numbers beside it.
TEST_F(CommandWindowsScreenshotTest, EightGraphsWithChannelTitles) {
    ProgramSettings.GCount = 8;
    OpenWindow();
    window->resize(960, 680);
    RecordBlock(2000, 1);
    QApplication::processEvents();
    const QImage plain = window->pbScale->Image.copy();
    for (std::size_t c = 0; c < Document.Channels.size(); ++c)
        Document.Channels[c].Title = QStringLiteral("Pressure %1").arg(c + 1);
    window->ScaleDraw();
    window->Draw(false);
    QApplication::processEvents();
    screenshots::Save(window.get(), QStringLiteral("main-window-8-titled-graphs"));

    // What the titles add to the scale box: some ink above every graph's
    // marker, and none on or right beside a number's ink (the dark pixels
    // of the box without titles, right of the division texts).
    const QImage& titled = window->pbScale->Image;
    ASSERT_EQ(titled.size(), plain.size());
    const int W = plain.width(), H = plain.height();
    const auto numberInk = [&](int x, int y) {
        return x >= 0 && x < W && y >= 0 && y < H && x >= W / 2 && qGray(plain.pixel(x, y)) < 100;
    };
    std::vector<int> inkAbove(8, 0);
    int touching = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (titled.pixel(x, y) == plain.pixel(x, y)) continue;
            for (int g = 0; g < 8; ++g)
                if (y <= Document.Graphs[g].Position) {
                    ++inkAbove[g];
                    break;
                }
            bool touches = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -2; dx <= 2; ++dx) touches = touches || numberInk(x + dx, y + dy);
            touching += touches;
        }
    }
    EXPECT_EQ(touching, 0) << "title pixels on or beside a scale number";
    for (int g = 0; g < 8; ++g) EXPECT_GT(inkAbove[g], 0) << "no title above graph " << g + 1;

    // Scrolled so that a time label's tick lies just left of the strip: the
    // label is left out rather than shown cut, and the next one is drawn.
    // The place depends on the graphs' width, so it is looked for.
    const QFontMetrics metrics(window->pbTime->font());
    std::vector<TimeAxis::Label> labels;
    auto cut = labels.end();
    for (int v = window->scTime->value(); v >= window->scTime->minimum(); --v) {
        window->scTime->setValue(v);
        labels = TimeAxis::Labels(window->View);
        cut = std::find_if(labels.begin(), labels.end(), [&](const TimeAxis::Label& label) {
            return !label.Block && label.X < 0 && label.X + metrics.horizontalAdvance(label.Text) > 0;
        });
        if (cut != labels.end()) break;
    }
    ASSERT_NE(cut, labels.end()) << "no label's tick lies just left of the strip";
    QApplication::processEvents();
    screenshots::Save(window.get(), QStringLiteral("main-window-8-titled-graphs-scrolled"));
    ASSERT_NE(cut + 1, labels.end());
    const int next = (cut + 1)->X;
    ASSERT_GT(next, 0);
    const QImage& strip = window->pbTime->Image;
    int cutInk = 0, nextInk = 0;
    for (int y = 8; y < strip.height(); ++y) {
        for (int x = 0; x < strip.width(); ++x) {
            if (strip.pixel(x, y) == qRgb(255, 255, 255)) continue;
            if (x < next) ++cutInk;
            else if (x < next + metrics.horizontalAdvance((cut + 1)->Text)) ++nextInk;
        }
    }
    EXPECT_EQ(cutInk, 0) << "the label cut by the strip's left edge is shown";
    EXPECT_GT(nextInk, 0);
}
