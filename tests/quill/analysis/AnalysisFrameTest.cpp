// The analysis windows' shared frame: where a window opens from what it
// stored at its last close, its minimum size, layout on resize, the ways it
// closes and the picture it copies.
#include "AnalysisFrame.h"

#include "Formats.h"
#include "ProgramSettings.h"
#include "cRegistry.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSizeGrip>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A frame with a layout counter and a known picture.
class CountingFrame : public AnalysisFrame {
public:
    // Updating is set while the design size is applied and the placement is read, so neither
    // counts as a layout. Sizing to 500x400 first means a window that takes nothing stored keeps
    // that size. Construction alone writes the marker, as the first test reads it before any
    // close.
    explicit CountingFrame(FrameStyle style) : AnalysisFrame(std::move(style)) {
        Updating = true;
        resize(500, 400);  // the design size
        ReadPlacement();
        Updating = false;
    }
    int Layouts = 0;

protected:
    // The frame calls this on each resize unless Updating is set, which the resize checks count
    // on.
    void LayoutControls() override { ++Layouts; }
    // A fixed 20x10 image, so the clipboard check can recognise the copied picture by its size.
    QImage GraphPicture() const override {
        QImage picture(20, 10, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        return picture;
    }
};

// The third and fourth values are the minimum width and height, as the resize checks show. The
// fifth decides whether the window gets a size grip: Spectrum has one, Histogram none.
FrameStyle Spectrum() { return {QStringLiteral("\\Spectrum"), QStringLiteral("Spectrum Window"), 300, 290, true, true}; }
FrameStyle Histogram() { return {QStringLiteral("\\Histogram"), QStringLiteral("Histogram Window"), 400, 290, false, true}; }

class AnalysisFrameTest : public ::testing::Test {
protected:
    // Deleting the Spectrum key makes each test start with nothing stored.
    void SetUp() override {
        AppTitle = QStringLiteral("Quillmeter");
        InitFormats(AppTitle);
        InitRegistry();
        ProgramRegistry().DeleteKey(HKEY_CURRENT_USER, Key());
    }
    static QString Key() { return RegKey + QStringLiteral("\\Spectrum"); }
    // The value starts at -1 and the read's result is ignored, so an entry that was never written
    // reads as -1.
    static qint32 Stored(const char* entry) {
        qint32 value = -1;
        ProgramRegistry().GetDWORDValue(HKEY_CURRENT_USER, Key(), QString::fromLatin1(entry), value);
        return value;
    }
    // Writes what a close stores: the marker as the key's default value, the state, and the
    // rectangle in twips. At 96 dpi a twip factor of 15 turns 350 px into 5250.
    static void Store(const QString& marker, qint32 state, QRect pixels, double twips) {
        cRegistry& registry = ProgramRegistry();
        registry.CreateKey(HKEY_CURRENT_USER, Key());
        registry.SetStringValue(HKEY_CURRENT_USER, Key(), QString(), marker);
        registry.SetDWORDValue(HKEY_CURRENT_USER, Key(), QStringLiteral("State"), state);
        registry.SetDWORDValue(HKEY_CURRENT_USER, Key(), QStringLiteral("Left"), qRound(pixels.x() * twips));
        registry.SetDWORDValue(HKEY_CURRENT_USER, Key(), QStringLiteral("Top"), qRound(pixels.y() * twips));
        registry.SetDWORDValue(HKEY_CURRENT_USER, Key(), QStringLiteral("Width"), qRound(pixels.width() * twips));
        registry.SetDWORDValue(HKEY_CURRENT_USER, Key(), QStringLiteral("Height"), qRound(pixels.height() * twips));
    }
    // Integer halving of the spare room: a 500x400 window on a 1920x1080 screen at the origin
    // gives (710, 340).
    static QPoint Centred(QSize size) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        return {screen.x() + (screen.width() - size.width()) / 2, screen.y() + (screen.height() - size.height()) / 2};
    }
};

TEST_F(AnalysisFrameTest, FirstOpeningCentresAndTheCloseStoresTheRectangle) {
    CountingFrame window(Spectrum());
    QString marker;
    ASSERT_TRUE(ProgramRegistry().GetStringValue(HKEY_CURRENT_USER, Key(), QString(), marker));
    EXPECT_EQ(marker, QStringLiteral("Spectrum Window"));
    EXPECT_EQ(window.size(), QSize(500, 400));
    EXPECT_EQ(window.pos(), Centred(window.size()));

    window.show();
    window.move(40, 30);
    window.resize(420, 310);
    // Twips per pixel is 1440 per inch over the dpi; at 96 dpi that is 15.
    const double twips = 1440.0 / window.logicalDpiX();
    // Escape closes the window. The stored width and height are the client size, while Left comes
    // from the outer frame, which is why the next opening's pos() equals the frame's top-left.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(Stored("State"), 0);
    EXPECT_EQ(Stored("Width"), qRound(420 * twips));
    EXPECT_EQ(Stored("Height"), qRound(310 * twips));
    EXPECT_EQ(Stored("Left"), qRound(window.frameGeometry().x() * twips));

    CountingFrame again(Spectrum());
    EXPECT_EQ(again.size(), QSize(420, 310));
    EXPECT_EQ(again.pos(), window.frameGeometry().topLeft());
}

