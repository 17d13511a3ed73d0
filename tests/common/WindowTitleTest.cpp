// Room for a title: a longer title needs a wider bar, and a window laid out
// at its contents' size, in a grid or a vertical box, widens to it without
// growing taller.
#include "WindowTitle.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(WindowTitle, FixedSizeWindowsWidenToTheirTitle) {
    EXPECT_GT(TitleBarWidth(QStringLiteral("Waveform Cursor Settings")), TitleBarWidth(QStringLiteral("Waveform")));
    EXPECT_GT(TitleBarWidth(QString()), 0);
    for (bool grid : {true, false}) {
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("A caption much longer than the dialog's one word"));
        QLayout* layout = grid ? static_cast<QLayout*>(new QGridLayout(&dialog)) : new QVBoxLayout(&dialog);
        auto* label = new QLabel(QStringLiteral("Word"), &dialog);
        if (grid)
            static_cast<QGridLayout*>(layout)->addWidget(label, 0, 1);
        else
            layout->addWidget(label);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->activate();
        const QSize before = dialog.size();
        ASSERT_LT(before.width(), TitleBarWidth(dialog.windowTitle()));
        KeepTitleWhole(&dialog);
        layout->activate();
        EXPECT_GE(dialog.width(), TitleBarWidth(dialog.windowTitle())) << grid;
        EXPECT_EQ(dialog.height(), before.height()) << grid;
    }
    // Without a layout the window's minimum width holds the room.
    QDialog plain;
    plain.setWindowTitle(QStringLiteral("Plain"));
    KeepTitleWhole(&plain);
    EXPECT_GE(plain.minimumWidth(), TitleBarWidth(QStringLiteral("Plain")));
}
