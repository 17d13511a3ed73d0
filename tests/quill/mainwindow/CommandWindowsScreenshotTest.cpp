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