// Which stored rectangles a window takes and which make it open centred at its design size.
TEST_F(AnalysisFrameTest, StoredRectangleIsTakenOnlyWhenItIsOnAScreenAndBigEnough) {
    // A rectangle partly off the left is taken, but one wholly off any side is not. Zero size, a
    // width under the 300 minimum and a marker differing only in case all fall back to the centred
    // design size.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        const char* name;
        QString marker;
        QRect stored;
        bool taken;
    } cases[] = {
        {"normal", QStringLiteral("Spectrum Window"), QRect(10, 20, 350, 300), true},
        {"partly left of the screen", QStringLiteral("Spectrum Window"), QRect(-100, 20, 350, 300), true},
        {"beyond the right edge", QStringLiteral("Spectrum Window"), QRect(screen.right() + 50, 20, 350, 300), false},
        {"below the bottom", QStringLiteral("Spectrum Window"), QRect(10, screen.bottom() + 50, 350, 300), false},
        {"far to the left", QStringLiteral("Spectrum Window"), QRect(-5000, 20, 350, 300), false},
        {"zero size", QStringLiteral("Spectrum Window"), QRect(10, 20, 0, 0), false},
        {"below the minimum", QStringLiteral("Spectrum Window"), QRect(10, 20, 200, 300), false},
        {"marker in other case", QStringLiteral("spectrum window"), QRect(10, 20, 350, 300), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CountingFrame probe(Spectrum());  // the twips of this screen
            // The probe's own twips are used so the stored values convert back to exactly these
            // pixels.
            Store(c.marker, 0, c.stored, 1440.0 / probe.logicalDpiX());
        }
        CountingFrame window(Spectrum());
        if (c.taken) {
            EXPECT_EQ(window.geometry(), c.stored);
        } else {
            EXPECT_EQ(window.size(), QSize(500, 400));
            EXPECT_EQ(window.pos(), Centred(window.size()));
        }
        // Whatever was stored, opening leaves the proper marker in the key.
        QString marker;
        ProgramRegistry().GetStringValue(HKEY_CURRENT_USER, Key(), QString(), marker);
        EXPECT_EQ(marker, QStringLiteral("Spectrum Window"));
    }
}

// The first window closes from its menu in the normal state at 380x320. The second closes
// maximized, which stores state 2 but not its maximized size. The third opens maximized and
// returns to 380x320 when shown normal.
TEST_F(AnalysisFrameTest, MaximizedCloseKeepsTheNormalRectangleForTheNextOpening) {
    {
        CountingFrame window(Spectrum());
        window.show();
        window.setGeometry(60, 50, 380, 320);
        QMenu menu;
        window.AddCloseItem(&menu)->trigger();
    }
    {
        CountingFrame window(Spectrum());
        window.show();
        window.showMaximized();
        window.close();
        EXPECT_EQ(Stored("State"), 2);
        EXPECT_EQ(Stored("Width"), qRound(380 * 1440.0 / window.logicalDpiX()));  // left as it was
    }
    CountingFrame window(Spectrum());
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    window.show();
    window.showNormal();
    EXPECT_EQ(window.size(), QSize(380, 320));
}

// Resizing below the minimum is clamped: Histogram's 400x290 and Spectrum's 350 wide by 290 high.
TEST_F(AnalysisFrameTest, MinimumSizeLayoutAndPicture) {
    CountingFrame histogram(Histogram());
    CountingFrame spectrum(Spectrum());
    for (CountingFrame* window : {&histogram, &spectrum}) window->show();
    histogram.resize(350, 200);
    spectrum.resize(350, 200);
    EXPECT_EQ(histogram.size(), QSize(400, 290));
    EXPECT_EQ(spectrum.size(), QSize(350, 290));

    // No layout while the window changes itself; one per resize after.
    const int before = spectrum.Layouts;
    spectrum.Updating = true;
    spectrum.resize(600, 450);
    EXPECT_EQ(spectrum.Layouts, before);
    spectrum.Updating = false;
    // The width is 610 rather than 600 because 600x450 is already the size, and an unchanged size
    // would give no resize to count.
    spectrum.resize(610, 450);
    EXPECT_EQ(spectrum.Layouts, before + 1);

    // The grip sits in the corner whatever the size.
    ASSERT_NE(spectrum.imgGrip, nullptr);
    EXPECT_EQ(spectrum.imgGrip->geometry().bottomRight(), spectrum.rect().bottomRight());
    EXPECT_EQ(histogram.imgGrip, nullptr);

    // The clipboard is seeded with text, so the test shows that copying replaces it with only the
    // picture.
    QApplication::clipboard()->setText(QStringLiteral("old"));
    spectrum.CopyPicture();
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(20, 10));
}

}  // namespace
