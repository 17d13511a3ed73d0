// Text export: cell and time formats, the dialog's checks, golden texts of
// every mode in two locales, the clipboard, and files written only on Ok.
#include "TestFiles.h"
#include "FileCallFailure.h"
#include "FileSizeLimit.h"
#include "Ansi.h"
#include "BlockStore.h"
#include "ChartView.h"
#include "DialogScript.h"
#include "DocFile.h"
#include "Document.h"
#include "ExportFormat.h"
#include "Formats.h"
#include "GDIutils.h"
#include "dlgExport.h"
#include "mMain.h"

#include "TestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace {

using quilltest::ReadAll;
using quilltest::WriteAll;

// Each value shows at least one and at most eight decimals, rounded half away from zero: 2/3
// becomes 0.66666667, 5e-9 rounds up to 0.00000001, and -1e-10 rounds to zero and loses its sign.
// 32767 / 3276.7 prints as 10.0 because the eight-decimal rounding absorbs the float scale's
// error.
TEST(ExportCells, ValuesKeepOneToEightDecimals) {
    const QLocale c = QLocale::c();
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Case {
        double value;
        const char* text;
    };
    for (const Case k : {Case{0, "0.0"}, Case{1, "1.0"}, Case{-2.5, "-2.5"}, Case{0.125, "0.125"},
                         Case{1.0 / 3, "0.33333333"}, Case{2.0 / 3, "0.66666667"}, Case{-1e-10, "0.0"},
                         Case{123456789.5, "123456789.5"}, Case{1e-8, "0.00000001"}, Case{5e-9, "0.00000001"}, Case{32767 / 3276.7, "10.0"}}) {
        EXPECT_EQ(ExportFormat::ValueCell(k.value, c).toStdString(), k.text) << k.value;
        // In the German locale only the point changes to a comma; no group separators appear, so
        // 123456789.5 becomes 123456789,5.
        EXPECT_EQ(ExportFormat::ValueCell(k.value, de), QString(k.text).replace('.', ',')) << k.value;
    }
}

