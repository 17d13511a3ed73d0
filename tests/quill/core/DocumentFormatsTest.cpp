// Texts that read the document: durations, block captions, channel titles.
#include "Document.h"
#include "DocumentFormats.h"
#include "Formats.h"
#include "GDIutils.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Runs once for each locale name. SetUp makes it the default locale and adds three blocks at rates
// 1000, 10 and 44100, all starting 2024-03-05 13:05:07. TearDown restores C so other suites do not
// see the locale.
class DocumentFormatsTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
        InitFormats(QStringLiteral("Quillmeter"));
        InitScaleSteps();
        InitDocumentDefaults();
        for (float rate : {1000.0f, 10.0f, 44100.0f}) {
            BlockRec block;
            block.Rate = rate;
            block.Start = DateFromDateTime(QDateTime(QDate(2024, 3, 5), QTime(13, 5, 7)));
            Document.Blocks.push_back(block);
        }
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Replaces each '.' with the current decimal separator, so one expected text serves both the C
    // and de_DE locales.
    static QString Local(const char* text) {
        return QString::fromUtf8(text).replace(u'.', DecimalSep);
    }
};

TEST_P(DocumentFormatsTest, Durations) {
    // The second argument picks the block whose rate is used. Block 0 runs at 1000, so 12345
    // samples last 12.345 s. Block 1 runs at 10, so 1000 samples last 100 s and show as 0:01:40.
    EXPECT_EQ(FormatDuration(12345, 0), Local("12.345 s"));
    EXPECT_EQ(FormatDuration(1000, 1), QStringLiteral("0:01:40"));
    EXPECT_EQ(FormatDuration(1000, 1), FormatDurationAtRate(1000, 10.0f));
    EXPECT_EQ(FormatDuration(0, 2), QStringLiteral("0 s"));
    // A block index outside 0..2 gives an empty text.
    EXPECT_EQ(FormatDuration(10, 3), QString());
    EXPECT_EQ(FormatDuration(10, -1), QString());
}

// A numbered caption prefixes the index plus one and a tab. A title of only spaces falls back to
// the block's start time of day.
TEST_P(DocumentFormatsTest, BlockCaptions) {
    Document.Blocks[2].Title = QStringLiteral("Run");
    EXPECT_EQ(BlockCaption(2, true), QStringLiteral("3.\tRun"));
    EXPECT_EQ(BlockCaption(2, false), QStringLiteral("Run"));
    Document.Blocks[1].Title = QStringLiteral(" Run ");
    EXPECT_EQ(BlockCaption(1, false), QStringLiteral(" Run ")) << "a title shows untrimmed";
    Document.Blocks[0].Title = QStringLiteral("   ");
    const QString time = BlockCaption(0, false);
    EXPECT_EQ(time, QStringLiteral("13:05:07")) << "the long time of day, without a time zone";
    EXPECT_EQ(BlockCaption(0, true), QStringLiteral("1.\t") + time);
    EXPECT_EQ(BlockCaption(3, true), QString());
}

TEST_P(DocumentFormatsTest, ChannelTitles) {
    // An untitled channel shows as "Channel" with its index plus one. Indices outside 0..15 give
    // an empty text.
    EXPECT_EQ(ChannelTitle(0), QStringLiteral("Channel 1"));
    EXPECT_EQ(ChannelTitle(15), QStringLiteral("Channel 16"));
    Document.Channels[3].Title = QStringLiteral("Pressure");
    EXPECT_EQ(ChannelTitle(3), QStringLiteral("Pressure"));
    EXPECT_EQ(ChannelTitle(16), QString());
    EXPECT_EQ(ChannelTitle(-1), QString());
}

INSTANTIATE_TEST_SUITE_P(Locales, DocumentFormatsTest, ::testing::Values("C", "de_DE"));

}  // namespace
