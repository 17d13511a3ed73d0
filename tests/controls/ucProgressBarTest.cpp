// The progress bar: its window made on show and gone on hide, settings
// pushed into every new window, reads that ask the window, colours, and the
// drawn bar.
#include "OleColor.h"
#include "ProgressWindow.h"
#include "ucProgressBar.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class ProgressBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(300, 60);
        bar = new ucProgressBar(&host);
        bar->setGeometry(0, 0, 102, 20);
        bar->ReadProperties({});  // a saved control without stored values
        host.show();
    }
    QImage Picture() const { return bar->Window()->grab().toImage(); }

    QWidget host;
    ucProgressBar* bar = nullptr;
};

TEST_F(ProgressBarTest, ASavedControlShowsHalfFullInTheSystemColours) {
    ASSERT_NE(bar->Window(), nullptr);
    EXPECT_EQ(bar->Min(), 0);
    EXPECT_EQ(bar->Max(), 100);
    EXPECT_EQ(bar->Value(), 50);
    bar->SetSmooth(true);
    const QImage picture = Picture();
    const QPalette& pal = bar->palette();
    EXPECT_EQ(picture.pixel(10, 10), pal.color(QPalette::Highlight).rgb());
    EXPECT_EQ(picture.pixel(49, 10), pal.color(QPalette::Highlight).rgb());
    EXPECT_EQ(picture.pixel(52, 10), pal.color(QPalette::Button).rgb());
    EXPECT_EQ(picture.pixel(90, 10), pal.color(QPalette::Button).rgb());
}

TEST_F(ProgressBarTest, RangeWritesAndTheirReports) {
    QSignalSpy changed(bar, &ucProgressBar::PropertyChanged);
    bar->SetMin(10);
    EXPECT_EQ(bar->Max(), 100);  // kept from the window
    EXPECT_EQ(bar->Window()->GetRange(true), 10);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toString(), QStringLiteral("Min"));
    bar->SetRange(10, 20);
    EXPECT_EQ(changed.count(), 1);  // SetRange reports nothing
    EXPECT_EQ(bar->Max(), 20);
    EXPECT_EQ(bar->Value(), 20);  // the window clamps the position
}

TEST_F(ProgressBarTest, StepItLeavesTheStoredValueUntilItIsRead) {
    bar->SetValue(30);
    bar->StepIt();
    QVariantMap saved;
    bar->WriteProperties(saved);
    EXPECT_EQ(saved.value(QStringLiteral("Value")).toInt(), 30);
    // A new window (Vertical) gets the stored value, not the stepped one.
    bar->SetVertical(true);
    EXPECT_TRUE(bar->Window()->Vertical());
    EXPECT_EQ(bar->Window()->GetPos(), 30);
    bar->StepIt();
    EXPECT_EQ(bar->Value(), 40);
    bar->WriteProperties(saved);
    EXPECT_EQ(saved.value(QStringLiteral("Value")).toInt(), 40);
}

TEST_F(ProgressBarTest, HideDestroysTheWindowAndShowRestoresTheSettings) {
    bar->SetRange(5, 25);
    bar->SetValue(15);
    bar->SetForeColor(0x0000FF);  // red as 0x00BBGGRR
    bar->hide();
    EXPECT_EQ(bar->Window(), nullptr);
    EXPECT_EQ(bar->Value(), 0);  // no window answers 0
    bar->SetValue(15);
    bar->show();
    ASSERT_NE(bar->Window(), nullptr);
    EXPECT_EQ(bar->Min(), 5);
    EXPECT_EQ(bar->Max(), 25);
    EXPECT_EQ(bar->Value(), 15);
    bar->SetSmooth(true);
    EXPECT_EQ(Picture().pixel(20, 10), qRgb(255, 0, 0));
    // A read of Max while hidden stores 0, which the next show pushes.
    bar->hide();
    EXPECT_EQ(bar->Max(), 0);
    bar->show();
    EXPECT_EQ(bar->Window()->GetRange(false), 0);
}

TEST_F(ProgressBarTest, SystemColoursResolveThroughThePalette) {
    const QPalette& pal = bar->palette();
    EXPECT_EQ(ResolveOleColor(0x80000005, pal), pal.color(QPalette::Base));
    EXPECT_EQ(ResolveOleColor(0x8000000F, pal), pal.color(QPalette::Button));
    EXPECT_EQ(ResolveOleColor(0x00102030, pal), QColor(0x30, 0x20, 0x10));
    bar->SetBackColor(0x80000005);
    bar->SetValue(0);
    EXPECT_EQ(Picture().pixel(50, 10), pal.color(QPalette::Base).rgb());
}

TEST_F(ProgressBarTest, BlocksLeaveGapsASmoothBarDoesNot) {
    bar->SetValue(100);
    const QImage blocks = Picture();
    int gaps = 0;
    for (int x = 1; x < 100; ++x) gaps += blocks.pixel(x, 10) != bar->palette().color(QPalette::Highlight).rgb();
    EXPECT_GT(gaps, 10);
    bar->SetSmooth(true);
    const QImage smooth = Picture();
    for (int x = 1; x < 100; ++x) ASSERT_EQ(smooth.pixel(x, 10), bar->palette().color(QPalette::Highlight).rgb()) << x;
}

}  // namespace