// The row rate picks both the heading and the cell form. At 0.5 and 1 Hz the cell is a clock
// wrapped at 24 hours, so row 90000 at 1 Hz (25 h) shows 01:00:00. At 2 and 10 Hz it is a clock
// with tenths: row 7201 at 2 Hz is 3600.5 s, shown as 1:00:00.5. From 11 to 100 Hz it is seconds
// with up to three decimals: row 1 at 11 Hz is 0.0909 s, shown as 0.091. At 400 and 1000 Hz it is
// whole milliseconds: row 1 at 400 Hz is 2.5 ms, shown as 3. At 2000 and 3000 Hz it is
// milliseconds with up to four decimals under "Time, ms".
TEST(ExportCells, TimeBandsByRowRate) {
    const QLocale c = QLocale::c();
    struct Case {
        float rate;
        int row;
        const char* heading;
        const char* cell;
    };
    const Case cases[] = {
        {1.0f, 0, "Time", "00:00:00"},     {1.0f, 3725, "Time", "01:02:05"}, {0.5f, 3, "Time", "00:00:06"},
        {1.0f, 90000, "Time", "01:00:00"},  // hours modulo 24
        {10.0f, 0, "Time", "0:00:00.0"},   {10.0f, 15, "Time", "0:00:01.5"}, {2.0f, 7201, "Time", "1:00:00.5"},
        {50.0f, 0, "Time,s", "0.0"},       {50.0f, 1, "Time,s", "0.02"},     {50.0f, 2, "Time,s", "0.04"},
        {100.0f, 7, "Time,s", "0.07"},     {11.0f, 1, "Time,s", "0.091"},    {1000.0f, 0, "Time,ms", "0"},
        {1000.0f, 3, "Time,ms", "3"},      {400.0f, 1, "Time,ms", "3"},      {2000.0f, 1, "Time, ms", "0.5"},
        {3000.0f, 1, "Time, ms", "0.3333"}, {2000.0f, 0, "Time, ms", "0.0"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(ExportFormat::TimeHeading(k.rate).toStdString(), k.heading) << k.rate;
        EXPECT_EQ(ExportFormat::TimeCell(k.rate, k.row, c).toStdString(), k.cell) << k.rate << " row " << k.row;
    }
    // The locale's separator also replaces the point inside the fractional clock and seconds
    // cells.
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(ExportFormat::TimeCell(2.0f, 7201, de).toStdString(), "1:00:00,5");
    EXPECT_EQ(ExportFormat::TimeCell(50.0f, 1, de).toStdString(), "0,02");
}

// The cell text worked out on whole strings: 15 significant digits, then
// rounded half away from zero to `decimals`, zeros dropped down to `keep`.
std::string PlainFixed(double value, int decimals, int keep) {
    // Infinities and NaN have no digits to work on, so they keep Qt's own text.
    if (!std::isfinite(value)) return QString::number(value).toStdString();
    // `digits` holds the significant digits with no point, and `point` says how many of them stand
    // before the decimal point; zero starts as "0" with one digit before the point.
    std::string digits = "0";
    int point = 1;
    if (value != 0) {
        char buffer[64];
        // The %.14e form gives exactly 15 significant digits, one before its point and fourteen
        // after, already rounded by printf. For example, 1234.5 prints as 1.23450000000000e+03.
        std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
        const std::string text = buffer;
        const auto e = text.find('e');
        // Dropping the printed point gives "123450000000000", and the exponent 3 gives `point` 4.
        digits = text.substr(0, 1) + text.substr(2, e - 2);
        point = std::stoi(text.substr(e + 1)) + 1;
        // Below 0.1 the point falls before the first digit. For example, 0.0123 has exponent -2,
        // so `point` is -1; one leading zero is inserted and `point` becomes 0.
        if (point <= 0) {
            digits.insert(0, static_cast<std::size_t>(-point), '0');
            point = 0;
        }
    }
    // Magnitudes past 15 digits are padded with zeros. 1e300 has `point` 301, so 286 zeros follow
    // the 15 digits.
    if (static_cast<int>(digits.size()) < point) digits.append(point - digits.size(), '0');
    const std::size_t kept = static_cast<std::size_t>(point + decimals);
    // Only the first dropped digit decides the rounding. It works on the magnitude, so a negative
    // value rounds away from zero too.
    const bool roundUp = digits.size() > kept && digits[kept] >= '5';
    // Truncates to the requested decimals, or pads with zeros when fewer digits exist.
    digits.resize(kept, '0');
    if (roundUp) {
        // The carry walks left over nines. For 0.999999995 at 8 decimals, the digits 99999999 all
        // turn to 0, so a 1 is prepended and `point` grows to 1; the result is 1.0 after trimming.
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            ++point;
        } else {
            ++digits[i - 1];
        }
    }
    // The digits are split at `point`. If `point` is 0, `whole` is empty and becomes "0" below.
    std::string whole = digits.substr(0, point), fraction = digits.substr(point);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty()) whole = "0";
    while (static_cast<int>(fraction.size()) > keep && fraction.back() == '0') fraction.pop_back();
    // The minus sign is written only when some digit survives, so -0.0 and -1e-10 both give "0.0".
    const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    return ((value < 0 && !zero) ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

// Both the byte writer and the QString formatter must agree with the reference on fixed edge
// values and on 40000 random ones. The edge values include halfway cases, denormals, float maxima
// and numbers beyond 15 digits.
TEST(ExportCells, ByteCellsMatchTheTextWorkedOutOnStrings) {
    const QLocale c = QLocale::c();
    std::mt19937_64 random(7);
    std::vector<double> values = {0.0, -0.0, 1e-9, 4.9999999e-9, 5e-9, -5e-9, 0.999999995, 9.999999995, 99999999.999999996,
                                  1e15, 123456789012345678.0, 3.4e38f, 1e300, -1e-300, 5e-324, 0.125, 2.5, -1234.5678901234567};
    for (int i = 0; i < 20000; ++i) {
        // The magnitudes span 1e-12 to 1e20 and cover both signs.
        const double magnitude = std::pow(10.0, std::uniform_int_distribution<int>(-12, 20)(random));
        values.push_back(std::uniform_real_distribution<double>(-1, 1)(random) * magnitude);
        // Codes over float scales, as the export makes them.
        const auto code = std::uniform_int_distribution<int>(-32768, 32767)(random);
        // A 16-bit code divided by a float scale, plus a float third, gives values like the ones
        // the export divides out of samples.
        const float scale = std::uniform_real_distribution<float>(0.001f, 40000.0f)(random);
        values.push_back(code / static_cast<double>(scale) + static_cast<double>(static_cast<float>(code % 7) / 3));
    }
    char bytes[ExportFormat::CellBytes];
    for (const double v : values) {
        const std::string expected = PlainFixed(v, 8, 1);
        // ValueCellBytes returns how many bytes it wrote into `bytes`, and only those are
        // compared.
        ASSERT_EQ(std::string(bytes, ExportFormat::ValueCellBytes(v, '.', bytes)), expected) << v;
        ASSERT_EQ(ExportFormat::ValueCell(v, c).toStdString(), expected) << v;
    }
    struct Band {
        float rate;
        int decimals, keep;
        std::function<double(std::int32_t)> value;
    };
    // Each band gives the rate, the decimals and kept zeros expected for it, and the value a row
    // stands for, computed in double. The 999.9f rate is widened from float so the value matches
    // the rate the band receives.
    const Band bands[] = {
        {11, 3, 1, [](std::int32_t r) { return r / 11.0; }},
        {48, 3, 1, [](std::int32_t r) { return r / 48.0; }},
        {100, 3, 1, [](std::int32_t r) { return r / 100.0; }},
        {400, 0, 0, [](std::int32_t r) { return r * (1000.0 / 400); }},
        {999.9f, 0, 0, [](std::int32_t r) { return r * (1000.0 / double(999.9f)); }},
        {3000, 4, 1, [](std::int32_t r) { return 1000.0 / 3000 * r; }},
        {10000, 4, 1, [](std::int32_t r) { return 1000.0 / 10000 * r; }},
        {44100, 4, 1, [](std::int32_t r) { return 1000.0 / 44100 * r; }},
        {1e6f, 4, 1, [](std::int32_t r) { return 1000.0 / 1e6 * r; }},
    };
    for (const Band& b : bands) {
        // Every row below 20000 is checked, then every 997th row up to 3,000,000.
        for (std::int32_t r = 0; r < 3000000; r += r < 20000 ? 1 : 997) {
            const std::string expected = PlainFixed(b.value(r), b.decimals, b.keep);
            ASSERT_EQ(std::string(bytes, ExportFormat::TimeCellBytes(b.rate, r, '.', bytes)), expected) << b.rate << " " << r;
        }
        // Even the largest row number must still produce bytes rather than a zero count.
        EXPECT_EQ(ExportFormat::TimeCellBytes(b.rate, 2147483647, ',', bytes) > 0, true);
    }
    // The clock bands and values that are not finite have no bytes.
    EXPECT_EQ(ExportFormat::TimeCellBytes(10.0f, 5, '.', bytes), 0);
    EXPECT_EQ(ExportFormat::ValueCellBytes(std::nan(""), '.', bytes), 0);
    EXPECT_EQ(ExportFormat::ValueCell(-std::numeric_limits<double>::infinity(), c), QString::number(-std::numeric_limits<double>::infinity()));
    // AsciiDecimalPoint gives the locale's separator when it is one ASCII character, and 0
    // otherwise, as the Arabic test below relies on.
    EXPECT_EQ(ExportFormat::AsciiDecimalPoint(QLocale(QLocale::German, QLocale::Germany)), ',');
    EXPECT_EQ(ExportFormat::AsciiDecimalPoint(c), '.');
}

// Parsing takes the leading number and rounds it half to even, so 2.5 gives 2, 3.5 gives 4 and
// 1000.5 gives 1000. Leading spaces and trailing text are allowed, a comma ends the number, and
// unparsable text gives 0. So does 40000. Negative numbers come through as they are.
TEST(ExportCells, ReductionText) {
    struct Case {
        const char* text;
        int value;
    };
    for (const Case k : {Case{"1", 1}, Case{"2.5", 2}, Case{"3.5", 4}, Case{"0.6", 1}, Case{"1000.5", 1000},
                         Case{" 20 rows", 20}, Case{"abc", 0}, Case{"", 0}, Case{"0", 0}, Case{"-3", -3},
                         Case{"40000", 0}, Case{"7,5", 7}}) {
        EXPECT_EQ(ExportFormat::ParseReduction(k.text), k.value) << k.text;
    }
}

// Two blocks: block 0 at 50 Hz with channels 0, 2 and 5; block 1 at 2000 Hz
// without channel 5. Graphs show channels 0 and 5.
void MakeDocument() {
    InitScaleSteps();
    InitDocumentDefaults();
    Document.Header.GraphCount = 2;
    Document.Graphs.resize(2);
    // Graph 0 keeps the default channel. Graph 1 is set to channel 5.
    Document.Graphs[1].Channel = 5;
    // Builds a one-page block from interleaved codes, one code per channel per frame, in the order
    // of `channels`.
    const auto block = [](std::vector<std::int16_t> channels, std::vector<float> scales, std::vector<float> offsets,
                          std::vector<std::int16_t> codes, float rate, double start, const char* title) {
        BlockRec b;
        b.Columns = static_cast<std::int16_t>(channels.size());
        b.ChannelOf = channels;
        b.Scale = scales;
        b.Offset = offsets;
        b.Rate = rate;
        b.Bits = 16;
        b.Start = start;
        b.Title = QString::fromUtf8(title);
        PageRec page;
        // The frame count is codes per channel: 18 codes over 3 channels gives 6 frames, and 8
        // over 2 gives 4.
        page.Count = static_cast<std::int32_t>(codes.size() / channels.size());
        page.Data.Reset(b.Columns, PageSamples);
        // Frames are numbered from 1, so the copy starts at frame 1, two bytes per 16-bit code.
        std::memcpy(page.Data.Frame(1), codes.data(), codes.size() * 2);
        b.Samples = page.Count;
        b.Pages = {page};
        b.PageCount = 1;
        return b;
    };
    // In block 0, channel 0 runs at 3276.7 codes per volt, so code 16384 in frame 4 is 5.00015267
    // V. Code 32767 in frame 6 is 10.0.
    Document.Blocks = {
        block({0, 2, 5}, {3276.7f, 100.0f, -8.0f}, {0.0f, 0.5f, 1.0f},
              {0, 0, 0, 3277, 10, 8, -32768, 20, 16, 16384, -30, 3, 1, 40, -4, 32767, 50, 0}, 50.0f, 45000.5,
              "Пуск 1"),
        block({2, 0}, {10.0f, 1.0f}, {0.0f, -1.5f}, {1, 2, 3, 4, 5, 6, 7, 8}, 2000.0f, 45001.0, "Second"),
    };
    Document.Header.BlockCount = 2;
    Document.Header.CurBlock = 0;
    // The total is the two blocks' frames, 6 + 4.
    Document.Header.TotalSamples = 10;
    // One cache per block. It is filled only after the block is in place.
    Document.Caches.assign(2, BlockCache{});
    ReloadBlockCaches(0);
    ReloadBlockCaches(1);
}

// The fixture's ExpectRefused takes this type by reference before its definition further down.
struct RefusedExport;

class TextExportDialog : public ::testing::Test {
protected:
    // Every case starts from the C locale and a freshly built document, so one case's edits to
    // blocks or formats do not reach the next.
    void SetUp() override {
        AppTitle = "Quillmeter";
        QLocale::setDefault(QLocale::c());
        InitFormats(AppTitle);
        MakeDocument();
        dir = quilltest::CaseFolder();
    }
    // Clears the dialog answer and the chart writer's text route, so a later case never opens a
    // dialog answered by an earlier one.
    void TearDown() override {
        dlgExport::SetAnswer(nullptr);
        SetTextExport(nullptr);
        QLocale::setDefault(QLocale::c());
    }
    // Answers the dialog: the reduction text, then Ok.
    void AnswerOk(const QString& reduction = "1", std::function<void(dlgExport&)> more = {}) {
        // The hook runs when the dialog opens. It enters the reduction, applies any further
        // changes, then presses Ok.
        dlgExport::SetAnswer([reduction, more](dlgExport& d) {
            d.cboReduct->setEditText(reduction);
            if (more) more(d);
            d.cmdOk->click();
        });
    }
    void AnswerCancel() {
        dlgExport::SetAnswer([](dlgExport& d) { d.cmdCancel->click(); });
    }

    void ExpectRefused(const RefusedExport& c, const std::function<int(const std::function<bool()>&)>& refuse);

    // Records the message boxes shown during the case, with their text and style.
    DialogScript script;
    QString dir;
};

// Compares with golden/<name> beside this file; QUILL_UPDATE_GOLDEN=1 rewrites it.
void ExpectGolden(const QByteArray& actual, const QString& name) {
    // QUILL_GOLDEN_DIR is supplied at build time as a string literal.
    const QString path = QStringLiteral(QUILL_GOLDEN_DIR "/") + name;
    // When updating, the actual text is written first, so the comparison below passes on the new
    // file.
    if (qEnvironmentVariableIsSet("QUILL_UPDATE_GOLDEN")) WriteAll(path, actual);
    const QByteArray expected = ReadAll(path);
    // A missing golden file fails here instead of being compared as empty text.
    ASSERT_FALSE(expected.isEmpty()) << "missing golden file " << path.toStdString();
    EXPECT_EQ(actual.toStdString(), expected.toStdString()) << name.toStdString();
}

TEST_F(TextExportDialog, GoldenTextOfEveryModeInTwoLocales) {
    for (const char* localeName : {"C", "de_DE"}) {
        SCOPED_TRACE(localeName);
        // Formats are rebuilt after the default locale changes, so the decimal separator follows
        // it.
        QLocale::setDefault(QLocale(localeName));
        InitFormats(AppTitle);
        const QString suffix = QString("-") + localeName + ".txt";
        // Selects frames 5 to 2 of block 0, as the selection modes below export it.
        ChartView().SetSelection(0, 5, 2);

        QString all = dir + "/all.txt";
        AnswerOk();
        ASSERT_TRUE(dlgExport::SaveAll(all));
        ExpectGolden(ReadAll(all), "all" + suffix);

        // The block modes export the current block, here the 2000 Hz block, with reductions 3 and
        // 2.
        Document.Header.CurBlock = 1;
        QString block = dir + "/block.txt";
        AnswerOk("3");
        ASSERT_TRUE(dlgExport::SaveBlock(block));
        ExpectGolden(ReadAll(block), "block" + suffix);

        AnswerOk("2", [](dlgExport& d) { d.chkInfo->setChecked(false); });
        ASSERT_TRUE(dlgExport::CopyBlock());
        ExpectGolden(QGuiApplication::clipboard()->text().toUtf8(), "copyblock" + suffix);

        QString selection = dir + "/selection.txt";
        AnswerOk("1", [](dlgExport& d) { d.chkCh[2]->setChecked(false); });
        ASSERT_TRUE(dlgExport::SaveSelection(selection));
        ExpectGolden(ReadAll(selection), "selection" + suffix);

        AnswerOk("1", [](dlgExport& d) {
            d.chkHead->setChecked(false);
            d.chkInfo->setChecked(false);
        });
        ASSERT_TRUE(dlgExport::CopySelection());
        ExpectGolden(QGuiApplication::clipboard()->text().toUtf8(), "copyselection" + suffix);
        // Block 0 is made current again before the next locale's whole-document and selection
        // exports.
        Document.Header.CurBlock = 0;
    }
    // None of the ten exports may show a message box.
    EXPECT_TRUE(script.Dialogs().empty());
}

TEST_F(TextExportDialog, ClipboardHoldsExactlyTheBlockText) {
    // Only channel 0 is left ticked, so the clipboard holds the heading and one row with no
    // trailing line break.
    ChartView().SetSelection(0, 4, 4);  // equal ends: one row at time zero
    AnswerOk("1", [](dlgExport& d) {
        d.chkInfo->setChecked(false);
        d.chkCh[2]->setChecked(false);
        d.chkCh[5]->setChecked(false);
    });
    ASSERT_TRUE(dlgExport::CopySelection());
    // 16384 codes at 3276.7 codes per volt (a float scale).
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Time,s\tCh1,V\r\n0.0\t5.00015267");
}

// The Arabic separator is not ASCII, so the text is built through the code page. The expected text
// goes through the same ANSI round trip before comparing.
TEST_F(TextExportDialog, ADecimalSeparatorBeyondAsciiGoesThroughTheCodePage) {
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    const QString point = arabic.decimalPoint();
    ASSERT_EQ(ExportFormat::AsciiDecimalPoint(arabic), 0) << point.toStdString();
    QLocale::setDefault(arabic);
    ChartView().SetSelection(0, 4, 5);
    AnswerOk("1", [](dlgExport& d) {
        d.chkInfo->setChecked(false);
        d.chkCh[2]->setChecked(false);
        d.chkCh[5]->setChecked(false);
    });
    ASSERT_TRUE(dlgExport::CopySelection());
    const QString expected = "Time,s\tCh1,V\r\n0" + point + "0\t5" + point + "00015267\r\n0" + point + "02\t0" + point +
                             "00030519";
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), FromAnsi(ToAnsi(expected)).toStdString());
}

