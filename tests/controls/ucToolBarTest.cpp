// The toolbar control driven as a host and a user drive it: layout, the
// addressed-button scheme, clicks on push buttons, toggles, gaps and
// disabled buttons, hovering, saved properties, and the drawn face.
#include "DialogScript.h"
#include "ucToolBar.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fixture: a 300x60 host holding a 200x25 bar of three buttons. SetButtonIndex counts from 1 while
// Button(i) counts from 0, so the Toggle style set here lands on Button(1), the second button.
class ToolBarTest : public ::testing::Test {
protected:
    // The count is set before the index because an index outside 1..ButtonsCount is refused; the
    // style then goes to the addressed button.
    void SetUp() override {
        host.resize(300, 60);
        bar = new ucToolBar(&host);
        bar->setGeometry(0, 0, 200, 25);
        bar->SetButtonsCount(3);
        bar->SetButtonIndex(2);
        bar->SetButtonStyle(ucToolBar::Toggle);
        host.show();
    }
    // The integer midpoint of a button's rectangle; for a default button from (1,1) to (24,24)
    // this gives (12,12).
    QPoint Centre(int i) const {
        const auto& b = bar->Button(i);
        return QPoint((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2);
    }
    // Reads the bar's drawn face image at widget coordinates, so drawing can be checked without
    // grabbing the screen.
    QRgb FacePixel(int x, int y) const { return bar->Face().pixel(x, y); }
    // What a double click delivers: press, release, then the second press as
    // a double click, and its release.
    void DoubleClick(const QPoint& at) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, at);
        QTest::mouseDClick(bar, Qt::LeftButton, {}, at);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
    }

    QWidget host;
    ucToolBar* bar = nullptr;
};

// Width and height grow with ButtonSize: 16 gives a span of 23 (1 to 24) and a height of 25, and
// 32 gives a span of 39 and a height of 41, so both are the size plus a fixed 7 and 9. 7 is
// refused while 8 is taken, and the Panelmeter variant is 2 pixels taller.
TEST_F(ToolBarTest, LayoutFollowsTheButtonSize) {
    ucToolBar fresh;
    EXPECT_EQ(fresh.ButtonsCount(), 1);
    EXPECT_EQ(fresh.height(), 25);
    EXPECT_EQ(QRect(fresh.Button(0).Left, fresh.Button(0).Top, 0, 0).topLeft(), QPoint(1, 1));
    EXPECT_EQ(fresh.Button(0).Right, 24);
    EXPECT_EQ(fresh.Button(0).Bottom, 24);
    fresh.SetButtonSize(7);  // ignored
    EXPECT_EQ(fresh.ButtonSize(), 16);
    fresh.SetButtonSize(8);
    EXPECT_EQ(fresh.ButtonSize(), 8);
    fresh.SetButtonSize(32);
    EXPECT_EQ(fresh.Button(0).Right - fresh.Button(0).Left, 39);
    EXPECT_EQ(fresh.height(), 41);
    ucToolBar panel(nullptr, ucToolBar::Variant::Panelmeter);
    EXPECT_EQ(panel.height(), 27);
    // The column shared by buttons 1 and 2 belongs to button 1.
    EXPECT_EQ(bar->HitTestButton(24, 10), 0);
    EXPECT_EQ(bar->HitTestButton(25, 10), 1);
    // x 150 lies past the third button, so no button is hit and the answer is -1.
    EXPECT_EQ(bar->HitTestButton(150, 10), -1);
}

// Indexes 0 and 4 fall outside 1..3 and are dropped without a PropertyChanged report, so index 2
// from SetUp stays.
TEST_F(ToolBarTest, AddressingAndCountChanges) {
    QSignalSpy changed(bar, &ucToolBar::PropertyChanged);
    bar->SetButtonIndex(0);
    bar->SetButtonIndex(4);
    EXPECT_EQ(bar->ButtonIndex(), 2);
    EXPECT_EQ(changed.count(), 0);
    // ButtonDisable with an index out of range acts on the addressed button.
    bar->ButtonDisable(9, true);
    // Button(1) is the button addressed as 2.
    EXPECT_TRUE(bar->Button(1).Disabled);
    bar->SetButtonIndex(3);
    bar->SetButtonCaption(QStringLiteral("X"));
    EXPECT_EQ(changed.last().at(0).toString(), QStringLiteral("ButtonCaption"));
    EXPECT_TRUE(bar->SetButtonsCount(2));
    // Shrinking to 2 removes the addressed button 3, so the index falls back to the new last
    // button.
    EXPECT_EQ(bar->ButtonIndex(), 2);  // moved to the new last button
    // Buttons added by growing the count start with the defaults: PushButton, no caption, enabled.
    EXPECT_TRUE(bar->SetButtonsCount(4));
    EXPECT_EQ(bar->Button(3).Style, ucToolBar::PushButton);
    EXPECT_TRUE(bar->Button(3).Caption.isEmpty());
    EXPECT_FALSE(bar->Button(3).Disabled);
    // A count of 0 is refused: false is returned and the four buttons stay.
    EXPECT_FALSE(bar->SetButtonsCount(0));
    EXPECT_EQ(bar->ButtonsCount(), 4);
}

