/*
 * Reads little-endian fields and counted ANSI texts from a QIODevice. It keeps its own position
 * and the size taken at construction, so every read is checked against the bytes left before the
 * device is touched. The first failure clears ok_ and keeps its reason. Every later call then
 * fails at once, so a run of reads needs only one check at the end.
 */
#include "ByteReader.h"

#include "Ansi.h"

#include <QtEndian>

ByteReader::ByteReader(QIODevice& device) : device_(device) {
    size_ = device.size();
    position_ = device.pos();
}

bool ByteReader::Need(qint64 count) {
    if (!ok_) return false;
    if (count < 0 || count > Remaining()) {
        ok_ = false;
        failure_ = QStringLiteral("Input past end of file");
        return false;
    }
    return true;
}

bool ByteReader::Bytes(void* out, qint64 count) {
    if (!Need(count)) return false;
    char* to = static_cast<char*>(out);
    qint64 done = 0;
    // read may return fewer bytes than asked, so the loop goes on until count bytes are in; a read
    // of 0 or less before then fails the reader.
    while (done < count) {
        const qint64 n = device_.read(to + done, count - done);
        if (n <= 0) {
            ok_ = false;
            failure_ = n < 0 ? device_.errorString() : QStringLiteral("Input past end of file");
            return false;
        }
        done += n;
    }
    position_ += count;
    return true;
}

template <typename T>
bool ByteReader::Scalar(T& value) {
    char bytes[sizeof(T)];
    if (!Bytes(bytes, sizeof(T))) return false;
    value = qFromLittleEndian<T>(bytes);
    return true;
}

bool ByteReader::U8(std::uint8_t& value) { return Scalar(value); }
bool ByteReader::I16(std::int16_t& value) { return Scalar(value); }
bool ByteReader::U16(std::uint16_t& value) { return Scalar(value); }
bool ByteReader::I32(std::int32_t& value) { return Scalar(value); }
bool ByteReader::U32(std::uint32_t& value) { return Scalar(value); }
bool ByteReader::F32(float& value) { return Scalar(value); }
bool ByteReader::F64(double& value) { return Scalar(value); }

bool ByteReader::Text(QString& value) {
    std::uint16_t count = 0;
    if (!U16(count)) return false;
    QByteArray bytes(count, Qt::Uninitialized);
    if (!Bytes(bytes.data(), count)) return false;
    value = FromAnsi(bytes);
    return true;
}
