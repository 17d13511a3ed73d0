// The metafile surface: the frame in hundredths of a millimetre, what closing
// the recording does to drawing, clearing, playing, saving and copying, and
// the pen and brush members.
#include "cMetaDC.h"

#include "FileCallFailure.h"
#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>

namespace {

// The surface's picture played onto a white image of its size.
QImage Played(cMetaDC& surface) {
    QImage image(surface.Width(), surface.Height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    surface.PlayOrign(&painter, 0, 0);
    return image;
}

TEST(cMetaDCTest, FrameFollowsTheDesktopsPhysicalSize) {
    cMetaDC surface(QSize(320, 240), QSize(1024, 768));
    surface.Create(100, 50);
    // 1562.5 rounds to the even neighbour.
    EXPECT_EQ(surface.Frame(), QRect(0, 0, 3125, 1562));
    EXPECT_EQ(surface.Width(), 100);
    EXPECT_EQ(surface.Height(), 50);
}

TEST(cMetaDCTest, ClosingEndsTheRecordingAndCreateDiscardsThePicture) {
    cMetaDC surface;
    EXPECT_TRUE(surface.Closed());
    EXPECT_EQ(surface.hDC(), nullptr);
    EXPECT_FALSE(surface.Picture().has_value());

    surface.Create(40, 20);
    QPainter* dc = surface.hDC();
    ASSERT_NE(dc, nullptr);
    dc->fillRect(QRect(0, 0, 10, 20), Qt::black);
    ASSERT_NE(surface.Handle(), nullptr);
    EXPECT_TRUE(surface.Closed());
    EXPECT_EQ(surface.hDC(), nullptr);
    EXPECT_EQ(surface.DrawMode(), 0);  // getters read 0 without a recording
    surface.Cls();                     // nothing on a closed surface: the picture stays

    QImage image = Played(surface);
    EXPECT_EQ(image.pixel(5, 10), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(20, 10), qRgb(255, 255, 255));

    // A copy outlives the surface's next recording.
    const std::optional<QPicture> copy = surface.Picture();
    ASSERT_TRUE(copy.has_value());
    surface.Reset();
    EXPECT_FALSE(surface.Closed());
    QImage fromCopy(40, 20, QImage::Format_RGB32);
    fromCopy.fill(Qt::white);
    {
        QPainter p(&fromCopy);
        p.drawPicture(0, 0, *copy);
    }
    EXPECT_EQ(fromCopy.pixel(5, 10), qRgb(0, 0, 0));
    EXPECT_EQ(Played(surface).pixel(5, 10), qRgb(255, 255, 255));
}

TEST(cMetaDCTest, ClsDiscardsTheDrawingAndKeepsThePen) {
    cMetaDC surface;
    surface.Create(40, 20);
    surface.SetPen(PS_SOLID, 3, RGBColor(0, 0, 255));
    surface.hDC()->drawLine(0, 2, 39, 2);
    surface.Cls();
    EXPECT_EQ(surface.ForeColor(), RGBColor(0, 0, 255));
    EXPECT_EQ(surface.DrawWidth(), 3);
    surface.hDC()->drawLine(0, 15, 39, 15);
    const QImage image = Played(surface);
    EXPECT_EQ(image.pixel(20, 2), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(20, 15), qRgb(0, 0, 255));
}

TEST(cMetaDCTest, PlayStretchesThePictureIntoTheRectangleWhateverTheTargetsResolution) {
    cMetaDC surface;
    surface.Create(10, 10);
    surface.hDC()->fillRect(QRect(0, 0, 5, 5), Qt::black);
    for (const int dpi : {96, 1200}) {
        QImage image(100, 100, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
        image.fill(Qt::white);
        {
            QPainter p(&image);
            surface.Play(&p, 0, 0, 100, 100);
        }
        EXPECT_EQ(image.pixel(45, 45), qRgb(0, 0, 0)) << dpi;
        EXPECT_EQ(image.pixel(55, 55), qRgb(255, 255, 255)) << dpi;
        EXPECT_EQ(image.pixel(55, 5), qRgb(255, 255, 255)) << dpi;
    }
}

TEST(cMetaDCTest, SaveWritesOnlyAClosedPicture) {
    const QString file = quilltest::CaseFolder() + QStringLiteral("/page.pdf");
    QFile::remove(file);  // left by an earlier run of this case in the same process
    cMetaDC surface;
    surface.Create(100, 50);
    surface.hDC()->drawLine(0, 0, 99, 49);
    EXPECT_FALSE(surface.Save(file));  // still recording
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(surface.Closed());
    ASSERT_NE(surface.Handle(), nullptr);
    EXPECT_TRUE(surface.Save(file));
    EXPECT_TRUE(quilltest::ReadAll(file).startsWith("%PDF"));
}

// A disk that takes no more than the first bytes refuses a small page, which
// goes out only when the file is finished, as it refuses a large one: the
// save fails, the previous file stays byte for byte and no file is left.
TEST(cMetaDCTest, ASaveTheDiskRefusesKeepsThePreviousFile) {
    const QString dir = quilltest::CaseFolder() + QStringLiteral("/metafile-full-disk");
    QDir().mkpath(dir);
    struct Case {
        const char* name;
        bool existing;
        bool large;  // a page of noise, whose file is far over the write buffer
    };
    const Case cases[] = {
        {"line.pdf", true, false}, {"line-new.pdf", false, false}, {"noise.pdf", true, true}, {"noise-new.pdf", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cMetaDC surface;
        surface.Create(200, 200);
        if (c.large) {
            QImage noise(200, 200, QImage::Format_RGB32);
            std::mt19937 random(7);
            for (int y = 0; y < noise.height(); ++y)
                for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random() & 0xFFFFFF);
            surface.hDC()->drawImage(0, 0, noise);
        } else {
            surface.hDC()->drawLine(0, 0, 199, 199);
        }
        surface.Picture();  // closes the recording
        const QString measure = quilltest::CaseFolder() + QStringLiteral("/measure.pdf");
        ASSERT_TRUE(surface.Save(measure));
        EXPECT_EQ(QFileInfo(measure).size() > 16 * 1024, c.large);

        const QString file = dir + "/" + c.name;
        if (c.existing) quilltest::WriteAll(file, "previous contents");
        const auto before = quilltest::FolderFiles(dir);
        bool saved = true;
        {
            FileSizeLimit full(16);
            saved = surface.Save(file);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(quilltest::FolderFiles(dir), before);
    }
}

// The same when the system refuses the bytes only at the sync or the close,
// as a network file system or a full quota does.
TEST(cMetaDCTest, ASaveTheSystemRefusesAtSyncOrCloseKeepsThePreviousFile) {
    const QString dir = quilltest::TempRoot() + QStringLiteral("/metafile-refused");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    cMetaDC surface;
    surface.Create(200, 200);
    surface.hDC()->drawLine(0, 0, 199, 199);
    surface.Picture();
    quilltest::WriteAll(dir + "/line.pdf", "previous contents");
    for (const InjectedFailure& f : kInjectedFailures) {
        for (const char* name : {"line.pdf", "line-new.pdf"}) {
            SCOPED_TRACE(std::string(f.what) + ", " + name);
            const auto before = quilltest::FolderFiles(dir);
            bool saved = true;
            {
                FileCallFailure failure(f.call, f.code);
                saved = surface.Save(dir + "/" + name);
            }
            EXPECT_FALSE(saved);
            EXPECT_EQ(quilltest::FolderFiles(dir), before);
        }
    }
    EXPECT_TRUE(surface.Save(dir + "/line-new.pdf"));
    EXPECT_TRUE(quilltest::ReadAll(dir + "/line-new.pdf").startsWith("%PDF"));
}

TEST(cMetaDCTest, CopyPutsThePictureOnTheClipboard) {
    cMetaDC surface;
    surface.Create(20, 20);
    surface.hDC()->fillRect(QRect(0, 0, 20, 10), Qt::black);
    surface.Copy();  // while recording: nothing
    surface.Picture();
    surface.Copy();
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(20, 20));
    EXPECT_EQ(copied.pixelColor(5, 5), QColor(Qt::black));
    EXPECT_EQ(copied.pixelColor(5, 15), QColor(Qt::white));
}

TEST(cMetaDCTest, PenAndBrushMembers) {
    cMetaDC surface;
    surface.SetPen(PS_SOLID, 4, RGBColor(255, 0, 0));  // not recording: nothing
    EXPECT_EQ(surface.DrawWidth(), 0);
    surface.Create(10, 10);
    surface.SetDrawWidth(4);
    surface.SetForeColor(static_cast<std::int32_t>(0x80000005u));  // the window background
    EXPECT_EQ(surface.ForeColor(), cDC::TranslateColor(static_cast<std::int32_t>(0x80000005u)));
    EXPECT_GE(surface.ForeColor(), 0);
    EXPECT_EQ(surface.hPen().width(), 4);
    surface.SetDrawStyle(PS_DOT);
    EXPECT_EQ(surface.DrawStyle(), PS_DOT);
    EXPECT_EQ(surface.DrawWidth(), 4);

    struct Fill {
        std::int32_t style;
        Qt::BrushStyle brush;
    };
    for (const Fill f : {Fill{FS_SOLID, Qt::SolidPattern}, Fill{FS_HOLLOW, Qt::NoBrush}, Fill{4, Qt::FDiagPattern},
                         Fill{FS_DIAGCROSS, Qt::DiagCrossPattern}}) {
        surface.SetFillStyle(f.style);
        EXPECT_EQ(surface.FillStyle(), f.style);
        EXPECT_EQ(surface.hBrush().style(), f.brush) << f.style;
    }
    QImage pattern(8, 8, QImage::Format_RGB32);
    pattern.fill(Qt::gray);
    surface.FillPattern(pattern);
    EXPECT_EQ(surface.FillStyle(), 0);
    EXPECT_EQ(surface.hBrush().style(), Qt::TexturePattern);

    surface.SetDrawMode(R2_XORPEN);
    EXPECT_EQ(surface.DrawMode(), R2_XORPEN);
    surface.SetDrawMode(99);  // no such operation
    EXPECT_EQ(surface.DrawMode(), R2_XORPEN);
}

}  // namespace
