// The chemiluminometer's wire protocol as the driver speaks it: frame
// decoding, command bytes, the rate rule, and the reader over tables of
// byte streams (realignment on the tags, averaging, smoothing, the stirrer
// command sent again, a full ring).
#include "ChemiluminometerSimulator.h"
#include "SimulatedControl.h"
#include "mPlover.h"

#include <gtest/gtest.h>

namespace {

// Unit-tests the Plover protocol functions and cCountReader without a driver. Bytes and Frame
// build byte streams and four-byte frames, Shuffled reorders a frame, and Ring sets up an
// InputState with its ring buffer and reads back what the reader stored. Each reader test sends
// bytes from the simulated peer of a SimulatedControl line, calls Begin with an averaging factor
// and a filter, then makes one or more Step calls. It compares the codes taken from the ring and
// the bytes left at the port. Step's callback receives the run flag of a stirrer command sent
// again.
QByteArray Bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list) b.append(char(v));
    return b;
}

// Takes at most four values; positions not given stay 0.
std::array<std::uint8_t, 4> Frame(std::initializer_list<int> list) {
    std::array<std::uint8_t, 4> f{};
    int i = 0;
    for (int v : list) f[std::size_t(i++)] = std::uint8_t(v);
    return f;
}

struct Ring {
    // size goes to InputSize: 64 by default, and 2 in the full-ring test, where the ring holds two
    // frames.
    explicit Ring(std::vector<std::int16_t> list, std::int32_t size = 64) {
        input.ChannelList = list;
        input.ListCount = std::int16_t(list.size());
        input.InputSize = size;
        input.RateMax = 10;
        input.Rate = 10;
        ComputeBufferSizes(input, false);
        EXPECT_TRUE(AllocateRingBuffer(input));
    }
    // Takes everything stored as a two-dimensional array of channels by rows and returns each row
    // from index 1 as a frame; row 0 is not returned.
    std::vector<std::vector<std::int16_t>> Take() {
        SAFEARRAY* a = TakeInputData(input);
        const ULONG channels = a->rgsabound[0].cElements;
        const auto* d = static_cast<const std::int16_t*>(a->pvData);
        std::vector<std::vector<std::int16_t>> frames;
        for (ULONG c = 1; c < a->rgsabound[1].cElements; ++c) frames.emplace_back(d + c * channels, d + (c + 1) * channels);
        SafeArrayDestroy(a);
        return frames;
    }
    InputState input;
};

// The bytes of a frame in another order.
QByteArray Shuffled(const QByteArray& frame, std::initializer_list<int> order) {
    QByteArray b;
    for (int i : order) b.append(frame[i]);
    return b;
}

using Line = serialtest::SimulatedControl;

TEST(PloverProtocol, FramesDecodeByTheirTags) {
    // Each byte's high nibble carries its tag (position 0..3) and its low nibble carries data.
    // With tag 3's nibble highest, the nibbles form a 16-bit value v and the count is 65536 - v: F
    // F F F gives 1 and F F F E gives 2. Bit 7, as in 0x85 and 0xB8, sets the status.
    struct Case {
        std::array<std::uint8_t, 4> frame;
        std::int32_t count;
        bool status;
    } cases[] = {
        {Frame({0x0F, 0x1F, 0x2F, 0x3F}), 1, false},
        {Frame({0x00, 0x10, 0x20, 0x30}), 32677, false},
        {Frame({0x85, 0x13, 0x20, 0x30}), 32677, true},
        {Frame({0x3F, 0x2F, 0x1F, 0x0E}), 2, false},  // positions come from the tags
        {Frame({0x0B, 0x1C, 0x2D, 0x3E}), 65536 - 0xEDCB, false},
        {Frame({0x00, 0x10, 0x28, 0xB8}), 65536 - 0x8800, true},
    };
    for (const auto& c : cases) {
        // status starts opposite to the expected value, so a decode that does not write it fails.
        bool status = !c.status;
        EXPECT_EQ(DecodeCount(c.frame, &status), c.count);
        EXPECT_EQ(status, c.status);
    }
}

