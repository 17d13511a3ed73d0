#include "AppSettings.h"

#include "Formats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSettings>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The settings store the programs have always used.
QSettings Store(const QString& title) {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillmeter"), title);
}

// The file's bytes; an absent file has none.
bool ReadFile(const QString& fileName, QByteArray& text, int& code) {
    text.clear();
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        code = errno;
        return code == ENOENT;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            code = errno;
            ::close(fd);
            return false;
        }
        text.append(buffer, got);
    }
    ::close(fd);
    return true;
}

// A private copy of a settings file's bytes for the settings class to read
// and change. The class keeps what it read of a file by name and re-reads it
// only when its size or time changed, so it could serve an earlier text of
// the real file; a copy of a new name each time is always read afresh.
class PrivateCopy {
public:
    explicit PrivateCopy(const QByteArray& bytes) {
        if (!folder_.isValid()) {
            error_ = folder_.errorString();
            return;
        }
        QFile file(FileName());
        valid_ = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
        if (!valid_) error_ = file.errorString();
    }
    bool IsValid() const { return valid_; }
    QString Error() const { return error_; }
    QString FileName() const { return folder_.filePath(QStringLiteral("settings.ini")); }

private:
    QTemporaryDir folder_;
    bool valid_ = false;
    QString error_;
};

}  // namespace

AppSettings::AppSettings(const QString& title) : title_(title), fileName_(Store(title).fileName()) {}

QString AppSettings::Value(const QString& section, const QString& key, const QString& fallback) const {
    const QString name = section + u'/' + key;
    QByteArray bytes;
    int code = 0;
    if (!ReadFile(fileName_, bytes, code)) return fallback;
    if (!bytes.isEmpty()) {
        const PrivateCopy copy(bytes);
        if (copy.IsValid()) {
            const QSettings own(copy.FileName(), QSettings::IniFormat);
            if (own.contains(name)) return own.value(name).toString();
        }
    }
    // A key the program's file lacks: the class's fallback files.
    return Store(title_).value(name, fallback).toString();
}

SaveResult AppSettings::SetValue(const QString& section, const QString& key, const QString& value) const {
    const QString name = section + u'/' + key;
    QByteArray bytes;
    int code = 0;
    // Saving over a file that cannot be read would lose what it holds.
    if (!ReadFile(fileName_, bytes, code)) return SaveResult{false, code, SystemErrorText(code)};
    const PrivateCopy copy(bytes);
    if (!copy.IsValid()) return SaveResult{false, 0, copy.Error()};
    bool readWhole = true;
    {
        QSettings own(copy.FileName(), QSettings::IniFormat);
        const QVariant held = own.value(name);
        if (held.typeId() == QMetaType::QString && held.toString() == value) return SaveResult{true, 0, {}};
        readWhole = own.status() == QSettings::NoError;
        own.setValue(name, value);
        own.sync();
        if (own.status() == QSettings::AccessError) return SaveResult{false, 0, {}};
    }
    QByteArray changed;
    if (!ReadFile(copy.FileName(), changed, code)) return SaveResult{false, code, SystemErrorText(code)};
    // A text the class could read only in part is still rewritten, as the
    // class always did, but its status then hides a refused write: the
    // class's text of such a file always differs from it, so a copy left as
    // it was is one the class could not write.
    if (!readWhole && changed == bytes) return SaveResult{false, 0, {}};
    // The folder of a first save; a folder that cannot be made is refused by the save.
    QDir().mkpath(QFileInfo(fileName_).absolutePath());
    return SaveFile(fileName_, [&changed](QIODevice& file) { return file.write(changed) == changed.size(); });
}

QString AppSettings::NotSavedText(const SaveResult& refusal) const {
    QString text = QStringLiteral("Unable to save the settings in \"") + fileName_ + QStringLiteral("\"!");
    if (!refusal.Reason.isEmpty()) text += QStringLiteral("\r\n") + refusal.Reason;
    return text;
}
