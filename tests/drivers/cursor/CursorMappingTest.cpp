// The pointer as two channel codes: the screen centre, the direction of Y,
// the pointer as the window system tells it, and the mouse's description.
#include "DriverState.h"
#include "WindowTitle.h"
#include "dlgCursor_XY.h"
#include "mCursor_XY.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>

#include <gtest/gtest.h>

TEST(CursorMapping, PixelsFromTheCentreOfAnEightHundredBySixHundredScreen) {
    SetScreenCentre(800, 600);
    EXPECT_EQ(CentreX, 400);
    EXPECT_EQ(CentreY, 299);
    struct Case {
        QPoint pos;
        std::int16_t x, y;
    };
    const Case cases[] = {{{400, 299}, 0, 0},        {{0, 0}, -400, 299},        {{799, 599}, 399, -300},
                          {{400, 199}, 0, 100},      {{400, 399}, 0, -100},      {{-10, 700}, -410, -401},
                          {{100000, -100000}, 32767, 32767}, {{-100000, 100000}, -32768, -32768}};
    for (const Case& c : cases) {
        EXPECT_EQ(PointerX(c.pos), c.x) << c.pos.x() << "," << c.pos.y();
        EXPECT_EQ(PointerY(c.pos), c.y) << c.pos.x() << "," << c.pos.y();
    }
}

TEST(CursorMapping, OddScreenSizesRoundTheCentreHalvesToEven) {
    const std::tuple<int, int, int, int> cases[] = {
        {801, 601, 400, 300}, {803, 603, 402, 300}, {1024, 768, 512, 383}, {0, 0, 0, -1}};
    for (auto [w, h, x, y] : cases) {
        SetScreenCentre(w, h);
        EXPECT_EQ(CentreX, x) << w;
        EXPECT_EQ(CentreY, y) << h;
    }
}

TEST(CursorMapping, ReadingsFollowThePointerOnThePrimaryScreen) {
    DriverState state;
    InitChannelTable(state);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(CentreX, screen.width() / 2);
    QCursor::setPos(screen.topLeft() + QPoint(CentreX + 25, CentreY - 40));
    EXPECT_EQ(ReadChannel(0), 25);
    EXPECT_EQ(ReadChannel(1), 40);
    EXPECT_EQ(ReadChannel(2), 0);
    EXPECT_EQ(ReadChannel(-1), 0);
    state.Input.ChannelList = {1, 0, 1};
    state.Input.ListCount = 3;
    EXPECT_EQ(ReadFrame(state), std::vector<std::int16_t>({40, 25, 40}));
    state.Input.ChannelList.clear();
    state.Input.ListCount = 0;
    EXPECT_EQ(ReadFrame(state), std::vector<std::int16_t>({0}));
}

TEST(CursorMapping, TheMouseIsTheFirstPointingDeviceTheSystemNames) {
    EXPECT_EQ(MouseDescription({}), "Unknown device!");
    EXPECT_EQ(MouseDescription({"USB Optical Mouse", "Touchpad"}), "USB Optical Mouse");
}

// The window system's device names may carry a terminating zero, control
// characters or bytes that are no text; the dialog shows the name alone.
TEST(CursorMapping, DeviceNamesAreShownWithoutUnprintableCharacters) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Virtual core pointer") + QChar(0), "Virtual core pointer"},
        {QStringLiteral("USB\tOptical\x01 Mouse\r\n"), "USB Optical Mouse"},
        {QStringLiteral("Tessel Glide M7") + QChar(0xFFFD) + QChar(0x7F), "Tessel Glide M7"},
        {QStringLiteral("Мышь Ковыль"), "Мышь Ковыль"},
        {QString(QChar(0)), ""},
    };
    for (const auto& [raw, shown] : cases) EXPECT_EQ(PrintableDeviceName(raw), shown) << raw.toStdString();
    // Whatever this display reports comes out printable.
    for (const QString& name : PointerDeviceNames()) {
        EXPECT_FALSE(name.isEmpty());
        for (QChar ch : name) EXPECT_TRUE(ch.isPrint() && ch != QChar(0xFFFD)) << name.toStdString() << " " << int(ch.unicode());
    }
}

// The dialog is wide enough for its caption in the title bar.
TEST(CursorMapping, TheSetupDialogHasRoomForItsCaption) {
    dlgCursor_XY dialog(QStringLiteral("Cursor_XY Setup (v.1.0.0)"));
    dialog.layout()->activate();
    EXPECT_GE(dialog.width(), TitleBarWidth(dialog.windowTitle()));
    const QLabel* mouse = dialog.findChild<QLabel*>(QStringLiteral("lblMouse"));
    EXPECT_LE(mouse->sizeHint().width(), mouse->width());
    // For review, in the build's "screenshots" folder.
    const QString folder = QFileInfo(QStringLiteral(PLUGIN_PATH)).absolutePath() + QStringLiteral("/../../screenshots");
    QDir().mkpath(folder);
    dialog.show();
    EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/cursor-xy-setup.png")));
}