// A press draws the button Pushed. A release over the same button raises it and sends ButtonClick
// with its 1-based number, so Button(0) reports 1.
TEST_F(ToolBarTest, PushButtonClicksOnlyWhenReleasedOverItself) {
    QSignalSpy clicks(bar, &ucToolBar::ButtonClick);
    QTest::mousePress(bar, Qt::LeftButton, {}, Centre(0));
    EXPECT_EQ(bar->Button(0).DrawState, ucToolBar::Pushed);
    // Pushed: the top-left edge is dark while held.
    EXPECT_EQ(FacePixel(1, 1), bar->palette().color(QPalette::Shadow).rgb());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, Centre(0));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].value<std::int16_t>(), 1);
    EXPECT_EQ(bar->Button(0).DrawState, ucToolBar::Raised);
    EXPECT_EQ(FacePixel(1, 1), bar->palette().color(QPalette::Light).rgb());

    QTest::mousePress(bar, Qt::LeftButton, {}, Centre(0));
    // Pressed on the button but released at x 150: the face goes back to Raised and no click is
    // sent.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(clicks.count(), 1);  // released outside: no event
    EXPECT_EQ(bar->Button(0).DrawState, ucToolBar::Raised);

    // A double click: press and release, then the second press as a double click.
    DoubleClick(Centre(2));
    // The double click is counted as two clicks, taking the count from 1 to 3.
    EXPECT_EQ(clicks.count(), 3);  // two clicks
    // A click addresses the clicked button, so the third button leaves ButtonIndex at 3.
    EXPECT_EQ(bar->ButtonIndex(), 3);
}

// Button(1) toggles. A press flips it at once and an accepted release keeps the flip, so one click
// gives Value 1 and Checked.
TEST_F(ToolBarTest, TogglesFlipOnEveryAcceptedRelease) {
    QSignalSpy clicks(bar, &ucToolBar::ButtonClick);
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(1));
    EXPECT_EQ(bar->Button(1).Value, 1);
    EXPECT_EQ(bar->Button(1).DrawState, ucToolBar::Checked);
    // Dragged off and released: flips back, no click.
    QTest::mousePress(bar, Qt::LeftButton, {}, Centre(1));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(150, 10));
    // The press flipped it and the release outside flipped it back to 0, and no click was counted.
    EXPECT_EQ(bar->Button(1).Value, 0);
    EXPECT_EQ(clicks.count(), 1);
    bar->SetButtonIndex(2);
    bar->SetButtonValue(2);
    EXPECT_EQ(bar->Button(1).DrawState, ucToolBar::Checked);
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(1));
    EXPECT_EQ(bar->Button(1).Value, 1);  // still checked
    DoubleClick(Centre(1));
    // Each of the two accepted releases flips the button, so it ends where it began.
    EXPECT_EQ(bar->Button(1).Value, 1);  // a double click brings it back
}

// Button(0) becomes a gap and Button(2) is disabled. Moving over and clicking each of them sends
// no click and leaves the face unchanged, but each move still reports hovering.
TEST_F(ToolBarTest, GapsAndDisabledButtonsTakeNoPressButReportHovering) {
    bar->SetButtonIndex(1);
    bar->SetButtonStyle(ucToolBar::Gap);
    bar->SetButtonIndex(3);
    bar->SetButtonEnabled(false);
    const QImage before = bar->Face();
    QSignalSpy clicks(bar, &ucToolBar::ButtonClick);
    QSignalSpy over(bar, &ucToolBar::ButtonMouseOver);
    for (int i : {0, 2}) {
        QTest::mouseMove(bar, Centre(i));
        QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(i));
    }
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(bar->Face(), before);
    ASSERT_EQ(over.count(), 2);
    // A gap is plain face colour; a disabled button keeps its frame.
    EXPECT_EQ(FacePixel(1, 1), bar->palette().color(QPalette::Button).rgb());
    // The left edge of the disabled Button(2) still carries the Light frame line.
    EXPECT_EQ(FacePixel(bar->Button(2).Left, 1), bar->palette().color(QPalette::Light).rgb());
}

// Two moves inside the second button give one report and make it the hot button. Leaving clears
// HotButton to -1, so the return reports it again, each time as number 2.
TEST_F(ToolBarTest, HoveringReportsEachNewButtonOnce) {
    QSignalSpy over(bar, &ucToolBar::ButtonMouseOver);
    QTest::mouseMove(bar, Centre(1));
    QTest::mouseMove(bar, Centre(1) + QPoint(2, 1));
    QTest::mouseMove(bar, QPoint(150, 10));
    EXPECT_EQ(bar->HotButton(), -1);
    QTest::mouseMove(bar, Centre(1));
    ASSERT_EQ(over.count(), 2);
    EXPECT_EQ(over[0][0].value<std::int16_t>(), 2);
    EXPECT_EQ(over[1][0].value<std::int16_t>(), 2);
}

