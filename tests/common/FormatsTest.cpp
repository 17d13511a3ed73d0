// Value texts and key filters in the "C" locale and in a comma-decimal one.
#include "Formats.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

// The format call is deferred so that it runs after SetUp has set the locale under test.
struct Case {
    std::function<QString()> format;
    const char* expected;  // '.' stands for the locale's decimal separator
};

// The parameter is a locale name. SetUp makes it the default and then calls InitFormats so that
// DecimalSep reflects it. TearDown puts back the "C" locale so that later tests are unaffected.
class FormatsTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
        InitFormats(QStringLiteral("Quillmeter"));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    void Check(const std::vector<Case>& cases) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            QString expected = QString::fromUtf8(cases[i].expected);
            // Every '.' is replaced, so "0.01 mV" is expected as "0,01 mV" under de_DE. For that
            // reason no expected text can hold a literal dot.
            expected.replace(u'.', DecimalSep);
            EXPECT_EQ(cases[i].format(), expected) << "case " << i << " expected " << cases[i].expected;
        }
    }
};

TEST_P(FormatsTest, Volts) {
    // The unit follows the magnitude: below 0.1 V in mV, from 100 V in kV. A value as small as
    // 0.000001 V gives "0 V", while 0.00001 V still gives "0.01 mV".
    Check({
        {[] { return FormatVolts(0.000001f); }, "0 V"},
        {[] { return FormatVolts(0.00001f); }, "0.01 mV"},
        {[] { return FormatVolts(0.05f); }, "50.0 mV"},
        {[] { return FormatVolts(0.012345f); }, "12.35 mV"},  // half away from zero
        {[] { return FormatVolts(0.0999f); }, "99.9 mV"},
        {[] { return FormatVolts(0.1f); }, "0.1 V"},
        {[] { return FormatVolts(-2.5f); }, "-2.5 V"},
        {[] { return FormatVolts(1.23456f); }, "1.235 V"},
        {[] { return FormatVolts(100.0f); }, "0.1 kV"},
        {[] { return FormatVolts(150.0f); }, "0.15 kV"},
        {[] { return FormatVolts(-1500.0f); }, "-1.5 kV"},
    });
}

TEST_P(FormatsTest, RatesAndNumbers) {
    // From 1e6 the rate is shown in MHz and from 1000 in kHz. Below 1 Hz it is shown per minute,
    // so 0.5 Hz × 60 gives "30 /min".
    Check({
        {[] { return FormatRate(2000000.0f); }, "2 \u041CHz"},
        {[] { return FormatRate(1250000.0f); }, "1.25 \u041CHz"},
        {[] { return FormatRate(44100.0f); }, "44.1 kHz"},
        {[] { return FormatRate(1000.0f); }, "1 kHz"},
        {[] { return FormatRate(999.5f); }, "999.5 Hz"},
        {[] { return FormatRate(12.5f); }, "12.5 Hz"},
        {[] { return FormatRate(1.0f); }, "1 Hz"},
        {[] { return FormatRate(0.5f); }, "30 /min"},
        {[] { return FormatRate(0.1f); }, "6 /min"},
        {[] { return FormatNumber(3.14159f); }, "3.142"},
        {[] { return FormatNumber(-7.0f); }, "-7"},
        {[] { return FormatNumber(2.0005f); }, "2.001"},
    });
    EXPECT_TRUE(FormatRate(2000000.0f).contains(QChar(0x041C))) << "the M of MHz is the Cyrillic Em";
}

