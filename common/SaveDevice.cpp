/*
 * Buffers writes in front of a descriptor and writes them out with write(2), retrying when a
 * signal interrupts it. The first refused write's error number is kept in error_ and set in errno;
 * from then on every write and Flush fails with that number.
 */
#include "SaveDevice.h"

#include "Formats.h"

#include <unistd.h>

#include <cerrno>

namespace {

// Large enough that a writer's field-by-field output costs no call per field.
constexpr qint64 BufferSize = 16 * 1024;

}  // namespace

SaveDevice::SaveDevice(int fd) : fd_(fd) { buffer_.reserve(BufferSize); }

SaveDevice::~SaveDevice() = default;

bool SaveDevice::Flush() {
    if (error_) {
        errno = error_;
        return false;
    }
    const bool written = WriteOut(buffer_.constData(), buffer_.size());
    buffer_.resize(0);  // keeps the room reserved
    return written;
}

qint64 SaveDevice::readData(char*, qint64) { return -1; }

qint64 SaveDevice::writeData(const char* data, qint64 size) {
    if (error_) {
        errno = error_;
        return -1;
    }
    // Buffered bytes go out first, so the file keeps the order of the writes.
    if (buffer_.size() + size > BufferSize && !Flush()) return -1;
    // A chunk at least the buffer's size skips the copy.
    if (size >= BufferSize) return WriteOut(data, size) ? size : -1;
    buffer_.append(data, size);
    return size;
}

bool SaveDevice::WriteOut(const char* data, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, static_cast<std::size_t>(size - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A write that takes no bytes is counted as a full disk.
            Refused(n == 0 ? ENOSPC : errno);
            return false;
        }
    }
    return true;
}

void SaveDevice::Refused(int code) {
    error_ = code;
    setErrorString(SystemErrorText(code));
    errno = code;
}
