// A small disk for a test: a file system of the test's own (a tmpfs in a
// private mount namespace) mounted on a folder, where the machine allows it;
// else the process's file-size limit stands in for it. It goes when the guard
// does, so the case's folder can be removed.
#pragma once

#include "FileSizeLimit.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <memory>
#include <optional>

class SmallDisk {
public:
    SmallDisk(const QString& folder, qint64 bytes) : folder_(folder) {
        QDir().mkpath(folder);
        const QByteArray path = QFile::encodeName(folder);
        const QByteArray size = "size=" + QByteArray::number(bytes);
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tmpfs", path.constData(), "tmpfs", 0, size.constData()) == 0) {
            mounted_ = path;
        } else {
            limit_.emplace(rlim_t(bytes));
        }
    }
    ~SmallDisk() {
        limit_.reset();
        if (!mounted_.isEmpty()) ::umount2(mounted_.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // False where the file-size limit stands in.
    bool IsFileSystem() const { return !mounted_.isEmpty(); }
    // The reason a write beyond its room is refused with.
    QString Reason() const {
        return IsFileSystem() ? QStringLiteral("No space left on device") : QStringLiteral("File too large");
    }
    // Leaves room for only bytes more: a file fills the rest of the file
    // system, or the limit is lowered to bytes.
    bool Leave(qint64 bytes) {
        if (!IsFileSystem()) {
            limit_.reset();
            limit_.emplace(rlim_t(bytes));
            return true;
        }
        struct statvfs disk {};
        if (::statvfs(mounted_.constData(), &disk) != 0) return false;
        const qint64 fill = qint64(disk.f_bavail) * qint64(disk.f_frsize) - bytes;
        if (fill < 0) return false;
        const QByteArray name = QFile::encodeName(folder_ + QStringLiteral("/.filler"));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const bool filled = fill == 0 || ::posix_fallocate(fd, 0, fill) == 0;
        return ::close(fd) == 0 && filled;
    }

private:
    QString folder_;
    QByteArray mounted_;
    std::optional<FileSizeLimit> limit_;
};
