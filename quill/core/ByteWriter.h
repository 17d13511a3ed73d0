// Little-endian writer of the document files; remembers the first failure
// so a caller checks once at the end instead of after every field.
#pragma once

#include <QIODevice>
#include <QString>

#include <cstdint>

class ByteWriter {
public:
    explicit ByteWriter(QIODevice& device) : device_(device) {}

    bool Ok() const { return ok_; }
    const QString& Failure() const { return failure_; }

    void Bytes(const void* data, qint64 count);
    void Zeros(qint64 count);
    void U8(std::uint8_t value);
    void I16(std::int16_t value);
    void I32(std::int32_t value);
    void F32(float value);
    void F64(double value);
    // u16 byte count and the ANSI bytes; the caller has checked the length
    // fits (a longer text is refused here rather than written misaligned).
    void Text(const QString& value);

    // The longest text a u16 count can describe.
    static constexpr qsizetype MaxTextBytes = 65535;

private:
    template <typename T>
    void Scalar(T value);

    QIODevice& device_;
    bool ok_ = true;
    QString failure_;
};
