#include "FinishSaveFile.h"

#include "Formats.h"

#include <QSaveFile>
#include <QString>

#include <cerrno>

namespace {

// The system's own text first: the device's can be a bare "Unknown error"
// after a write that went out in part.
QString FailureText(const QSaveFile& file, int code) {
    QString text = code ? SystemErrorText(code) : file.errorString();
    return text.isEmpty() ? QStringLiteral("The file could not be written.") : text;
}

}  // namespace

bool FinishSaveFile(QSaveFile& file, QString* reason, int* code) {
    int failed = 0;
    QString text;
    if (!file.isOpen()) {
        text = FailureText(file, 0);
    } else {
        errno = 0;
        const bool flushed = file.flush();
        failed = flushed ? 0 : errno;
        if (flushed && file.error() == QFileDevice::NoError) {
            errno = 0;
            // commit() still refuses a file that an earlier write failed on,
            // and a rename the system refuses.
            if (file.commit()) return true;
            failed = errno;
            text = FailureText(file, failed);
        } else {
            text = FailureText(file, failed);
            // The temporary file is removed; the target is not touched.
            file.cancelWriting();
            file.commit();
        }
    }
    if (reason) *reason = text;
    if (code) *code = failed;
    return false;
}