// With scale 1 and offset 0 each cell is the sample number plus ".0". Rows are kept from the first
// frame in steps of the reduction: 3 keeps 1, 4, 7 and 10, and 100 keeps only 1.
TEST_F(TextExportDialog, ReductionPicksEveryKthSample) {
    // 10 samples of one channel whose codes are the sample numbers.
    BlockRec& b = Document.Blocks[1];
    b.Columns = 1;
    b.ChannelOf = {0};
    b.Scale = {1.0f};
    b.Offset = {0.0f};
    b.Pages[0].Data.Reset(1, PageSamples);
    for (int s = 1; s <= 10; ++s) b.Pages[0].Data(0, s) = static_cast<std::int16_t>(s);
    b.Pages[0].Count = b.Samples = 10;
    ReloadBlockCaches(1);
    Document.Header.CurBlock = 1;
    struct Case {
        const char* reduction;
        const char* rows;
    };
    for (const Case k : {Case{"3", "1.0\r\n4.0\r\n7.0\r\n10.0"}, Case{"4", "1.0\r\n5.0\r\n9.0"},
                         Case{"100", "1.0"}}) {
        AnswerOk(k.reduction, [](dlgExport& d) {
            d.chkInfo->setChecked(false);
            d.chkHead->setChecked(false);
            d.chkTime->setChecked(false);
        });
        ASSERT_TRUE(dlgExport::CopyBlock());
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), k.rows) << k.reduction;
    }
}