TEST(PloverProtocol, CommandBytesAndRates) {
    // The run byte is 0x80, plus 0x04 for the thermostat, plus the blender index; the stop byte
    // keeps only the thermostat bit. running comes out true only for a run byte with a nonzero
    // blender.
    struct Case {
        bool thermo;
        int blender;
        int run, stop;
        bool running;
    } cases[] = {{true, 2, 0x86, 0x04, true}, {false, 0, 0x80, 0x00, false}, {false, 1, 0x81, 0x00, true}, {true, 0, 0x84, 0x04, false}};
    for (const auto& c : cases) {
        PloverSettings s;
        s.Thermo = c.thermo;
        s.Blender = std::uint8_t(c.blender);
        bool running = !c.running;
        EXPECT_EQ(ControlByte(true, s, &running), c.run);
        EXPECT_EQ(running, c.running);
        EXPECT_EQ(ControlByte(false, s, &running), c.stop);
        EXPECT_FALSE(running);
    }
    struct Rate {
        float asked, got;
    } rates[] = {{3, 10.0f / 3}, {10, 10}, {20, 10}, {4, 5}, {0.5f, 0.5f}, {0.3f, 10.0f / 33}};
    // Rates are the maximum of 10 divided by a whole factor: 0.3 gives 10/33, 4 gives 5 (factor 2)
    // and 20 gives 10 (factor 1).
    for (const auto& r : rates) EXPECT_FLOAT_EQ(FitPloverRate(r.asked, 10), r.got) << r.asked;
    // The first run of tags 0,1,2,3 starts at index 1; with true, the search returns the last
    // whole run, at index 5. Eight zero bytes carry only tag 0, so the result is -1.
    EXPECT_EQ(FindTaggedFrame(Bytes({0x30, 0x01, 0x12, 0x23, 0x34, 0x05, 0x16, 0x27, 0x38}), false), 1);
    EXPECT_EQ(FindTaggedFrame(Bytes({0x30, 0x01, 0x12, 0x23, 0x34, 0x05, 0x16, 0x27, 0x38}), true), 5);
    EXPECT_EQ(FindTaggedFrame(Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}), false), -1);
}

TEST(PloverProtocol, ReaderRealignsAveragesAndSmooths) {
    const auto f = [](std::int32_t count, bool status = false) { return ChemiluminometerSimulator::Frame(count, status); };
    struct Case {
        const char* what;
        QByteArray stream;
        std::int32_t factor, filter;
        std::vector<std::int16_t> codes;
        int left;
    } cases[] = {
        {"one frame", f(1234), 1, 0, {1234}, 0},
        {"stray byte then frames", Bytes({0x3A}) + Bytes({0x0B, 0x1C, 0x2D, 0x3E}) + f(7), 1, 0, {65536 - 0xEDCB, 7}, 0},
        {"two stray bytes", Bytes({0x21, 0x32}) + f(100) + f(200), 1, 0, {100, 200}, 0},
        {"averaging three", f(10) + f(20) + f(31), 3, 0, {20}, 0},  // 61 / 3 rounds to 20
        {"averaging two, halves to even", f(10) + f(15) + f(10) + f(17), 2, 0, {12, 14}, 0},
        {"filter of three", f(10) + f(20) + f(30) + f(40), 1, 3, {10, 16, 23, 33}, 0},
        {"incomplete frame waits", f(5).left(3), 1, 0, {}, 3},
        {"realigned frame waits for its end", Bytes({0x3A}) + f(9).left(3), 1, 0, {}, 0},
        // The tag-2 byte comes after the one tagged 3: the frame misses a
        // position and goes, rather than take the nibble of the frame before.
        {"realigned frame with a position missing",
         f(971) + Bytes({0x05, 0x06, 0x07}) + Shuffled(f(1068), {1, 0, 3, 2}) + f(1165), 1, 0, {971, 1165}, 0},
    };
    // Each case starts a fresh line, a one-channel ring and a reader, sends the whole stream and
    // makes one Step. In averaging two, 12.5 goes to 12 and 13.5 to 14. An incomplete frame leaves
    // its three bytes at the port, but after a stray byte the three bytes are taken from the port
    // without producing a code.
    for (const auto& c : cases) {
        Line line;
        Ring ring({0});
        cCountReader reader;
        reader.Begin(c.factor, c.filter);
        line.port->PeerSend(c.stream);
        bool running = false;
        reader.Step(line.control, ring.input, [](bool) {}, running);
        std::vector<std::int16_t> codes;
        for (const auto& frame : ring.Take()) codes.push_back(frame[0]);
        EXPECT_EQ(codes, c.codes) << c.what;
        EXPECT_EQ(line.control.InBufferCount(), c.left) << c.what;
    }
}

