// The splash and about window: its texts, the grid origin, and closing on a key.
#include "GDIutils.h"
#include "frmSplash.h"
#include "mMain.h"
#include "mSysInfo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

// The expected origins fit (500 − width) / 2 with halves rounded to even: 331 gives 84.5 → 84, 333
// gives 83.5 → 84 and 329 gives 85.5 → 86.
TEST(frmSplashTest, GridOriginCentresTheGrid) {
    struct Case {
        int width;
        int x0;
    } cases[] = {{331, 84}, {333, 84}, {329, 86}, {300, 100}, {350, 75}, {399, 50}};
    for (const Case& c : cases) EXPECT_EQ(frmSplash::GridOrigin(c.width), c.x0) << c.width;
}

TEST(frmSplashTest, AboutBoxKeepsTheLoadingTexts) {
    // AppTitle is set before the window is built, because the title check below expects it inside
    // the loading caption.
    AppTitle = QStringLiteral("Quillmeter");
    GetOSVersion();
    frmSplash splash;
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("Loading Quillmeter ..."));
    EXPECT_EQ(splash.lblStatus->text(), QStringLiteral("Loading..."));
    EXPECT_EQ(splash.lblVersion->text(), QStringLiteral("Version 2.1"));
    EXPECT_EQ(splash.lblUser->text(), UserNameText());
    EXPECT_EQ(splash.lblComp->text(), ComputerNameText());
    EXPECT_EQ(splash.lblOs->text(), OSName);
    splash.SetStatus(QStringLiteral("Loading Convsel..."));
    EXPECT_EQ(splash.lblStatus->text(), QStringLiteral("Loading Convsel..."));
    // The status line sits centred, 4 pixels above the bottom.
    EXPECT_EQ(splash.lblStatus->geometry().bottom() + 1, splash.height() - 4);
    // Twice the left offset plus the label's width equals the window's width only when the margins
    // on both sides are equal.
    EXPECT_EQ(splash.lblStatus->x() * 2 + splash.lblStatus->width(), splash.width());
}

TEST(frmSplashTest, BackgroundIsTheGridInLightGrey) {
    InitGDI();
    frmSplash splash;
    const QImage shown = splash.grab().toImage();
    const int x0 = frmSplash::GridOrigin(splash.width());
    // The grid's row 0 is dotted every 2 pixels; the first dot right of the
    // left edge is at the first even grid x from x0.
    const int x = (x0 % 2 == 0) ? 0 : 1;
    EXPECT_EQ(shown.pixelColor(x, 0), QColor(192, 192, 192));
    // The pixel after a dot is white, so row 0 alternates grey and white.
    EXPECT_EQ(shown.pixelColor(x + 1, 0), QColor(Qt::white));
}

TEST(frmSplashTest, AnyCharacterKeyClosesTheAboutBox) {
    for (int key : {int(Qt::Key_A), int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        frmSplash splash;
        // Only Key_A carries text. Return and Escape send none, so the window must close on the
        // key code, not on its text.
        const QString text = key == Qt::Key_A ? QStringLiteral("a") : QString();
        // The zero-delay timer runs the events inside exec()'s modal loop. If no key closed the
        // window, exec() would never return.
        QTimer::singleShot(0, [&splash, key, text] {
            QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(&splash, &click);
            // A mouse press alone must leave the window open.
            EXPECT_TRUE(splash.isVisible());
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(&splash, &press);
        });
        splash.exec();
        EXPECT_FALSE(splash.isVisible()) << key;
    }
}