TEST_F(TextExportDialog, OpeningTicksTheChannelsOfTheMode) {
    std::array<bool, 16> ticked{}, enabled{};
    // The same hook records both dialogs; the second one's values overwrite the first's.
    dlgExport::SetAnswer([&](dlgExport& d) {
        for (int c = 0; c < 16; ++c) {
            ticked[c] = d.chkCh[c]->isChecked();
            enabled[c] = d.chkCh[c]->isEnabled();
        }
        d.cmdCancel->click();
    });
    QString name = dir + "/x.txt";
    EXPECT_FALSE(dlgExport::SaveAll(name));
    for (int c = 0; c < 16; ++c) {
        // The whole-document mode ticks the graphs' channels and enables all sixteen.
        EXPECT_EQ(ticked[c], c == 0 || c == 5) << c;  // the graphs' channels
        EXPECT_TRUE(enabled[c]);
    }
    EXPECT_FALSE(dlgExport::CopyBlock());
    for (int c = 0; c < 16; ++c) {
        // The block mode, on block 0, ticks and enables only the channels the block has.
        const bool present = c == 0 || c == 2 || c == 5;  // the block's channels
        EXPECT_EQ(ticked[c], present) << c;
        EXPECT_EQ(enabled[c], present) << c;
    }
}

TEST_F(TextExportDialog, EveryMnemonicLabelHasABuddy) {
    // A label without a buddy shows its "&" instead of underlining the key.
    std::vector<QString> unbound;
    QWidget* statusBuddy = nullptr;
    QWidget* statusBar = nullptr;
    dlgExport::SetAnswer([&](dlgExport& d) {
        for (QLabel* label : d.findChildren<QLabel*>())
            if (label->text().contains('&') && !label->buddy()) unbound.push_back(label->text());
        statusBuddy = d.lblStatus->buddy();
        statusBar = d.pbStatus;
        d.cmdCancel->click();
    });
    EXPECT_FALSE(dlgExport::CopyBlock());
    // gtest streams the message only on failure, so front() is called only when the list is not
    // empty.
    EXPECT_TRUE(unbound.empty()) << unbound.front().toStdString();
    // The status label's buddy is the progress bar.
    EXPECT_EQ(statusBuddy, statusBar);
}