TEST_P(FormatsTest, SecondsAndClock) {
    // Below 60 s the value is shown in seconds, so 59.9996 rounds to "60 s" and stays in that
    // form. Below 1 s it is shown in ms and below 1 ms in mks. FormatClock does not wrap past a
    // day, so 90061 gives "25:01:01".
    Check({
        {[] { return FormatSeconds(0); }, "0 s"},
        {[] { return FormatSeconds(1); }, "1 s"},
        {[] { return FormatSeconds(12.25); }, "12.25 s"},
        {[] { return FormatSeconds(59.9996); }, "60 s"},
        {[] { return FormatSeconds(75.5); }, "0:01:15.5"},
        {[] { return FormatSeconds(75.99999); }, "0:01:16"},  // the fraction carries, never "15" + "1.0"
        {[] { return FormatSeconds(3600); }, "1:00:00"},
        {[] { return FormatSeconds(90000); }, "1:00:00"},  // a day and more wraps around
        {[] { return FormatSeconds(0.0125); }, "12.5 ms"},
        {[] { return FormatSeconds(0.0129996); }, "13 ms"},
        {[] { return FormatSeconds(0.012); }, "12 ms"},
        {[] { return FormatSeconds(0.00005); }, "50 mks"},
        {[] { return FormatClock(0); }, "0:00:00"},
        {[] { return FormatClock(100); }, "0:01:40"},
        {[] { return FormatClock(3725.5); }, "1:02:05.5"},
        {[] { return FormatClock(3599.9999999); }, "1:00:00"},
        {[] { return FormatClock(36000.25); }, "10:00:00.25"},
        {[] { return FormatClock(90061); }, "25:01:01"},
    });
}

TEST_P(FormatsTest, Durations) {
    // Samples are divided by the rate and then shown as seconds. 1000 / 10 gives 100 s, shown as
    // "0:01:40". 1 / 44100 is about 22.7 µs, shown as "23 mks". A zero rate gives empty text.
    Check({
        {[] { return FormatDurationAtRate(12345, 1000.0f); }, "12.345 s"},
        {[] { return FormatDurationAtRate(1000, 10.0f); }, "0:01:40"},
        {[] { return FormatDurationAtRate(1, 44100.0f); }, "23 mks"},
        {[] { return FormatDurationAtRate(441, 44100.0f); }, "10 ms"},
        {[] { return FormatDurationAtRate(30, 0.5f); }, "0:01:00"},
        {[] { return FormatDurationAtRate(866000, 10000.0f); }, "0:01:26.6"},
        {[] { return FormatDurationAtRate(866001, 10000.0f); }, "0:01:26.6001"},
        {[] { return FormatDurationAtRate(0, 1000.0f); }, "0 s"},
        {[] { return FormatDurationAtRate(100, 0.0f); }, ""},
    });
}

TEST_P(FormatsTest, KeyFilters) {
    // Under de_DE the comma is the decimal separator, so both filters accept it. Under "C" both
    // filters reject it.
    const bool comma = DecimalSep == QStringLiteral(",");
    struct KeyCase {
        char16_t key;
        bool number;
        bool positive;
    };
    // Backspace (8) and Enter (13) pass both filters. '-' passes only the number filter, and '.'
    // passes both filters in both locales.
    const KeyCase cases[] = {
        {8, true, true},     {13, true, true},   {u'0', true, true},    {u'9', true, true},
        {u'a', false, false}, {u'+', false, false}, {u'-', true, false}, {u'.', true, true},
        {u',', comma, comma}, {u'e', false, false},
    };
    for (const KeyCase& c : cases) {
        // FilterNumberKey takes the key by reference: a rejected key is set to 0 and 0 is
        // returned. The key is reset before the positive filter, because the first call may have
        // zeroed it.
        char16_t key = c.key;
        EXPECT_EQ(FilterNumberKey(key), c.number ? c.key : 0) << "key " << int(c.key);
        EXPECT_EQ(key, c.number ? c.key : 0);
        key = c.key;
        EXPECT_EQ(FilterPositiveKey(key), c.positive ? c.key : 0) << "key " << int(c.key);
    }
}

// Each FormatsTest case runs twice, once under "C" and once under de_DE.
INSTANTIATE_TEST_SUITE_P(Locales, FormatsTest, ::testing::Values("C", "de_DE"));