TEST_F(ToolBarTest, PicturesAndCaptionsDrawInsideTheSquare) {
    QPixmap red(40, 40);  // larger than the button: cut 2 pixels inside
    red.fill(Qt::red);
    bar->SetButtonIndex(1);
    bar->SetButtonImage(red);
    const auto& b = bar->Button(0);
    // The 40x40 picture is clipped 2 pixels inside the button: red still shows 3 pixels in, but
    // not 2 pixels in.
    EXPECT_EQ(QColor(FacePixel(b.Left + 3, b.Top + 3)), QColor(Qt::red));
    EXPECT_EQ(QColor(FacePixel(b.Right - 3, b.Bottom - 3)), QColor(Qt::red));
    EXPECT_NE(QColor(FacePixel(b.Right - 2, b.Bottom - 2)), QColor(Qt::red));
    // The last pixel inside is the Shadow line of the raised frame's bottom-right edge.
    EXPECT_EQ(FacePixel(b.Right - 1, b.Bottom - 1), bar->palette().color(QPalette::Shadow).rgb());
    // A disabled picture is embossed: no red remains.
    bar->SetButtonEnabled(false);
    EXPECT_NE(QColor(FacePixel(b.Left + 5, b.Top + 5)), QColor(Qt::red));

    bar->SetButtonIndex(3);
    bar->SetButtonCaption(QStringLiteral("&Ok"));
    const auto& c = bar->Button(2);
    // The caption counts as drawn when more than 10 dark pixels (gray below 100) appear inside the
    // frame's 2-pixel border of Button(2).
    int ink = 0;
    for (int y = c.Top + 2; y < c.Bottom - 2; ++y)
        for (int x = c.Left + 2; x < c.Right - 2; ++x) ink += qGray(FacePixel(x, y)) < 100;
    EXPECT_GT(ink, 10);
}

// Saved keys number buttons from 0. A stored style of 2 reads as Gap, and the Toggle set in SetUp
// is written as 1. Values equal to their defaults (ButtonSize, the PushButton style of Button(0),
// Font) are left out of the saved map.
TEST_F(ToolBarTest, SavedPropertiesRoundTripWithDefaultsLeftOut) {
    QVariantMap bag;
    bag.insert(QStringLiteral("ButtonsCount"), 3);
    bag.insert(QStringLiteral("ButtonStyle1"), 2);
    ucToolBar loaded(&host);
    loaded.ReadProperties(bag);
    ASSERT_EQ(loaded.ButtonsCount(), 3);
    EXPECT_EQ(loaded.Button(0).Style, ucToolBar::PushButton);
    EXPECT_EQ(loaded.Button(1).Style, ucToolBar::Gap);
    EXPECT_FALSE(loaded.Button(2).Disabled);
    // After loading, the addressed button is the first one.
    EXPECT_EQ(loaded.ButtonIndex(), 1);

    bar->SetButtonIndex(1);
    bar->SetButtonCaption(QStringLiteral("Go"));
    bar->SetButtonEnabled(false);
    QVariantMap saved;
    bar->WriteProperties(saved);
    EXPECT_EQ(saved.value(QStringLiteral("ButtonsCount")).toInt(), 3);
    // Addressed button 1 is Button(0), so its caption and enabled state are saved under the keys
    // ending in 0.
    EXPECT_EQ(saved.value(QStringLiteral("ButtonCaption0")).toString(), QStringLiteral("Go"));
    EXPECT_FALSE(saved.value(QStringLiteral("ButtonEnabled0")).toBool());
    EXPECT_EQ(saved.value(QStringLiteral("ButtonStyle1")).toInt(), 1);
    EXPECT_FALSE(saved.contains(QStringLiteral("ButtonSize")));
    EXPECT_FALSE(saved.contains(QStringLiteral("ButtonStyle0")));
    EXPECT_FALSE(saved.contains(QStringLiteral("Font")));
}

TEST_F(ToolBarTest, AboutBoxNamesTheHostVersion) {
    // DialogScript captures the dialogs raised while it exists, so the about box is recorded
    // instead of waiting for the user.
    DialogScript script;
    QCoreApplication::setApplicationVersion(QStringLiteral("2.1"));
    bar->AboutBox();
    ASSERT_EQ(script.Dialogs().size(), 1u);
    EXPECT_EQ(script.Dialogs()[0].Text, QStringLiteral("Toolbar ActiveX control - Version 2.1"));
    EXPECT_EQ(script.Dialogs()[0].Title, QStringLiteral("About ToolBar"));
}

}  // namespace