// A bad reduction or no ticked channel makes Ok show a message box and leave the dialog open. The
// hook then cancels, so no file is written.
TEST_F(TextExportDialog, WrongInputKeepsTheDialogOpen) {
    struct Case {
        const char* reduction;
        bool untickAll;
        const char* message;
    };
    for (const Case k : {Case{"1", true, "Please, select one of the graphs!"},
                         Case{"0", false, "Please, select number in range 1-1000!"},
                         Case{"abc", false, "Please, select number in range 1-1000!"},
                         Case{"1001", false, "Please, select number in range 1-1000!"}}) {
        bool stillOpen = false;
        dlgExport::SetAnswer([&](dlgExport& d) {
            d.cboReduct->setEditText(k.reduction);
            if (k.untickAll) {
                for (QCheckBox* box : d.chkCh) box->setChecked(false);
            }
            d.cmdOk->click();
            // An open dialog still has result 0 and stays enabled after the Ok click.
            stillOpen = d.result() == 0 && d.isEnabled();
            d.cmdCancel->click();
        });
        QString file = dir + "/wrong.txt";
        EXPECT_FALSE(dlgExport::SaveBlock(file));
        EXPECT_TRUE(stillOpen) << k.reduction;
        ASSERT_FALSE(script.Dialogs().empty());
        EXPECT_EQ(script.Dialogs().back().Text.toStdString(), k.message);
        EXPECT_EQ(script.Dialogs().back().Style, MB_OK | MB_ICONINFORMATION);
        EXPECT_FALSE(QFile::exists(file));
    }
}

