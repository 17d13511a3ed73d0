// The graph-cursor style dialog: the stored style brought into range, OK
// storing the choice and loading its mark, Cancel and Esc.
#include "GDIutils.h"
#include "ProgramSettings.h"
#include "WindowTitle.h"
#include "dlgCursor.h"

#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(dlgCursorTest, StoredStyleIsBroughtIntoRangeAndOkStoresTheChoice) {
    InitGDI();
    struct Case {
        std::int32_t stored;
        int shown;
    } cases[] = {{6, 2}, {-1, 1}, {3, 3}, {0, 0}};
    for (const Case& c : cases) {
        ProgramSettings.Cursor = c.stored;
        dlgCursor dialog;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(dialog.optCursor[i]->isChecked(), i == c.shown) << c.stored;
        // The value in range stays even after Cancel.
        dialog.cmdCancel->click();
        EXPECT_EQ(ProgramSettings.Cursor, c.shown);
    }
    ProgramSettings.Cursor = 0;
    dlgCursor dialog;
    dialog.show();
    dialog.optCursor[3]->click();
    // Esc is bound to nothing.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    dialog.cmdOk->click();
    EXPECT_EQ(ProgramSettings.Cursor, 3);
    EXPECT_EQ(CursorMark->toImage(), LoadProgramBitmap(1003).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Waveform Cursor"));
    // Wide enough for the caption in the title bar; the options show whole.
    dialog.layout()->activate();
    EXPECT_GE(dialog.width(), TitleBarWidth(dialog.windowTitle()));
    for (const QRadioButton* option : dialog.optCursor) EXPECT_GE(option->width(), option->sizeHint().width());
}
