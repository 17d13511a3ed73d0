// Bounded little-endian reader of the document files: every read is checked
// against the bytes left, so a damaged count can never reach an allocation.
#pragma once

#include <QIODevice>
#include <QString>

#include <cstdint>

class ByteReader {
public:
    explicit ByteReader(QIODevice& device);

    // Offset of the next byte to read.
    qint64 Position() const { return position_; }
    // Bytes not yet read.
    qint64 Remaining() const { return size_ - position_; }
    // False once a read ran past the end or the device failed.
    bool Ok() const { return ok_; }
    // Why reading stopped (empty while Ok).
    const QString& Failure() const { return failure_; }

    // Fails (as a read past the end would) unless count bytes are left.
    bool Need(qint64 count);
    bool Bytes(void* out, qint64 count);
    bool U8(std::uint8_t& value);
    bool I16(std::int16_t& value);
    bool U16(std::uint16_t& value);
    bool I32(std::int32_t& value);
    bool U32(std::uint32_t& value);
    bool F32(float& value);
    bool F64(double& value);
    // A counted ANSI text: u16 byte count, then the bytes.
    bool Text(QString& value);

private:
    template <typename T>
    bool Scalar(T& value);

    QIODevice& device_;
    qint64 size_ = 0;
    qint64 position_ = 0;
    bool ok_ = true;
    QString failure_;
};
