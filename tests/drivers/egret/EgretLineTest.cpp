// The text-line instrument's lines as the driver reads them: fields, units
// and ranges, decimal separators, missing numbers, negative temperatures,
// the rate from the time of day, and lines split or joined across reads.
#include "Ansi.h"
#include "SimulatedControl.h"
#include "mEgret.h"

#include <gtest/gtest.h>

namespace {

struct Frame {
    std::int16_t value, temperature;
    bool operator==(const Frame&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Frame& f) { return os << "(" << f.value << "," << f.temperature << ")"; }

std::vector<Frame> Frames(cFrameBuffer& frames) {
    SAFEARRAY* a = frames.Take();
    const auto* d = static_cast<const std::int16_t*>(a->pvData);
    std::vector<Frame> out;
    for (ULONG c = 1; c < a->rgsabound[1].cElements; ++c) out.push_back({d[c * 2], d[c * 2 + 1]});
    SafeArrayDestroy(a);
    return out;
}

// What a recording's first read brings: the end of the line the start cut.
const QByteArray kCutLine = "x y 11:59:59\r\n";

// A reader fed whole lines, with the frames and device state they fill.
struct LineRig {
    cFrameBuffer frames;
    cLineReader reader;
    EgretDevice device;
    explicit LineRig(const char* separator = ".") {
        frames.Reset({0, 1}, 10);
        reader.Begin(DecimalLocale(separator));
    }
    bool Take(const QString& line) { return reader.TakeLine(line, frames, device); }
    bool Take(const char* line) { return Take(QString::fromUtf8(line)); }
};

TEST(EgretLines, UnitsRangesAndCodes) {
    struct Case {
        const char* line;
        int range;
        Frame frame;
    } cases[] = {
        {"8.25 мг/л 21.4 x y 12:00:01", 0, {8250, 10700}},
        {"500 мкг/л 20 x y 12:00:01", 0, {500, 10000}},
        {"101.3 кПа 20 x y 12:00:01", 5, {10130, 10000}},
        {"21 об% 20 x y 12:00:01", 2, {2100, 10000}},
        {"95.5 %нас 20 x y 12:00:01", 3, {9550, 10000}},
        {"760 мм.рт.ст 20 x y 12:00:01", 4, {32767, 10000}},
        {"3.5 PPM 20 x y 12:00:01", 1, {3500, 10000}},
        {"40 мг/л 20 x y 12:00:01", 0, {32767, 10000}},
        {"8 мг/л -2 x y 12:00:01", 0, {8000, -1000}},   // a negative temperature is kept
        {"-70 мг/л -80 x y 12:00:01", 0, {-32768, -32768}},  // within the 16-bit range
        {"  8.25 мг/л 21.4 x y 12:00:01  ", 0, {8250, 10700}},
    };
    for (const auto& c : cases) {
        LineRig rig;
        EXPECT_TRUE(rig.Take(c.line)) << c.line;
        EXPECT_EQ(rig.device.Range0, c.range) << c.line;
        EXPECT_TRUE(rig.device.LineReceived);
        EXPECT_EQ(Frames(rig.frames), std::vector<Frame>{c.frame}) << c.line;
    }
}

TEST(EgretLines, CommaSeparatorAndMissingNumbers) {
    for (const char* separator : {".", ","}) {
        LineRig rig(separator);
        EXPECT_TRUE(rig.Take("8.25 мг/л 21.4 x y 12:00:01"));
        EXPECT_TRUE(rig.Take("--- мг/л ?? x y 12:00:02"));
        EXPECT_TRUE(rig.Take("oops кПа 20 x y 12:00:03"));
        EXPECT_FALSE(rig.Take("1 мг/л 2 x 12:00:04")) << "five fields";
        EXPECT_TRUE(rig.Take("1  мг/л 2 x 12:00:04"))
            << "two blanks make an empty field: the unit is empty, the temperature unreadable";
        // The missing value is the previous one, coded in the new line's range.
        EXPECT_EQ(Frames(rig.frames), (std::vector<Frame>{{8250, 10700}, {8250, 10700}, {825, 10000}, {1000, 10000}}))
            << separator;
    }
}

// A line counts as the instrument's when its value or its time reads as a
// number; six words without either are another device's text, and a
// second of them gives the stream up.
TEST(EgretLines, SixWordsWithoutANumberAreNotALine) {
    struct Case {
        const char* line;
        bool taken;
    } cases[] = {
        {"x y z w v u", false},
        {"--- мг/л 20 x y 12:00", false},  // a temperature alone does not make a line
        {"--- кПа ?? x y 12:00:02", true},
        {"8 кПа ?? x y u", true},
    };
    for (const auto& c : cases) {
        LineRig rig;
        EXPECT_EQ(rig.Take(c.line), c.taken) << c.line;
        EXPECT_EQ(rig.frames.Waiting(), c.taken ? 1 : 0) << c.line;
        EXPECT_EQ(rig.device.LineReceived, c.taken) << c.line;
        EXPECT_EQ(rig.device.Range0, c.taken ? 5 : 0) << c.line << ": the unit of a line not taken sets no range";
    }

    serialtest::SimulatedControl line;
    cFrameBuffer frames;
    frames.Reset({0, 1}, 100000);
    cLineReader reader;
    std::int64_t now = 0;
    reader.Begin(DecimalLocale("."), [&] { return now; });
    EgretDevice device;
    line.port->PeerSend(kCutLine);
    for (; now <= 1000 && !reader.NotInstrumentLines(); now += 10) {
        line.port->PeerSend("x y z w v u\r\n");
        reader.Step(line.control, frames, device);
    }
    EXPECT_TRUE(reader.NotInstrumentLines());
    EXPECT_EQ(frames.Waiting(), 0);
}

TEST(EgretLines, TheRateFollowsTheTimeFromTheThirdLine) {
    struct Case {
        std::vector<const char*> times;
        float rate;
    } cases[] = {
        {{"12:00:01", "12:00:03"}, 1},
        {{"12:00:01", "12:00:03", "12:00:05"}, 0.5f},
        {{"12:00:01", "12:00:03", "12:00:05", "11:59:59"}, 0.5f},
        {{"12:00:01", "12:00:03", "12:00:05", "12:20:00"}, 0.5f},  // 1195 s: not taken
        {{"12:00:01", "12:00:03", "12:00:05", "12:00:10"}, 0.2f},
        {{"12:00:01", "12:00:03", "12", "12:00:05"}, 1},  // seconds 0 in between
        {{"12:00:01", "12:00:03", "aa:bb:cc", "12:00:05"}, 1},
        {{"12:00:01", "12:00:03", "999999999:00:00", "12:00:05"}, 1},  // beyond 32 bits: no time
        {{"12:00:01", "12:00:03", "-999999999:00:00", "12:00:05"}, 1},
    };
    for (const auto& c : cases) {
        LineRig rig;
        for (const char* t : c.times) rig.Take(QString::fromUtf8("8 мг/л 20 x y ") + t);
        EXPECT_FLOAT_EQ(rig.device.Rate, c.rate) << c.times.back();
    }
}

TEST(EgretLines, LinesAreTakenWhenCompleteAcrossReads) {
    serialtest::SimulatedControl line;
    auto& port = line.port;
    auto& control = line.control;
    cFrameBuffer frames;
    frames.Reset({1}, 10);  // only the temperature recorded
    cLineReader reader;
    reader.Begin(DecimalLocale("."));
    EgretDevice device;
    const QByteArray two = ToAnsi(QStringLiteral("8 мг/л 20 x y 12:00:01\r\n9 мг/л 21 x y 12:00:02\r\n"));
    const QByteArray split = ToAnsi(QStringLiteral("7 мг/л 22 x y 12:00:03\r\n"));
    port->PeerSend(kCutLine + two + split.left(10));
    reader.Step(control, frames, device);
    EXPECT_EQ(frames.Waiting(), 2) << "two lines in one read, the third still incomplete";
    port->PeerSend(split.mid(10, split.size() - 11));
    reader.Step(control, frames, device);
    EXPECT_EQ(frames.Waiting(), 2) << "CR without LF is not a line end";
    port->PeerSend("\n8 мг/л");
    reader.Step(control, frames, device);
    SAFEARRAY* a = frames.Take();
    const auto* d = static_cast<const std::int16_t*>(a->pvData);
    EXPECT_EQ(a->rgsabound[0].cElements, 1u);
    EXPECT_EQ(std::vector<std::int16_t>(d, d + 4), (std::vector<std::int16_t>{1, 10000, 10500, 11000}));
    SafeArrayDestroy(a);
    EXPECT_FALSE(reader.Pending().isEmpty()) << "a last line without CR LF stays pending";
}

// The start cuts the line in progress, and so does text dropped for want of
// a line end: the tail of such a line reads as other numbers ("1.29" as
// ".29" or "29"), so the text up to the next line end goes, whole or not.
TEST(EgretLines, TheTailOfACutLineIsNeverStored) {
    const QByteArray first = ToAnsi(QStringLiteral("1.29 мг/л 21.06 760 OK 12:00:01\r\n"));
    const QByteArray rest = ToAnsi(QStringLiteral("1.06 мг/л 20.5 760 OK 12:00:02\r\n8.25 мг/л 21.4 760 OK 12:00:03\r\n"));
    const std::vector<Frame> sent = {{1060, 10250}, {8250, 10700}};
    struct Feed {
        const char* name;
        int chunk;  // bytes per read, 0: all at once
    } feeds[] = {{"one read", 0}, {"7 bytes a read", 7}, {"a byte a read", 1}};
    for (const Feed& feed : feeds) {
        for (qsizetype cut = 0; cut < first.size(); ++cut) {
            serialtest::SimulatedControl line;
            LineRig rig;
            const QByteArray bytes = first.mid(cut) + rest;
            const qsizetype chunk = feed.chunk ? feed.chunk : bytes.size();
            for (qsizetype at = 0; at < bytes.size(); at += chunk) {
                line.port->PeerSend(bytes.mid(at, chunk));
                rig.reader.Step(line.control, rig.frames, rig.device);
            }
            // A start between CR and LF leaves no CR LF before the next line's end.
            const std::vector<Frame> kept = cut < first.size() - 1 ? sent : std::vector<Frame>{sent[1]};
            EXPECT_EQ(Frames(rig.frames), kept) << feed.name << ", started at byte " << cut;
        }
    }

    // Text without a line end is dropped once it outgrows any line; the line
    // it belonged to ends later, and its end is no line either.
    serialtest::SimulatedControl line;
    LineRig rig;
    const QByteArray chunks[] = {kCutLine + rest.left(rest.indexOf('\n') + 1), QByteArray(1000, 'x'),
                                 QByteArray(100, 'x'), first + rest.mid(rest.indexOf('\n') + 1)};
    for (const QByteArray& chunk : chunks) {
        line.port->PeerSend(chunk);
        rig.reader.Step(line.control, rig.frames, rig.device);
    }
    EXPECT_EQ(Frames(rig.frames), sent);
}

TEST(EgretLines, AFullBufferKeepsTheRestForLater) {
    serialtest::SimulatedControl line;
    auto& port = line.port;
    auto& control = line.control;
    cFrameBuffer frames;
    frames.Reset({0, 1}, 2);
    cLineReader reader;
    reader.Begin(DecimalLocale("."));
    EgretDevice device;
    port->PeerSend(kCutLine);
    for (int i = 1; i <= 3; ++i) port->PeerSend(ToAnsi(QStringLiteral("%1 мг/л 20 x y 12:00:0%1\r\n").arg(i)));
    reader.Step(control, frames, device);
    EXPECT_EQ(Frames(frames), (std::vector<Frame>{{1000, 10000}, {2000, 10000}}));
    reader.Step(control, frames, device);
    EXPECT_EQ(Frames(frames), (std::vector<Frame>{{3000, 10000}}));
}

TEST(EgretLines, SyntheticReadingFitsOrFails) {
    EXPECT_EQ(SyntheticReading(1, 6, 0, 0), std::optional<std::int16_t>(12500));  // (sin 0 + 1) x 25 x 500
    EXPECT_EQ(SyntheticReading(0, 0, 0, 0), std::optional<std::int16_t>(20000));  // 2 x 10 x 1000
    EXPECT_EQ(SyntheticReading(0, 2, 2, 0), std::optional<std::int16_t>(10000));  // 2 x 50 x 100
    EXPECT_EQ(SyntheticReading(0, 1, 1, 0), std::nullopt);                        // 2 x 100 x 1000
}

}  // namespace
