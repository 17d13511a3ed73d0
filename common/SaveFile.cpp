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

// The file a save replaces: a link's target, so the link stays a link.
QString FinalName(const QString& fileName) {
    QString name = QFileInfo(fileName).absoluteFilePath();
    for (int hops = 0; hops < 40 && QFileInfo(name).isSymLink(); ++hops) name = QFileInfo(name).symLinkTarget();
    return name;
}

}  // namespace

SaveResult SaveResult::Refusal(int code) {
    SaveResult result;
    result.Code = code;
    if (code) result.Reason = SystemErrorText(code);
    return result;
}

ReplacementFile CreateReplacementFile(const QString& fileName) {
    ReplacementFile file;
    file.Target = FinalName(fileName);
    const QByteArray target = QFile::encodeName(file.Target);
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    // A file the user may not change is not replaced behind its back. The
    // effective ids decide, as for an open of the file itself.
    if (exists && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0) {
        file.Code = errno;
        return file;
    }
    file.Fd = CreateFileBeside(target.constData(), &file.Written);
    if (file.Fd < 0) {
        file.Code = errno;
        return file;
    }
    // A new file that cannot take the replaced file's permissions would open
    // it to whoever its own mode lets in: refused instead. One made with them
    // already needs no change, which some file systems refuse to all but the
    // owner.
    struct stat made {};
    const unsigned mode = existing.st_mode & 07777;
    if (exists && (::fstat(file.Fd, &made) != 0 || (made.st_mode & 07777) != mode)) {
        if (const int code = SetFileMode(file.Fd, mode)) {
            ::close(file.Fd);
            ::unlink(file.Written.c_str());
            file.Fd = -1;
            file.Written.clear();
            file.Code = code;
        }
    }
    return file;
}

SaveResult SaveFile(const QString& fileName, const std::function<bool(QIODevice&)>& write) {
    const ReplacementFile file = CreateReplacementFile(fileName);
    if (file.Fd < 0) return SaveResult::Refusal(file.Code);
    const int fd = file.Fd;
    const std::string& temporary = file.Written;
    const QByteArray target = QFile::encodeName(file.Target);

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
            return SaveResult::Refusal(0);
        }
    }
    if (code) {
        ::close(fd);
    } else {
        code = FinishWrittenFile(fd, temporary.c_str(), target.constData());
    }
    if (!code) return SaveResult{true, 0, {}};
    qCWarning(lcSaveFile) << "not saved:" << file.Target << SystemErrorText(code);
    ::unlink(temporary.c_str());
    return SaveResult::Refusal(code);
}
