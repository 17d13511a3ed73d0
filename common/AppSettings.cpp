#include "AppSettings.h"

#include "Formats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Where the settings class keeps a user's ini file for the program title:
// $XDG_CONFIG_HOME, else ~/.config, then the organisation's folder.
QString SettingsFileName(const QString& title) {
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    const QString folder = config.startsWith('/') ? QFile::decodeName(config) : QDir::homePath() + "/.config";
    return folder + QStringLiteral("/Quillmeter/") + title + QStringLiteral(".ini");
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// One line of the ini text as the settings class reads it: a quoted text or
// an escaped line end continues the line, and a ';' outside quotes ends it
// (a ';' first on a line makes the line a comment, skipped).
struct IniLine {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype equals = -1;  // the first '=' outside quotes, -1 when none
};

bool NextLine(const QByteArray& text, qsizetype& pos, IniLine& line) {
    const qsizetype size = text.size();
    bool inQuotes = false;
    line.equals = -1;
    line.start = pos;
    while (line.start < size && IsSpace(text[line.start])) ++line.start;
    qsizetype i = line.start;
    while (i < size) {
        const char c = text[i++];
        if (c == '=') {
            if (!inQuotes && line.equals < 0) line.equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == line.start + 1) {
                ++line.start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                const char escaped = text[i++];
                if (i < size) {
                    const char after = text[i];
                    if ((escaped == '\n' && after == '\r') || (escaped == '\r' && after == '\n')) ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            if (i == line.start + 1) {
                while (i < size && text[i] != '\n' && text[i] != '\r') ++i;
                while (i < size && IsSpace(text[i])) ++i;
                line.start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    line.end = i;
    return line.end > line.start;
}

bool IsHexDigit(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A text value written as the settings class writes it, so that it reads it
// back as the same text: escapes for control characters, quotes and
// backslashes, quotes around a text the line would otherwise split or trim,
// and a leading '@' doubled (the class reads "@..." as a typed value).
QByteArray EscapedValue(const QString& value) {
    const QString text = value.startsWith(u'@') ? u'@' + value : value;
    QString out;
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == ';' || c == ',' || c == '=') needsQuotes = true;
        if (escapeNextIfDigit && IsHexDigit(c)) {
            out += QStringLiteral("\\x") + QString::number(c, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (c) {
            case '\0':
                out += QStringLiteral("\\0");
                escapeNextIfDigit = true;
                break;
            case '\a': out += QStringLiteral("\\a"); break;
            case '\b': out += QStringLiteral("\\b"); break;
            case '\f': out += QStringLiteral("\\f"); break;
            case '\n': out += QStringLiteral("\\n"); break;
            case '\r': out += QStringLiteral("\\r"); break;
            case '\t': out += QStringLiteral("\\t"); break;
            case '\v': out += QStringLiteral("\\v"); break;
            case '"': out += QStringLiteral("\\\""); break;
            case '\\': out += QStringLiteral("\\\\"); break;
            default:
                if (c <= 0x1F) {
                    out += QStringLiteral("\\x") + QString::number(c, 16);
                    escapeNextIfDigit = true;
                } else {
                    out += qc;
                }
        }
    }
    QByteArray bytes = out.toUtf8();
    if (needsQuotes || bytes.startsWith(' ') || bytes.endsWith(' ')) bytes = '"' + bytes + '"';
    return bytes;
}

// The position after the line end that follows from, and that line end; -1
// when the text ends first.
qsizetype AfterLineEnd(const QByteArray& text, qsizetype from, QByteArray& eol) {
    qsizetype i = from;
    while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
    if (i == text.size()) return -1;
    const qsizetype ends = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    eol = text.mid(i, ends);
    return i + ends;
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


// The lines of key in section, in file order.
QList<IniLine> KeyLines(const QByteArray& text, const QByteArray& sectionName, const QByteArray& keyName,
                        qsizetype* lastInSection = nullptr) {
    QList<IniLine> matches;
    bool inSection = false;
    qsizetype pos = 0;
    IniLine l;
    while (NextLine(text, pos, l)) {
        const QByteArray content = text.mid(l.start, l.end - l.start);
        if (content.startsWith('[')) {
            qsizetype close = content.indexOf(']');
            if (close < 0) close = content.size();
            inSection = content.mid(1, close - 1).trimmed() == sectionName;
            if (inSection && lastInSection) *lastInSection = l.end;
            continue;
        }
        if (!inSection || l.equals < 0) continue;
        if (lastInSection) *lastInSection = l.end;
        if (text.mid(l.start, l.equals - l.start).trimmed() == keyName) matches.append(l);
    }
    return matches;
}

void ChopTrailingSpaces(QString& text, qsizetype limit) {
    while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t')) text.chop(1);
}

// A value's text as the settings class reads it back: quotes, escapes and
// escaped line ends undone, unquoted blanks around it dropped; a comma
// outside quotes makes a list, which reads as no text; "@@" stands for "@"
// and any other leading '@' for a typed value, which reads as none (false).
bool UnescapedValue(const QByteArray& raw, QString& value) {
    static constexpr char codes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                                        {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    const QString str = QString::fromUtf8(raw);
    QString result;
    int pieces = 1;
    bool inQuotes = false, quoted = false;
    qsizetype i = 0;
    const auto skipSpaces = [&] {
        while (i < str.size() && (str[i] == u' ' || str[i] == u'\t')) ++i;
    };
    skipSpaces();
    qsizetype chopLimit = 0;
    while (i < str.size()) {
        const QChar c = str[i];
        if (c == u'\\') {
            if (++i >= str.size()) break;
            const QChar e = str[i++];
            bool known = false;
            for (const auto& code : codes)
                if (e == QLatin1Char(code[0])) {
                    result += QLatin1Char(code[1]);
                    known = true;
                }
            if (!known && (e == u'x' || (e >= u'0' && e <= u'7'))) {
                const int base = e == u'x' ? 16 : 8;
                char16_t code = e == u'x' ? 0 : char16_t(e.unicode() - u'0');
                for (bool ok = true; i < str.size(); ++i) {
                    const int digit = QString(str[i]).toInt(&ok, base);
                    if (!ok) break;
                    code = char16_t(code * base + digit);
                }
                result += QChar(code);
            } else if (!known && (e == u'\n' || e == u'\r') && i < str.size() &&
                       (str[i] == u'\n' || str[i] == u'\r') && str[i] != e) {
                ++i;
            }
            chopLimit = result.size();
        } else if (c == u'"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) skipSpaces();
        } else if (c == u',' && !inQuotes) {
            ++pieces;
            result.clear();
            quoted = false;
            ++i;
            skipSpaces();
            chopLimit = 0;
        } else {
            result += c;
            ++i;
        }
    }
    if (!quoted) ChopTrailingSpaces(result, chopLimit);
    if (pieces > 1) {
        value.clear();
        return true;
    }
    if (result.startsWith(u'@')) {
        if (!result.startsWith(QStringLiteral("@@"))) return false;
        result.remove(0, 1);
    }
    value = result;
    return true;
}

}  // namespace

AppSettings::AppSettings(const QString& title) : title_(title), fileName_(SettingsFileName(title)) {}

QString AppSettings::Value(const QString& section, const QString& key, const QString& fallback) const {
    QByteArray text;
    int code = 0;
    if (!ReadFile(fileName_, text, code)) return fallback;
    return ValueIn(text, section, key, fallback);
}

QString AppSettings::ValueIn(const QByteArray& text, const QString& section, const QString& key,
                             const QString& fallback) {
    const QList<IniLine> lines = KeyLines(text, section.toUtf8(), key.toUtf8());
    if (lines.isEmpty()) return fallback;
    // The last of a key given twice holds, as for the settings class.
    const IniLine& line = lines.back();
    QString value;
    return UnescapedValue(text.mid(line.equals + 1, line.end - line.equals - 1), value) ? value : fallback;
}

SaveResult AppSettings::SetValue(const QString& section, const QString& key, const QString& value) const {
    QByteArray text;
    int code = 0;
    if (!ReadFile(fileName_, text, code)) return SaveResult{false, code, SystemErrorText(code)};
    const QByteArray changed = WithValue(text, section, key, value);
    if (changed == text) return SaveResult{true, 0, {}};
    // The folder of a first save; a folder that cannot be made is refused by the save.
    QDir().mkpath(QFileInfo(fileName_).absolutePath());
    return SaveFile(fileName_, [&changed](QIODevice& file) { return file.write(changed) == changed.size(); });
}

QString AppSettings::NotSavedText(const SaveResult& refusal) const {
    QString text = QStringLiteral("Unable to save the settings in \"") + fileName_ + QStringLiteral("\"!");
    if (!refusal.Reason.isEmpty()) text += QStringLiteral("\r\n") + refusal.Reason;
    return text;
}

QByteArray AppSettings::WithValue(const QByteArray& text, const QString& section, const QString& key,
                                  const QString& value) {
    const QByteArray sectionName = section.toUtf8();
    const QByteArray keyName = key.toUtf8();
    const QByteArray line = keyName + '=' + EscapedValue(value);

    qsizetype lastInSection = -1;  // the end of the section's last line
    const QList<IniLine> matches = KeyLines(text, sectionName, keyName, &lastInSection);

    QByteArray out = text;
    if (!matches.isEmpty()) {
        for (qsizetype m = matches.size() - 1; m >= 0; --m) {
            out.replace(matches[m].start, matches[m].end - matches[m].start, line);
        }
        return out;
    }
    if (lastInSection >= 0) {
        QByteArray eol = "\n";
        qsizetype at = AfterLineEnd(out, lastInSection, eol);
        if (at < 0) {
            out += eol;
            at = out.size();
        }
        return out.insert(at, line + eol);
    }
    if (!out.isEmpty()) {
        if (!out.endsWith('\n') && !out.endsWith('\r')) out += '\n';
        out += '\n';
    }
    return out + '[' + sectionName + "]\n" + line + '\n';
}
