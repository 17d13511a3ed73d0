#include "SaveFile.h"

#include "FileCalls.h"
#include "Formats.h"
#include "SaveDevice.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

}  // namespace

SaveResult SaveFile(const QString& fileName, const std::function<bool(QIODevice&)>& write) {
    const QString finalName = FinalName(fileName);
    const QByteArray target = QFile::encodeName(finalName);
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    // A file the user may not change is not replaced behind its back.
    if (exists && ::access(target.constData(), W_OK) != 0) return Refused(errno);
    std::string temporary;
    int fd = CreateFileBeside(target.constData(), &temporary);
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
            ::unlink(temporary.c_str());
            return Refused(0);
        }
    }
    if (code) {
        ::close(fd);
    } else {
        code = FinishWrittenFile(fd, temporary.c_str(), target.constData());
    }
    if (!code) return SaveResult{true, 0, {}};
    qCWarning(lcSaveFile) << "not saved:" << finalName << SystemErrorText(code);
    ::unlink(temporary.c_str());
    return Refused(code);
}
