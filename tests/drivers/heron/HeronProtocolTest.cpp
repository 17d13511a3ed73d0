// The photon-counting head's wire protocol as the driver speaks it: command
// bytes, codes of counts, the rate rule, and the record reader over tables
// of byte streams (realignment after stray bytes, overflow records, partial
// records, a full buffer).
#include "SimulatedControl.h"
#include "mHeron.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each int is cut to a char, so values such as 0xA0 and 0xFF land as single raw bytes.
QByteArray Bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list) b.append(char(v));
    return b;
}

using Line = serialtest::SimulatedControl;

// A reader on a one-channel buffer of capacity frames.
struct Reader {
    // The buffer holds one channel, numbered 0. Begin binds the reader to this line's control
    // before any Step.
    explicit Reader(Line& line, std::int32_t capacity = 100) {
        frames.Reset({0}, capacity);
        reader.Begin(line.control);
    }
    cFrameBuffer frames;
    cHeadReader reader;
};

// Skips the first element, the channel number, and copies the codes up to the count in
// rgsabound[1].
std::vector<std::int16_t> Codes(cFrameBuffer& frames) {
    SAFEARRAY* a = frames.Take();
    std::vector<std::int16_t> codes(static_cast<std::int16_t*>(a->pvData) + 1,
                                    static_cast<std::int16_t*>(a->pvData) + a->rgsabound[1].cElements);
    SafeArrayDestroy(a);
    return codes;
}

TEST(HeronProtocol, CommandsAreCodeAndBigEndianValue) {
    // A command is its code byte followed by a 4-byte big-endian value: 0x01020304 is sent as 1,
    // 2, 3, 4.
    EXPECT_EQ(HeadCommand(0x80, 33), Bytes({0x80, 0, 0, 0, 33}));
    EXPECT_EQ(HeadCommand(0x84, 1), Bytes({0x84, 0, 0, 0, 1}));
    EXPECT_EQ(HeadCommand(0x41, 0x01020304), Bytes({0x41, 1, 2, 3, 4}));
}

TEST(HeronProtocol, CodesOfCounts) {
    struct Case {
        std::int32_t count;
        int range;
        std::int16_t code;
    } cases[] = {
        {100000, 2, 1000}, {5000000, 0, 32767}, {-40000, 0, -32767}, {25, 1, 2},        {35, 1, 4},
        {32767, 0, 32767}, {32768, 0, 32767},   {-32768, 0, -32767}, {1234567, 3, 1235}, {0, 3, 0},
    };
    // Range r divides the count by 10^r, rounding halves to even, then clamps to ±32767. At range
    // 1, 25 becomes 2.5, giving 2, and 35 becomes 3.5, giving 4. At range 3, 1234567 gives 1235.
    // -32768 is clamped to -32767.
    for (const auto& c : cases) EXPECT_EQ(CodeOfCount(c.count, c.range), c.code) << c.count << " at " << c.range;
}

TEST(HeronProtocol, RateIsAWholeGateOf10msUnits) {
    struct Case {
        float asked;
        float rate;
        std::int32_t gate;
    } cases[] = {{3, 100.0f / 33, 33},  {0.05f, 0.1f, 1000}, {250, 100, 1},
                 {10, 10, 10},          {INFINITY, 100, 1},  {-INFINITY, 0.1f, 1000}};
    // The gate is 100/rate in 10 ms units, cut to a whole number and clamped to 1 to 1000. For 3/s
    // that is 33, so the rate is 100/33. Infinity gives gate 1 (100/s), and minus infinity gives
    // 1000 (0.1/s).
    for (const auto& c : cases) {
        const std::optional<float> rate = FitHeadRate(c.asked);
        ASSERT_TRUE(rate) << c.asked;
        EXPECT_FLOAT_EQ(*rate, c.rate) << c.asked;
        EXPECT_EQ(GateOfRate(*rate), c.gate) << c.asked;
    }
    EXPECT_FALSE(FitHeadRate(NAN)) << "not a number is no rate";
}

TEST(HeronProtocol, StartSendsStopGatePrepareStartOnTheWire) {
    Line line;
    StartHeadCounting(line.control, 33);
    EXPECT_EQ(line.port->HostWritten(), HeadCommand(0x84, 0) + HeadCommand(0x80, 33) + HeadCommand(0x81, 1) +
                                            HeadCommand(0x84, 1));
    line.port->ClearHostWritten();
    // The false flag marks the line as not busy, so the command is dropped.
    SerialCommand(line.control, false, 0x84, 0);
    EXPECT_TRUE(line.port->HostWritten().isEmpty()) << "commands go only while busy";
}

