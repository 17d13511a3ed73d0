#include "SaveFile.h"

#include "FileCalls.h"
#include "Formats.h"
#include "SaveDevice.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

Q_LOGGING_CATEGORY(lcSaveFile, "common.savefile")

namespace {

SaveResult Refused(int code) {
    SaveResult result;
    result.Code = code;
    if (code) result.Reason = SystemErrorText(code);
    return result;
}

// The file a save replaces: a link's target, so the link stays a link.
QString FinalName(const QString& fileName) {
    QString name = QFileInfo(fileName).absoluteFilePath();
    for (int hops = 0; hops < 40 && QFileInfo(name).isSymLink(); ++hops) name = QFileInfo(name).symLinkTarget();
    return name;
}

// A new file of a name of its own beside the target, made as any new file
// is (the umask applies); -1 with errno when the folder takes none.
int CreateBeside(const QString& finalName, QByteArray& temporary) {
    const QFileInfo target(finalName);
    const QString stem = target.absolutePath() + QStringLiteral("/.") + target.fileName() + u'.';
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i) suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
        temporary = QFile::encodeName(stem + suffix);
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

SaveResult SaveFile(const QString& fileName, const std::function<bool(QIODevice&)>& write) {
    const QString finalName = FinalName(fileName);
    const QByteArray target = QFile::encodeName(finalName);
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    // A file the user may not change is not replaced behind its back.
    if (exists && ::access(target.constData(), W_OK) != 0) return Refused(errno);
    QByteArray temporary;
    int fd = CreateBeside(finalName, temporary);
    if (fd < 0) return Refused(errno);
    if (exists) ::fchmod(fd, existing.st_mode & 07777);

    int code = 0;
    {
        SaveDevice device(fd);
        device.open(QIODevice::WriteOnly);
        const bool written = write(device);
        // A writer that gave up on its own leaves code 0: it says why itself.
        if (!written || !device.Flush()) code = device.Error();
        if (!written && !code) {
            ::close(fd);
            ::unlink(temporary.constData());
            return Refused(0);
        }
    }
    if (code) {
        ::close(fd);
    } else {
        code = FinishWrittenFile(fd, temporary.constData(), target.constData());
    }
    if (!code) return SaveResult{true, 0, {}};
    qCWarning(lcSaveFile) << "not saved:" << finalName << SystemErrorText(code);
    ::unlink(temporary.constData());
    return Refused(code);
}