TEST_F(TextExportDialog, CancelLeavesAnExistingFileUnchanged) {
    const QByteArray previous("previous export\r\n\xff\x00 bytes", 25);
    QString file = dir + "/existing.txt";
    WriteAll(file, previous);
    AnswerCancel();
    EXPECT_FALSE(dlgExport::SaveBlock(file));
    EXPECT_FALSE(dlgExport::SaveSelection(file));
    EXPECT_EQ(ReadAll(file), previous);

    // The chart writer's "txt" route: Cancel gives false and the same file.
    SetTextExport(&dlgExport::SaveAll);
    EXPECT_FALSE(SaveDocumentFile(file));
    EXPECT_EQ(ReadAll(file), previous);
    AnswerOk();
    EXPECT_TRUE(SaveDocumentFile(file));
    // The whole-document text starts with the first block's heading line.
    EXPECT_TRUE(ReadAll(file).startsWith("Block 1\t"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"existing.txt"});  // no temporary file left
}

TEST_F(TextExportDialog, CancelWhileExportingLeavesNoFileAndTheOldOneAsItWas) {
    const QByteArray previous("previous export\r\n");
    QString file = dir + "/existing.txt";
    WriteAll(file, previous);
    // Cancel is clicked while the rows are being written: the click is
    // waiting when the export starts and is seen at its first step.
    AnswerOk("1", [](dlgExport& d) { QTimer::singleShot(0, d.cmdCancel, &QPushButton::click); });
    SetTextExport(&dlgExport::SaveAll);
    EXPECT_FALSE(SaveDocumentFile(file));
    EXPECT_TRUE(script.Dialogs().empty()) << "a cancel is not a failure to report";
    EXPECT_EQ(ReadAll(file), previous);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"existing.txt"});  // no temporary file left
    // The hook still queues Cancel, so this block export is cancelled in the same way.
    EXPECT_FALSE(dlgExport::SaveBlock(file));
    EXPECT_EQ(ReadAll(file), previous);
}