TEST(Formats, InitFormatsReadsTheLocale) {
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    InitFormats(QStringLiteral("Quillmeter"));
    EXPECT_EQ(DecimalSep, QStringLiteral(","));
    EXPECT_EQ(ThousandSep, QStringLiteral("."));
    EXPECT_EQ(NegativeSign, QStringLiteral("-"));
    QLocale::setDefault(QLocale::c());
    InitFormats(QStringLiteral("Quillmeter"));
    EXPECT_EQ(DecimalSep, QStringLiteral("."));
    // The "C" locale has no thousands separator, so ThousandSep is empty.
    EXPECT_EQ(ThousandSep, QString());
    // Each FileFilters entry is "title|patterns", and InitFormats' argument goes into the
    // program's own titles.
    EXPECT_EQ(FileFilters[0], QStringLiteral("Data Files (*.qmc,*.bin,*.dat,*.txt,*.wav)|*.qmc;*.bin;*.dat;*.txt;*.wav"));
    EXPECT_EQ(FileFilters[1], QStringLiteral("Quillmeter Chart Files (*.qmc)|*.qmc"));
    EXPECT_EQ(FileFilters[2], QStringLiteral("Quillmeter Setting Files (*.qms)|*.qms"));
    EXPECT_EQ(FileFilters[5], QStringLiteral("Sound Files (*.wav)|*.wav"));
}

TEST(Formats, DecimalExponent) {
    // The exponent is that of the leading decimal digit: 0.002 gives -3 and 250 gives 2. Zero
    // gives 0, and 0.1f, held a little above 0.1, still gives -1.
    const std::pair<double, int> cases[] = {{1000, 3}, {0.001, -3}, {0.002, -3}, {250, 2}, {1, 0},
                                            {0.5, -1}, {-1000, 3}, {0, 0},      {0.1f, -1}};
    for (auto [x, expected] : cases) EXPECT_EQ(DecimalExponent(x), expected) << x;
}

TEST(Formats, CompactNumberList) {
    // Ascending runs of consecutive numbers collapse to "a-b", even runs of two, while the given
    // order is kept and descending pairs are not joined. Spaces are ignored. Any non-number, or a
    // number such as 70000, makes the whole result empty.
    const std::pair<const char*, const char*> cases[] = {
        {"1,2,3,5", "1-3,5"}, {"1,2", "1-2"},   {"3,1", "3,1"}, {"1,2,4,5,6", "1-2,4-6"},
        {" 1, 2, 3", "1-3"},  {"7", "7"},       {"", ""},       {"1,3,4,5,9,10", "1,3-5,9-10"},
        {"1,x", ""},          {"1,70000", ""},
    };
    for (auto [input, expected] : cases)
        EXPECT_EQ(CompactNumberList(QString::fromLatin1(input)), QString::fromLatin1(expected)) << input;
}

TEST(Formats, RoundHalfEven) {
    // Ties go to the even neighbour, so 2.5 gives 2 and 1.5 gives 2. The second argument is a
    // digit count: 0.125 gives 0.12 and 0.375 gives 0.38.
    const std::pair<double, double> whole[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-1.5, -2}, {-2.5, -2}, {2.4, 2}, {2.6, 3}};
    for (auto [x, expected] : whole) EXPECT_EQ(RoundHalfEven(x), expected) << x;
    EXPECT_DOUBLE_EQ(RoundHalfEven(0.125, 2), 0.12);
    EXPECT_DOUBLE_EQ(RoundHalfEven(0.375, 2), 0.38);
    EXPECT_DOUBLE_EQ(RoundHalfEven(12.34500005, 5), 12.345);
}

TEST(Formats, SystemErrorText) {
    EXPECT_EQ(SystemErrorText(ENOENT), QStringLiteral("No such file or directory"));
    EXPECT_EQ(SystemErrorText(EACCES), QStringLiteral("Permission denied"));
    // An unknown error code gives empty text.
    EXPECT_EQ(SystemErrorText(99999), QString());
}

}  // namespace
