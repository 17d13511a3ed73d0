// A full disk for a test: the process's file-size limit makes writes beyond
// it fail with "File too large". The limit and the signal are restored when
// the guard goes.
#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;

    // The error number a write into folder gets beyond the limit: EFBIG, or
    // ENOSPC where the disk is full already. A writer's message names this one.
    int Refusal(const QString& folder) const {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/.refusal-probe"));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return errno;
        const char bytes[256] = {};
        int code = 0;
        for (int i = 0; i < 64 && code == 0; ++i) {
            if (::write(fd, bytes, sizeof bytes) < 0) code = errno;
        }
        ::close(fd);
        ::unlink(path.constData());
        return code;
    }
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
};