// Stray bytes on the line, before the frames, between two of them or inside
// one: whatever their tags, they make no count, and every frame whose four
// bytes came whole and in order is kept (one cut by them is lost).
TEST(PloverProtocol, StrayBytesMakeNoCount) {
    const auto f = [](std::int32_t count) { return ChemiluminometerSimulator::Frame(count, false); };
    const QByteArray frames = f(1001) + f(1002) + f(1003);
    struct Stray {
        const char* what;
        QByteArray bytes;
    } strays[] = {
        {"a read ending in tag 3", Bytes({0x00, 0x00, 0x00, 0x30})},
        {"tags 0 1 2 3 with one byte doubled", Bytes({0x02, 0x02, 0x03, 0x14, 0x15, 0x26, 0x37})},
        {"position 2 filled twice", Bytes({0x00, 0x10, 0x20, 0x20, 0x30})},
        {"one byte tagged 3", Bytes({0x3A})},
        {"tags 3 2", Bytes({0x31, 0x22})},
        {"a tail without its head", Bytes({0x10, 0x20, 0x30})},
        {"a head without its tail", Bytes({0x00, 0x10, 0x20})},
        {"status bytes tagged 0 1 3", Bytes({0x80, 0x90, 0xB0})},
        {"four bytes tagged 0", Bytes({0x01, 0x02, 0x03, 0x04})},
    };
    struct Place {
        const char* what;
        qsizetype at;
        std::vector<std::int16_t> kept;
    } places[] = {
        {"before the frames", 0, {1001, 1002, 1003}},
        {"between two frames", 4, {1001, 1002, 1003}},
        {"inside a frame", 6, {1001, 1003}},
    };
    for (const Stray& stray : strays) {
        for (const Place& place : places) {
            // Inserting at 0 puts the stray bytes before the first frame, at 4 between the first
            // and second frames, and at 6 two bytes into the second frame, which is the one lost.
            const QByteArray stream = frames.left(place.at) + stray.bytes + frames.mid(place.at);
            for (bool byteByByte : {false, true}) {
                Line line;
                Ring ring({0});
                cCountReader reader;
                reader.Begin(1, 0);
                bool running = false;
                // Byte by byte, each byte is sent and stepped on its own; otherwise the whole
                // stream goes in one send and one Step.
                for (qsizetype at = 0; at < stream.size(); at += byteByByte ? 1 : stream.size()) {
                    line.port->PeerSend(stream.mid(at, byteByByte ? 1 : stream.size()));
                    reader.Step(line.control, ring.input, [](bool) {}, running);
                }
                std::vector<std::int16_t> codes;
                for (const auto& frame : ring.Take()) codes.push_back(frame[0]);
                EXPECT_EQ(codes, place.kept) << stray.what << ", " << place.what
                                             << (byteByByte ? ", a byte at a time" : ", all at once");
            }
        }
    }
}

TEST(PloverProtocol, StatusChannelAndTheStirrerCommandAgain) {
    Line line;
    Ring ring({0, 1});
    cCountReader reader;
    reader.Begin(1, 0);
    int resent = 0;
    bool running = false;
    // The first frame has the status bit set and the second does not; channel 1 reads 100 when it
    // is set and 0 when it is clear.
    line.port->PeerSend(ChemiluminometerSimulator::Frame(500, true) + ChemiluminometerSimulator::Frame(600, false));
    // running starts false, so the set status differs once and the callback gets run = true once.
    reader.Step(line.control, ring.input, [&](bool run) { resent += run ? 1 : 0; }, running);
    EXPECT_EQ(resent, 1) << "the status differs from the stirrer as commanded once";
    EXPECT_EQ(ring.Take(), (std::vector<std::vector<std::int16_t>>{{500, 100}, {600, 0}}));
}

TEST(PloverProtocol, AFullRingLeavesTheBytesAtThePort) {
    Line line;
    // A ring sized 2 takes two frames; the third frame's four bytes stay at the port until the
    // ring is emptied and Step runs again.
    Ring ring({0}, 2);
    cCountReader reader;
    reader.Begin(1, 0);
    bool running = false;
    for (int i = 1; i <= 3; ++i) line.port->PeerSend(ChemiluminometerSimulator::Frame(i, false));
    reader.Step(line.control, ring.input, [](bool) {}, running);
    EXPECT_EQ(line.control.InBufferCount(), 4);
    EXPECT_EQ(ring.Take().size(), 2u);
    reader.Step(line.control, ring.input, [](bool) {}, running);
    EXPECT_EQ(ring.Take(), (std::vector<std::vector<std::int16_t>>{{3}}));
}

}  // namespace
