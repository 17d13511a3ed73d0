// The seven-segment read-out: its text for values and places, the segments
// of every character on its pixels, the three colour schemes, and the
// "DisplayColor" setting.
#include "Display.h"
#include "mDisplay.h"

#include <QSettings>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using namespace panelmeter;
// Qt's X11 interface declares a global Display too; this one is meant.
using panelmeter::Display;

// The centre of segment s (a..g = 0..6) of cell i, in the control.
QPoint SegmentCentre(int cell, int s) {
    const QPoint origin(5 + 29 * cell, 5);
    const QPoint local[] = {{10, 1}, {18, 10}, {18, 30}, {10, 38}, {1, 30}, {1, 10}, {10, 20}};
    return origin + local[s];
}
QPoint DotCentre(int cell) { return QPoint(5 + 29 * cell, 5) + QPoint(24, 38); }

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        DisplayStyle = 0;
        InitDisplay();
        ColourDepth = 24;
        SetDisplayColors();
    }
};

TEST_F(DisplayTest, TextForValuesAndPlaces) {
    struct Case {
        float value;
        int places;
        const char* text;
    };
    const Case cases[] = {
        {1.99996f, 4, " 20000"}, {99999.6f, 0, "E     "}, {2.5f, 0, "     2"},   {3.5f, 0, "     4"},
        {0.125f, 2, "   012"},   {0.375f, 2, "   038"},   {12345, 0, " 12345"},   {-0.5f, 2, "  -050"},
        {0, 3, "  0000"},        {0.12345f, 5, " 12345"}, {-0.12345f, 5, "-12345"}, {-99.999f, 3, "-99999"},
        {-100, 3, "E     "},     {-0.00004f, 4, "-00000"}, {-1.8888f, 2, "  -189"}, {1.5f, 5, "E     "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Display::FormatDisplayText(c.value, c.places), QString::fromLatin1(c.text))
            << c.value << " at " << c.places;
    }
}

TEST_F(DisplayTest, EveryCharacterLightsItsSegments) {
    const std::pair<char, const char*> patterns[] = {
        {'0', "abcdef"}, {'1', "bc"},    {'2', "abdeg"}, {'3', "abcdg"},   {'4', "bcfg"},   {'5', "acdfg"}, {'6', "acdefg"},
        {'7', "abc"},    {'8', "abcdefg"}, {'9', "abcdfg"}, {'E', "adefg"}, {'-', "g"},      {' ', ""},      {'x', ""}};
    for (const auto& [c, on] : patterns) {
        CharToSegments(QLatin1Char(c));
        for (int s = 0; s < 7; ++s) {
            EXPECT_EQ(SegmentOn[s], std::strchr(on, 'a' + s) != nullptr) << c << " segment " << char('a' + s);
        }
    }
    // On the pixels: 8.7654 at 4 places lights exactly the table's segments.
    Display display;
    display.SetDecimalDot(4);
    display.SetValue(8.7654f);
    ASSERT_EQ(display.DisplayText(), " 87654");
    const QImage& face = display.Face();
    const char* cells[] = {"", "abcdefg", "abc", "acdefg", "acdfg", "bcfg"};
    for (int i = 0; i < 6; ++i) {
        for (int s = 0; s < 7; ++s) {
            const QRgb expected = std::strchr(cells[i], 'a' + s) ? LitColour.rgb() : UnlitColour.rgb();
            EXPECT_EQ(face.pixel(SegmentCentre(i, s)), expected) << "cell " << i << " segment " << char('a' + s);
        }
        EXPECT_EQ(face.pixel(DotCentre(i)), i == 1 ? LitColour.rgb() : BackgroundColour.rgb()) << i;
    }
}

