// The picture box showing a turned image (a ring of columns, as the graph
// renderer leaves it after a scroll): painted, composed with the overlay and
// fitted exactly as the straight picture it holds.
#include "PictureBox.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 37;
constexpr int kHeight = 11;

// A picture whose every pixel differs from its neighbours.
QImage Straight() {
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) picture.setPixel(x, y, qRgb(x * 7, y * 23, (x * y) % 256));
    return picture;
}

// The same picture stored as a ring: picture column x in column (x + origin) mod width.
QImage Turned(const QImage& straight, int origin) {
    QImage ring(straight.size(), QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) ring.setPixel((x + origin) % kWidth, y, straight.pixel(x, y));
    return ring;
}

QImage Painted(PictureBox& box, const QRect& area) {
    return box.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(PictureBoxTest, ATurnedImageShowsAsTheStraightPicture) {
    const QImage straight = Straight();
    PictureBox reference;
    reference.resize(kWidth, kHeight);
    reference.Image = straight;
    // Whole box, parts left and right of the ring's seam and across it.
    const std::vector<QRect> areas{QRect(0, 0, kWidth, kHeight), QRect(0, 2, 5, 6), QRect(30, 0, 7, kHeight),
                                   QRect(3, 1, 30, 9)};
    for (const int origin : {0, 1, 17, kWidth - 1}) {
        for (const bool band : {false, true}) {
            PictureBox box;
            box.resize(kWidth, kHeight);
            box.Image = Turned(straight, origin);
            box.ImageOrigin = origin;
            box.SetBand(band ? 4 : 0, band ? 31 : 0);
            reference.SetBand(band ? 4 : 0, band ? 31 : 0);
            EXPECT_EQ(box.Shown(), reference.Shown()) << "origin " << origin << " band " << band;
            for (const QRect& area : areas) {
                EXPECT_EQ(Painted(box, area), Painted(reference, area))
                    << "origin " << origin << " band " << band << " area " << area.x() << "," << area.width();
            }
        }
    }
}

TEST(PictureBoxTest, FittingATurnedImageStraightensIt) {
    const QImage straight = Straight();
    PictureBox box;
    box.resize(kWidth, kHeight);
    box.Image = Turned(straight, 9);
    box.ImageOrigin = 9;
    // Kept (same size, no clear): the picture stays, now in plain order.
    EXPECT_FALSE(box.FitImage(Qt::white));
    EXPECT_EQ(box.ImageOrigin, 0);
    EXPECT_EQ(box.Image, straight);
    // Cleared: all white, straight.
    box.Image = Turned(straight, 5);
    box.ImageOrigin = 5;
    EXPECT_TRUE(box.FitImage(Qt::white, true));
    EXPECT_EQ(box.ImageOrigin, 0);
    EXPECT_EQ(box.Image.pixel(0, 0), qRgb(255, 255, 255));
}
