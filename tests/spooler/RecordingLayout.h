// Reads a recording file field by field at the offsets its layout gives,
// without the writer's code, so that a test sees the file as a reader does.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <vector>

#include <ostream>

// Readable failure messages for texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace layout {

// One 44-byte channel record: the "ADCh" tag, the channel number at +4, the 32-byte title at +8
// and the scale float at +40.
struct Channel {
    std::int32_t Channel = -1;
    QByteArray Title;  // 32 bytes as stored
    float Scale = 0;
};

// Valid stays false and Problem names the first failed check whenever Read gives up. The header is
// the "ABIN" tag, major and minor at 4 and 6, eight 16-bit time words at 8, the rate at 24, the
// format at 28, the channel count at 32, and the channel records from 36.
struct Recording {
    bool Valid = false;
    QString Problem;
    std::int16_t Major = 0, Minor = 0;
    std::uint16_t Time[8] = {};
    float Rate = 0;
    std::int32_t Format = -1;
    std::vector<Channel> Channels;
    std::uint32_t ByteCount = 0;
    std::int64_t DataOffset = 0;
    std::vector<std::int16_t> Samples;  // frames after the data header, row fastest
};

template <typename T>
T At(const QByteArray& b, std::int64_t offset) {
    // Has no bounds check of its own; Read checks the size before each group of reads.
    return qFromLittleEndian<T>(b.constData() + offset);
}

inline Recording Read(const QByteArray& b) {
    Recording r;
    // Returns a copy of r as filled so far.
    auto fail = [&r](const char* why) {
        r.Problem = QString::fromLatin1(why);
        return r;
    };
    if (b.size() < 36) return fail("shorter than the header");
    if (b.left(4) != "ABIN") return fail("no ABIN tag");
    r.Major = At<std::int16_t>(b, 4);
    r.Minor = At<std::int16_t>(b, 6);
    for (int i = 0; i < 8; ++i) r.Time[i] = At<std::uint16_t>(b, 8 + 2 * i);
    // The float is read as its four little-endian bytes and then copied bit for bit into Rate.
    std::uint32_t rateBits = At<std::uint32_t>(b, 24);
    std::memcpy(&r.Rate, &rateBits, 4);
    r.Format = At<std::int32_t>(b, 28);
    const std::int32_t n = At<std::int32_t>(b, 32);
    if (n < 1 || n > 16) return fail("channel count outside 1..16");
    // This covers the channel records plus the 8-byte data header, e.g. 8 channels give 36 + 352 +
    // 8 = 396 bytes.
    if (b.size() < 44 + 44 * n) return fail("shorter than its channel records");
    for (int i = 0; i < n; ++i) {
        const std::int64_t at = 36 + 44 * i;
        if (b.mid(at, 4) != "ADCh") return fail("channel record without ADCh");
        Channel c;
        c.Channel = At<std::int32_t>(b, at + 4);
        c.Title = b.mid(at + 8, 32);
        std::uint32_t scaleBits = At<std::uint32_t>(b, at + 40);
        std::memcpy(&c.Scale, &scaleBits, 4);
        r.Channels.push_back(c);
    }
    const std::int64_t data = 36 + 44 * n;
    if (b.mid(data, 4) != "data") return fail("no data tag");
    r.ByteCount = At<std::uint32_t>(b, data + 4);
    r.DataOffset = data + 8;
    // The sample bytes are counted from the file size, not from ByteCount, so a test can compare
    // the two.
    const std::int64_t bytes = b.size() - r.DataOffset;
    // A frame is one 16-bit code per channel, e.g. 16 bytes for 8 channels; zero bytes pass and
    // leave Samples empty.
    if (bytes % (2 * n) != 0) return fail("frames do not fill whole frames");
    r.Samples.resize(std::size_t(bytes / 2));
    if (bytes > 0) std::memcpy(r.Samples.data(), b.constData() + r.DataOffset, std::size_t(bytes));
    r.Valid = true;
    return r;
}

}  // namespace layout