TEST_F(DisplayTest, ThreeColourSchemesOnThePixels) {
    struct Scheme {
        std::int16_t style;
        QRgb background, unlit, lit;
    };
    const Scheme schemes[] = {{0, qRgb(143, 188, 139), qRgb(131, 179, 139), qRgb(0, 0, 0)},
                              {1, qRgb(0, 0, 0), qRgb(0, 68, 0), qRgb(0, 255, 0)},
                              {2, qRgb(0, 0, 0), qRgb(68, 0, 0), qRgb(255, 0, 0)},
                              {7, qRgb(143, 188, 139), qRgb(131, 179, 139), qRgb(0, 0, 0)}};
    for (const Scheme& s : schemes) {
        SCOPED_TRACE(s.style);
        DisplayStyle = s.style;
        SetDisplayColors();
        Display display;
        display.SetDecimalDot(0);
        display.SetValue(1);
        const QImage& face = display.Face();
        EXPECT_EQ(face.pixel(1, 1), s.background);
        EXPECT_EQ(face.pixel(SegmentCentre(5, 0)), s.unlit);  // "1" leaves a unlit
        EXPECT_EQ(face.pixel(SegmentCentre(5, 1)), s.lit);
        EXPECT_EQ(face.pixel(SegmentCentre(0, 6)), s.unlit);  // the blank first cell
    }
    // A screen of 8 bits or less hides the unlit pattern.
    ColourDepth = 8;
    DisplayStyle = 1;
    SetDisplayColors();
    EXPECT_EQ(UnlitColour, BackgroundColour);
}

TEST_F(DisplayTest, DotClearAndNewSchemes) {
    Display display;
    EXPECT_EQ(display.DecimalDot(), 3);
    display.SetDecimalDot(9);
    EXPECT_EQ(display.DecimalDot(), 5);
    display.SetDecimalDot(-1);
    EXPECT_EQ(display.DecimalDot(), 0);
    display.SetValue(42);
    const QImage lit = display.Face();
    display.ClearDisplay();
    EXPECT_EQ(display.Value(), 0.0f);
    EXPECT_EQ(display.Face().pixel(SegmentCentre(5, 1)), UnlitColour.rgb());
    // A new scheme shows only its unlit pattern until the next value.
    DisplayStyle = 2;
    SetDisplayColors();
    display.ChangeDisplay();
    EXPECT_EQ(display.Face().pixel(SegmentCentre(4, 1)), qRgb(68, 0, 0));
    display.SetValue(42);
    EXPECT_EQ(display.Face().pixel(SegmentCentre(4, 1)), qRgb(255, 0, 0));
    // A reading on show keeps showing in the next scheme, its unlit segments too.
    DisplayStyle = 1;
    SetDisplayColors();
    display.ChangeDisplay();
    EXPECT_EQ(display.Face().pixel(SegmentCentre(4, 1)), qRgb(0, 255, 0));
    EXPECT_EQ(display.Face().pixel(SegmentCentre(4, 0)), qRgb(0, 68, 0));
    DisplayStyle = 2;
    SetDisplayColors();
    display.ChangeDisplay();
    // A failed reading: every middle segment, nothing else, no dot.
    display.ShowFailedReading();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(display.Face().pixel(SegmentCentre(i, 6)), qRgb(255, 0, 0));
        EXPECT_EQ(display.Face().pixel(SegmentCentre(i, 1)), qRgb(68, 0, 0));
    }
    EXPECT_EQ(display.Face().pixel(DotCentre(5)), qRgb(0, 0, 0));
    // The control keeps its size.
    display.resize(300, 100);
    EXPECT_EQ(display.size(), QSize(182, 56));
}

TEST_F(DisplayTest, TheSettingChoosesTheScheme) {
    const std::pair<const char*, std::int16_t> cases[] = {{"1", 1}, {"2", 2}, {"7", 0}, {"1.5", 2}, {"2.5", 2},
                                                          {"-1", 0}, {"abc", 2}, {"70000", 2}, {"0", 0}};
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Quillmeter", "Panelmeter");
    DisplayStyle = 2;  // what a text that is no 16-bit number leaves alone
    for (const auto& [text, style] : cases) {
        if (QString::fromLatin1(text) == "abc") DisplayStyle = 2;
        settings.setValue("Setting/DisplayColor", QString::fromLatin1(text));
        settings.sync();
        InitDisplay();
        EXPECT_EQ(DisplayStyle, style) << text;
    }
}

}  // namespace
