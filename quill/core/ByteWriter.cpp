/*
 * Writes little-endian fields, zero padding and counted ANSI texts to a QIODevice. After the first
 * failure every write does nothing, so the first reason is the one kept.
 */
#include "ByteWriter.h"

#include "Ansi.h"
#include "Formats.h"

#include <QtEndian>

#include <cerrno>

void ByteWriter::Bytes(const void* data, qint64 count) {
    if (!ok_ || count <= 0) return;
    // Cleared so that a nonzero errno afterwards can only have come from this write.
    errno = 0;
    if (device_.write(static_cast<const char*>(data), count) != count) {
        ok_ = false;
        // The system's own reason; the device's text can be a bare "Unknown error".
        const int code = errno;
        failure_ = code ? SystemErrorText(code) : device_.errorString();
    }
}

void ByteWriter::Zeros(qint64 count) {
    static const char zeros[16] = {};
    while (count > 0) {
        // Zeros go out in 16-byte pieces: 40 zeros are written as 16, 16 and 8.
        const qint64 n = std::min<qint64>(count, sizeof zeros);
        Bytes(zeros, n);
        count -= n;
    }
}

template <typename T>
void ByteWriter::Scalar(T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    Bytes(bytes, sizeof(T));
}

void ByteWriter::U8(std::uint8_t value) { Scalar(value); }
void ByteWriter::I16(std::int16_t value) { Scalar(value); }
void ByteWriter::I32(std::int32_t value) { Scalar(value); }
void ByteWriter::F32(float value) { Scalar(value); }
void ByteWriter::F64(double value) { Scalar(value); }

void ByteWriter::Text(const QString& value) {
    const QByteArray bytes = ToAnsi(value);
    if (bytes.size() > MaxTextBytes) {
        if (ok_) {
            ok_ = false;
            failure_ = QStringLiteral("Text too long to be saved!");
        }
        return;
    }
    // Cast through u16 so that a count above 32767 keeps its bits: 40000 bytes go out as the int16
    // -25536 and read back as the u16 40000.
    I16(static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes.size())));
    Bytes(bytes.constData(), bytes.size());
}
