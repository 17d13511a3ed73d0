// A window placed anywhere ends with its frame, title bar included, on the
// screen's free area; a place that leaves room for the frame is kept.
#include "FramePlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <gtest/gtest.h>

TEST(FramePlacement, TheFrameStaysOnTheScreenWhereverTheWindowIsAskedFor) {
    QWidget window;
    window.setFixedSize(300, 200);
    const QRect area = window.screen()->availableGeometry();
    const QMargins frame = WindowFrameMargins(&window);
    // Room for a title bar above the client area, and a border around it.
    EXPECT_GE(frame.top(), window.style()->pixelMetric(QStyle::PM_TitleBarHeight));
    EXPECT_GT(frame.left(), 0);
    struct Case {
        const char* what;
        QPoint asked;
        bool kept;
    };
    const Case cases[] = {
        {"at the screen's top-left corner", area.topLeft(), false},
        {"above and left of the screen", area.topLeft() - QPoint(500, 500), false},
        {"beyond the bottom-right corner", area.bottomRight(), false},
        {"well inside", area.topLeft() + QPoint(frame.left() + 20, frame.top() + 20), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceWindowOnScreen(&window, c.asked);
        const QRect client = window.geometry();
        EXPECT_EQ(client.size(), QSize(300, 200));
        EXPECT_TRUE(area.contains(client.marginsAdded(frame)))
            << client.x() << "," << client.y() << " in " << area.width() << "x" << area.height();
        if (c.kept) {
            EXPECT_EQ(client.topLeft(), c.asked);
        }
    }
    CentreWindowOnScreen(&window);
    EXPECT_TRUE(area.contains(window.geometry().marginsAdded(frame)));
    EXPECT_NEAR(window.geometry().marginsAdded(frame).center().x(), area.center().x(), 1);
    EXPECT_NEAR(window.geometry().marginsAdded(frame).center().y(), area.center().y(), 1);
}