TEST_F(TextExportDialog, CancelWhileCopyingLeavesTheClipboardAsItWas) {
    ChartView().SetSelection(0, 1, 3);
    // Each copy mode is tried against clipboard text set just before it.
    for (const auto copy : {&dlgExport::CopyBlock, &dlgExport::CopySelection}) {
        QGuiApplication::clipboard()->setText("what the user copied before");
        // The click waits when the text is being built and is seen there.
        AnswerOk("1", [](dlgExport& d) { QTimer::singleShot(0, d.cmdCancel, &QPushButton::click); });
        EXPECT_FALSE(copy());
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "what the user copied before");
    }
    EXPECT_TRUE(script.Dialogs().empty());
}

TEST_F(TextExportDialog, UnwritableTargetIsReportedWithItsNameAndTheReason) {
    const QString readOnly = dir + "/read-only";
    QDir().mkpath(readOnly);
    // Owner read and execute without write, so files cannot be created inside.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    struct Case {
        QString file;
        const char* reason;
    };
    std::vector<Case> cases{{dir + "/missing/out.txt", "No such file or directory"}};
    if (::geteuid() != 0) cases.push_back({readOnly + "/out.txt", "Permission denied"});  // root writes anyway
    for (Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const auto before = script.Dialogs().size();
        AnswerOk();
        EXPECT_FALSE(dlgExport::SaveBlock(c.file));
        ASSERT_EQ(script.Dialogs().size(), before + 1);
        EXPECT_EQ(script.Dialogs().back().Style, MB_OK | MB_ICONEXCLAMATION);
        // The message is the quoted file name, a CRLF, and the system's reason.
        EXPECT_EQ(script.Dialogs().back().Text, "\"" + c.file + "\"\r\n" + c.reason);
    }
    // Write permission is given back so the case folder can be removed afterwards.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The exports a refused file is tried with: one block, a selection and all