TEST(HeronProtocol, ReaderTurnsByteStreamsIntoCodes) {
    // Tag 'A' and count 0x000186A0 = 100000, which is code 1000 at range 2.
    const QByteArray a100000 = Bytes({'A', 0x00, 0x01, 0x86, 0xA0});
    struct Case {
        const char* what;
        QByteArray stream;
        int range;
        std::vector<std::int16_t> codes;
        int left;  // bytes still waiting at the port
    } cases[] = {
        {"count record", a100000, 2, {1000}, 0},
        {"overflow record", Bytes({'B', 1, 2, 3, 4}), 0, {32767}, 0},
        {"records around an overflow", Bytes({'A', 0, 0, 0, 10, 'B', 0, 0, 0, 0, 'A', 0, 0, 0, 20}), 0, {10, 32767, 20}, 0},
        {"one stray byte", Bytes({0x00}) + a100000, 2, {1000}, 0},
        {"two stray bytes, then in step", Bytes({7, 7, 'A', 0, 0, 1, 0, 'A', 0, 0, 0, 5}), 0, {256, 5}, 0},
        {"four stray bytes", Bytes({1, 2, 3, 4}) + a100000, 2, {1000}, 0},
        {"no tag in five bytes", Bytes({1, 2, 3, 4, 5}), 0, {0}, 0},
        {"negative count", Bytes({'A', 0xFF, 0xFF, 0xFF, 0x9C}), 0, {-100}, 0},
        {"partial record waits", Bytes({'A', 0, 0}), 0, {}, 3},
        {"realigned record waits for its low bytes", Bytes({9, 9, 9, 'A', 0, 0}), 0, {}, 1},
    };
    for (const auto& c : cases) {
        Line line;
        Reader r(line);
        line.port->PeerSend(c.stream);
        // One Step reads what is waiting. Bytes before the tag 'A' or 'B' are dropped to realign.
        // A partial record is left at the port. `left` counts the bytes still unread.
        r.reader.Step(line.control, r.frames, c.range);
        EXPECT_EQ(Codes(r.frames), c.codes) << c.what;
        EXPECT_EQ(line.control.InBufferCount(), c.left) << c.what;
    }
}

TEST(HeronProtocol, RealignedRecordIsCompletedByTheNextBytes) {
    Line line;
    Reader r(line);
    // After the stray byte, the record lacks its last byte, so nothing is stored. 0xA0 then
    // completes 100000, which gives code 1000. 'A' 0 0 0 100 gives 100/100 = 1.
    line.port->PeerSend(Bytes({0x00, 'A', 0x00, 0x01, 0x86}));
    r.reader.Step(line.control, r.frames, 2);
    EXPECT_EQ(r.frames.Waiting(), 0);
    line.port->PeerSend(Bytes({0xA0, 'A', 0, 0, 0, 100}));
    r.reader.Step(line.control, r.frames, 2);
    EXPECT_EQ(Codes(r.frames), (std::vector<std::int16_t>{1000, 1})) << "back in step after the realigned record";
}

TEST(HeronProtocol, AFullBufferLeavesRecordsAtThePort) {
    Line line;
    // Capacity is 2. The third record stays at the port as 5 unread bytes until the buffer is
    // taken.
    Reader r(line, 2);
    for (int i = 1; i <= 3; ++i) line.port->PeerSend(Bytes({'A', 0, 0, 0, i}));
    r.reader.Step(line.control, r.frames, 0);
    EXPECT_TRUE(r.frames.Full());
    EXPECT_EQ(line.control.InBufferCount(), 5);
    EXPECT_EQ(Codes(r.frames), (std::vector<std::int16_t>{1, 2}));
    r.reader.Step(line.control, r.frames, 0);
    EXPECT_EQ(Codes(r.frames), (std::vector<std::int16_t>{3})) << "nothing lost, nothing overwritten";
}

TEST(HeronProtocol, TestModeLoopsATestRecordBackEachStep) {
    Line line;
    Reader r(line);
    // The extra argument 57 makes Step send a 0x41 test record carrying 57.
    r.reader.Step(line.control, r.frames, 0, 57);
    EXPECT_EQ(line.port->HostWritten(), HeadCommand(0x41, 57));
    line.port->PeerSend(line.port->HostWritten());  // the null-modem plug
    r.reader.Step(line.control, r.frames, 0);
    EXPECT_EQ(Codes(r.frames), (std::vector<std::int16_t>{57}));
}

}  // namespace
