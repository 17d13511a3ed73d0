#include "AppSettings.h"

#include "Formats.h"
#include "SaveDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSettings>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

// A private copy of a settings file's bytes for the settings class to read.
// The class keeps what it read of a file by name and re-reads it only when
// its size or time changed, so it could serve an earlier text of the real
// file; a copy of a new name each time is always read afresh.
class PrivateCopy {
public:
    explicit PrivateCopy(const QByteArray& bytes) {
        if (!folder_.isValid()) return;
        QFile file(FileName());
        valid_ = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    }
    bool IsValid() const { return valid_; }
    QString FileName() const { return folder_.filePath(QStringLiteral("settings.ini")); }

private:
    QTemporaryDir folder_;
    bool valid_ = false;
};

// A folder of one save's own beside the settings file, on the disk the save
// itself writes to, so that a save fails only where that disk does. It goes
// with all it holds when the save ends.
class SaveFolder {
public:
    explicit SaveFolder(const QString& fileName) {
        const QFileInfo file(fileName);
        QByteArray path =
            QFile::encodeName(file.absolutePath() + QStringLiteral("/.") + file.fileName() + QStringLiteral("-XXXXXX"));
        if (::mkdtemp(path.data())) path_ = QFile::decodeName(path);
        else code_ = errno;
    }
    ~SaveFolder() { Remove(); }
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;

    // 0, or the error number of the refusal to make it.
    int Code() const { return code_; }
    QString FilePath(const char* name) const { return path_ + u'/' + QLatin1StringView(name); }
    void Remove() {
        if (!path_.isEmpty()) QDir(path_).removeRecursively();
        path_.clear();
    }

private:
    QString path_;
    int code_ = 0;
};

// The private copy, written with each result checked; it is never synced,
// as it goes when the save ends.
SaveResult WriteCopy(const QString& fileName, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return SaveResult::Refusal(errno);
    int code = 0;
    {
        SaveDevice device(fd);
        device.open(QIODevice::WriteOnly);
        device.write(bytes);
        if (!device.Flush()) code = device.Error();
    }
    if (::close(fd) != 0 && !code) code = errno;
    return code ? SaveResult::Refusal(code) : SaveResult{true, 0, {}};
}

SaveResult SaveBytes(const QString& fileName, const QByteArray& bytes) {
    return SaveFile(fileName, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); });
}

// Whether fileName, read afresh by the settings class, holds exactly the keys
// and values of expected.
bool HoldsExactly(const QString& fileName, const QVariantMap& expected) {
    const QSettings text(fileName, QSettings::IniFormat);
    const QStringList keys = text.allKeys();
    if (text.status() != QSettings::NoError || keys.size() != expected.size()) return false;
    for (const QString& key : keys) {
        const auto it = expected.constFind(key);
        if (it == expected.cend() || text.value(key) != *it) return false;
    }
    return true;
}

// The settings class may put a text it could not write whole in place and
// report nothing (a full disk leaves it empty), and never says why. The same
// steps with every result checked (a file of about the room it needed made,
// written, synced and renamed as probeName) find the system's reason.
SaveResult WhyNotWritten(const QString& probeName, qsizetype room) {
    const SaveResult probe = SaveBytes(probeName, QByteArray(room, '\0'));
    if (!probe && !probe.Reason.isEmpty()) return probe;
    return SaveResult{false, 0, QStringLiteral("The new settings were not written whole.")};
}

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
    if (!ReadFile(fileName_, bytes, code)) return SaveResult::Refusal(code);
    // A file that holds the value already is not written, nor needs room.
    if (const PrivateCopy current(bytes); current.IsValid()) {
        const QVariant held = QSettings(current.FileName(), QSettings::IniFormat).value(name);
        if (held.typeId() == QMetaType::QString && held.toString() == value) return SaveResult{true, 0, {}};
    }
    // The folder of a first save; one that cannot be made is refused below.
    QDir().mkpath(QFileInfo(fileName_).absolutePath());
    SaveFolder folder(fileName_);
    if (folder.Code()) return SaveResult::Refusal(folder.Code());
    const QString copy = folder.FilePath("settings.ini");
    if (const SaveResult written = WriteCopy(copy, bytes); !written) return written;
    QVariantMap expected;
    {
        QSettings own(copy, QSettings::IniFormat);
        for (const QString& held : own.allKeys()) expected.insert(held, own.value(held));
        own.setValue(name, value);
        own.sync();
    }
    expected.insert(name, value);
    // The class's text, read afresh under a name the class has not read (it
    // would serve what it meant to write), must hold the new value and every
    // other key as it read it before.
    const QString text = folder.FilePath("written.ini");
    if (::rename(QFile::encodeName(copy).constData(), QFile::encodeName(text).constData()) != 0)
        return SaveResult::Refusal(errno);
    QByteArray changed;
    if (!ReadFile(text, changed, code)) return SaveResult::Refusal(code);
    if (!HoldsExactly(text, expected)) {
        // The class needed room for the copy and its new text: at most the
        // old one with the new key and value escaped, and a page.
        QFile::remove(text);
        const qsizetype escaped = 4 * (name.toUtf8().size() + value.toUtf8().size());
        return WhyNotWritten(folder.FilePath("room"), 2 * (bytes.size() + escaped) + 4096);
    }
    // Its room is the save's.
    folder.Remove();
    return SaveBytes(fileName_, changed);
}

QString AppSettings::NotSavedText(const SaveResult& refusal) const {
    QString text = QStringLiteral("Unable to save the settings in \"") + fileName_ + QStringLiteral("\"!");
    if (!refusal.Reason.isEmpty()) text += QStringLiteral("\r\n") + refusal.Reason;
    return text;
}