// blocks through the chart writer, over a file and under a new name, small
// (out only when the file is finished) and over the write buffer.
struct RefusedExport {
    const char* what;
    const char* name;
    bool existing;
    // 5000 frames push the file past the write buffer; 0 keeps the six-frame block.
    std::int32_t frames;  // of block 0; 0 keeps the fixture's
    // Takes the name by reference, as the export functions do.
    std::function<bool(QString&)> save;
};

std::vector<RefusedExport> RefusedExports() {
    // Sets the route on every call, because ExpectRefused clears it after each save.
    const auto viaChartWriter = [](QString& file) {
        SetTextExport(&dlgExport::SaveAll);
        return bool(SaveDocumentFile(file));
    };
    return {
        {"block over a file", "block.txt", true, 0, &dlgExport::SaveBlock},
        {"block, new name", "block-new.txt", false, 0, &dlgExport::SaveBlock},
        {"3-frame selection over a file", "selection.txt", true, 0, &dlgExport::SaveSelection},
        {"all blocks through the chart writer", "all.txt", true, 0, viaChartWriter},
        {"block over the write buffer, over a file", "big.txt", true, 5000, &dlgExport::SaveBlock},
        {"all blocks over the write buffer, new name", "big-new.txt", false, 5000, viaChartWriter},
    };
}

// Runs the export with `refuse` in force (which gives the error number the
// system refuses it with): the file's name and the system's reason, the
// previous file byte for byte, no file left.
void TextExportDialog::ExpectRefused(const RefusedExport& c,
                                     const std::function<int(const std::function<bool()>&)>& refuse) {
    // The document is rebuilt, because the previous case may have grown block 0.
    MakeDocument();
    if (c.frames) {
        BlockRec& b = Document.Blocks[0];
        PageRec& page = b.Pages[0];
        for (std::int32_t k = 1; k <= c.frames; ++k)
            for (int col = 0; col < b.Columns; ++col) page.Data(col, k) = static_cast<std::int16_t>(k * (col + 1));
        page.Count = b.Samples = c.frames;
        // Block 0's new frame count plus block 1's four frames.
        Document.Header.TotalSamples = c.frames + 4;
        ReloadBlockCaches(0);
    }
    ChartView().SetSelection(0, 1, 3);
    QString file = dir + "/" + c.name;
    if (c.existing) WriteAll(file, "previous export\r\n");
    // The folder listing before the save must match the one after it, so neither the old file nor
    // a partial file changes.
    const auto before = quilltest::FolderFiles(dir);
    const auto shown = script.Dialogs().size();
    AnswerOk();
    bool saved = true;
    // `refuse` runs the save under its failure and returns the error number it caused, so the
    // message can be compared with that number's text.
    const int code = refuse([&] { return saved = c.save(file); });
    SetTextExport(nullptr);
    EXPECT_FALSE(saved);
    ASSERT_EQ(script.Dialogs().size(), shown + 1);
    EXPECT_EQ(script.Dialogs().back().Text, FileErrorText(file, SystemErrorText(code)));
    EXPECT_EQ(script.Dialogs().back().Style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(quilltest::FolderFiles(dir), before);
}

// A disk that takes no more than the first bytes refuses every export, the
// small ones too that go out only when the file is finished.
TEST_F(TextExportDialog, AnExportTheDiskRefusesIsReportedAndKeepsThePreviousFile) {
    for (const RefusedExport& c : RefusedExports()) {
        SCOPED_TRACE(c.what);
        ExpectRefused(c, [this](const std::function<bool()>& save) {
            FileSizeLimit full(16);
            // The error number is read while the limit is in force, before the save runs.
            const int refusal = full.Refusal(dir);
            save();
            return refusal;
        });
    }
}

// The same when the system refuses the bytes only at the sync or the close.
TEST_F(TextExportDialog, AnExportTheSystemRefusesAtSyncOrCloseIsReportedAndKeepsThePreviousFile) {
    // Every injected failure is tried with every export: a block, a selection and the whole
    // document, small and large, over an old file and under a new name.
    for (const InjectedFailure& f : kInjectedFailures) {
        for (const RefusedExport& c : RefusedExports()) {
            SCOPED_TRACE(std::string(f.what) + ", " + c.what);
            ExpectRefused(c, [&f](const std::function<bool()>& save) {
                FileCallFailure failure(f.call, f.code);
                save();
                return f.code;
            });
        }
    }
}

}  // namespace
