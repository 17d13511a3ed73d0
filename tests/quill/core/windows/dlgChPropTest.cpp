// The channel-properties dialog: what it shows for a record, the preview for
// each fill style, and what OK and Cancel leave in the record.
#include "Document.h"
#include "GDIutils.h"
#include "UnkeptTextWarning.h"
#include "dlgChProp.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class dlgChPropTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitGDI();
        InitDocumentDefaults();
        ChannelRec& record = Document.Channels[15];
        record.Title = QStringLiteral("Flow");
        record.Color = 11;
        record.Pattern = 1;
        record.DivIndex = 7;
    }

    static bool Framed(const QLabel* label) { return label->frameShape() != QFrame::NoFrame; }

    // Pixels of the preview in the channel colour (the grid and axes are black or grey).
    static int ColouredPixels(const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c != Qt::white && c != Qt::black && !(c.red() == c.green() && c.green() == c.blue())) ++n;
            }
        return n;
    }
};

}  // namespace

TEST_F(dlgChPropTest, ShowsTheRecordAsChosen) {
    dlgChProp dialog;
    dialog.LoadChannel(15);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Channel 16 - Properties"));
    EXPECT_EQ(dialog.txtTitle->text(), QStringLiteral("Flow"));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(Framed(dialog.lblColor[i]), i == 11) << i;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Framed(dialog.imgPattern[i]), i == 1) << i;
    // The curve-only style comes first in the row.
    dialog.layout()->activate();
    EXPECT_LT(dialog.imgPattern[1]->x(), dialog.imgPattern[0]->x());
    EXPECT_LT(dialog.imgPattern[0]->x(), dialog.imgPattern[2]->x());
    EXPECT_EQ(dialog.PreviewPoints[35], QPoint(35, -60));
    EXPECT_EQ(dialog.PreviewPoints[105], QPoint(105, 60));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint);
}

TEST_F(dlgChPropTest, PreviewFillsByStyleAndKeepsTheGridVisible) {
    dlgChProp dialog;
    dialog.LoadChannel(15);
    const int curve = ColouredPixels(dialog.Preview);
    EXPECT_GT(curve, 100);
    dialog.ChoosePattern(0);
    const int solid = ColouredPixels(dialog.Preview);
    EXPECT_GT(solid, 20 * curve);
    dialog.ChoosePattern(2);
    const int hatched = ColouredPixels(dialog.Preview);
    EXPECT_GT(hatched, curve);
    EXPECT_LT(hatched, solid);
    // The grid shows through the solid fill: a grid dot inside the filled
    // area stays black (origin 15 pixels in, at half the height).
    dialog.ChoosePattern(0);
    const int y0 = dialog.Preview.height() / 2;
    int black = 0;
    for (int x = 16; x < 15 + 70; ++x)
        if (dialog.Preview.pixelColor(x, y0 - 20) == Qt::black) ++black;
    EXPECT_GT(black, 5);
}

TEST_F(dlgChPropTest, OkStoresTheChoicesCancelNothing) {
    for (bool ok : {false, true}) {
        SetUp();
        dlgChProp dialog;
        dialog.LoadChannel(15);
        dialog.show();
        dialog.txtTitle->setText(QString());
        QTest::mouseClick(dialog.lblColor[3], Qt::LeftButton);
        QTest::mouseClick(dialog.imgPattern[6], Qt::LeftButton);
        EXPECT_EQ(dialog.Color, 3);
        EXPECT_EQ(dialog.Pattern, 6);
        (ok ? dialog.cmdOk : dialog.cmdCancel)->click();
        const ChannelRec& record = Document.Channels[15];
        EXPECT_EQ(dialog.Result, ok);
        EXPECT_EQ(record.Title, ok ? QString() : QStringLiteral("Flow"));
        EXPECT_EQ(record.Color, ok ? 3 : 11);
        EXPECT_EQ(record.Pattern, ok ? 6 : 1);
        EXPECT_EQ(record.DivIndex, 7);
    }
}

TEST_F(dlgChPropTest, RecordOutOfRangeShowsTheNearestChoice) {
    Document.Channels[2].Color = 40;
    Document.Channels[2].Pattern = -3;
    dlgChProp dialog;
    dialog.LoadChannel(2);
    EXPECT_EQ(dialog.Color, 11);
    EXPECT_EQ(dialog.Pattern, 0);
    EXPECT_TRUE(Framed(dialog.lblColor[11]));
}

TEST_F(dlgChPropTest, ATitleTheFileCannotHoldIsPointedOut) {
    Document.Channels[15].Title = QStringLiteral("Druck über 5 °C");
    dlgChProp dialog;
    dialog.LoadChannel(15);
    // Shown with the record: "ü" has no place in the file's code page, "°" has.
    EXPECT_TRUE(dialog.lblTitleWarning->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.lblTitleWarning->text().endsWith(QStringLiteral("\"?\": ü")))
        << dialog.lblTitleWarning->text().toStdString();
    dialog.txtTitle->setText(QStringLiteral("Давление, мм рт. ст."));
    EXPECT_FALSE(dialog.lblTitleWarning->isVisibleTo(&dialog));
    dialog.txtTitle->setText(QStringLiteral("流量 \U0001F4A7"));
    EXPECT_TRUE(dialog.lblTitleWarning->text().endsWith(QStringLiteral(": 流 量 \U0001F4A7")))
        << dialog.lblTitleWarning->text().toStdString();
    // A warning, not a refusal: OK keeps the text as typed until the save.
    dialog.cmdOk->click();
    EXPECT_EQ(Document.Channels[15].Title, QStringLiteral("流量 \U0001F4A7"));
}
