// The device a saving writer writes to: a buffer in front of the descriptor of
// the file being saved. It keeps the error number of the first write the
// system refused and refuses every write after it, so a writer that checks
// only at the end still learns why.
#pragma once

#include <QByteArray>
#include <QIODevice>

class SaveDevice : public QIODevice {
public:
    // Writes to fd, which stays the caller's to close.
    explicit SaveDevice(int fd);
    ~SaveDevice() override;

    // Writes out what the buffer holds; false when the system refused it.
    bool Flush();
    // The error number of the first refused write; 0 while none was.
    int Error() const { return error_; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool WriteOut(const char* data, qint64 size);
    void Refused(int code);

    int fd_;
    QByteArray buffer_;
    int error_ = 0;
};
