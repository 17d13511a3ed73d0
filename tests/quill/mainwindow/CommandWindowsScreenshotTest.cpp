// Pictures for review of the main window with four graphs and three blocks,
// and of the windows its commands open: channel properties, cursor style,
// configuration and the toolbar's customize dialog.
#include "DocumentWindow.h"

#include "ModalDialogs.h"
#include "Screenshots.h"
#include "dlgChProp.h"
#include "dlgCursor.h"
#include "dlgToolbarCustomize.h"
#include "frmConfig.h"

#include <QAction>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>

namespace {

class CommandWindowsScreenshotTest : public DocumentWindow {};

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
    screenshots::Save(window.get(), QStringLiteral("main-window-4-graphs-3-blocks"));

    WhenShown<dlgChProp>([](dlgChProp* dialog) {
        dialog->ChoosePattern(4);
        screenshots::Save(dialog, QStringLiteral("channel-properties"));
        dialog->cmdCancel->click();
    });
    window->mnuChProp->trigger();
    WhenShown<dlgCursor>([](dlgCursor* dialog) {
        screenshots::Save(dialog, QStringLiteral("cursor-style"));
        dialog->cmdCancel->click();
    });
    window->mnuPrefCursor->trigger();
    WhenShown<frmConfig>([](frmConfig* dialog) {
        screenshots::Save(dialog, QStringLiteral("configuration"));
        dialog->cmdOk->click();
    });
    window->mnuConfig->trigger();
    WhenShown<dlgToolbarCustomize>([](dlgToolbarCustomize* dialog) {
        screenshots::Save(dialog, QStringLiteral("toolbar-customize"));
        dialog->cmdCancel->click();
    });
    window->mnuPrefToolbar->trigger();
}

// Eight graphs whose channels carry titles: each title stays clear of the
// scale numbers beside it.
TEST_F(CommandWindowsScreenshotTest, EightGraphsWithChannelTitles) {
    ProgramSettings.GCount = 8;
    OpenWindow();
    window->resize(960, 680);
    RecordBlock(2000, 1);
    for (std::size_t c = 0; c < Document.Channels.size(); ++c)
        Document.Channels[c].Title = QStringLiteral("Pressure %1").arg(c + 1);
    window->ScaleDraw();
    window->Draw(false);
    QApplication::processEvents();
    screenshots::Save(window.get(), QStringLiteral("main-window-8-titled-graphs"));
    // Scrolled so that a time label's tick lies just left of the strip.
    window->scTime->setValue(window->scTime->value() - 94);
    QApplication::processEvents();
    screenshots::Save(window.get(), QStringLiteral("main-window-8-titled-graphs-scrolled"));
}
