/*
 * Reads the boards' settings text line by line into board and port settings, logging each refused
 * line with its source and line number and counting the refusals. A Reader carries the section
 * being read: keys fill a BoardSetting, and EndSection, called at each new header and at the end,
 * checks the section as a whole and keeps the board only if nothing in it was refused.
 * FileBoardSettings reads the settings file once per process. The parsers for board types, numbers
 * and flags are shared by the key handling.
 */
#include "SimulationSettings.h"

#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cstdlib>
#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcPorts)

namespace {

// Ports a board answers from its base on.
constexpr int BoardPorts = 16;
// The highest base whose 16 ports still fit below 0x10000, that is 0xFFF0.
constexpr int HighestBase = 0x10000 - BoardPorts;
constexpr int OspreyType = 101;

// A refused key spoils its whole board: boardGood stays false until the next header, and
// EndSection then drops the board.
struct Reader {
    const QString& source;
    BoardSettings settings;
    BoardSetting board;
    bool inBoard = false, inPorts = false, boardGood = true, hasType = false, hasBase = false;
    int baseLine = 0;
    // Keys only the Osprey knows, with the line that set them (0: not given).
    int unipolarLine = 0, inputsLine = 0;
    QString unipolarText{}, inputsText{};

    void Report(int line, const QString& text, const QString& reason) {
        // Report only counts and logs; Refuse also drops the current board, so lines outside any
        // board go through Report.
        ++settings.refused;
        qCWarning(lcPorts).noquote() << QStringLiteral("%1:%2: %3: \"%4\"%5")
                                            .arg(source)
                                            .arg(line)
                                            .arg(reason, text,
                                                 inBoard ? QStringLiteral("; [%1] is left out").arg(board.section)
                                                         : QString());
    }
    void Refuse(int line, const QString& text, const QString& reason) {
        Report(line, text, reason);
        boardGood = false;
    }
    void EndSection() {
        if (!inBoard) return;
        const QString header = "[" + board.section + "]";
        if (boardGood && !hasType) Refuse(board.line, header, "the section has no Type");
        if (boardGood && !hasBase) Refuse(board.line, header, "the section has no Base");
        // Unipolar and Inputs are judged here rather than when read, because Type may come after
        // them in the section.
        if (boardGood && board.type != OspreyType) {
            if (unipolarLine) Refuse(unipolarLine, unipolarText, "only an Osprey has unipolar inputs");
            if (inputsLine) Refuse(inputsLine, inputsText, "only an Osprey has 8 or 16 inputs to choose");
        }
        if (boardGood) {
            for (const BoardSetting& other : settings.boards) {
                // Boards fewer than 16 apart share ports: bases 0x300 and 0x30C clash, while 0x300
                // and 0x310 do not. Only boards already kept are compared, so the later section is
                // the one dropped.
                if (std::abs(other.base - board.base) < BoardPorts) {
                    Refuse(baseLine, QStringLiteral("Base=0x%1").arg(board.base, 0, 16),
                           QStringLiteral("the ports are those of [%1] at 0x%2 (line %3)")
                               .arg(other.section)
                               .arg(other.base, 0, 16)
                               .arg(other.line));
                    break;
                }
            }
        }
        if (boardGood) settings.boards.push_back(board);
        inBoard = false;
    }
    void BoardKey(int line, const QString& text, const QString& key, const QString& value) {
        bool ok = false;
        QString reason;
        const QString k = key.toLower();
        if (k == "type") {
            board.type = BoardTypeFromText(value, &ok);
            hasType = ok;
            reason = "not a board type (Kestrel, Merlin, Hobby, Falcon, Osprey, Harrier)";
        } else if (k == "base") {
            board.base = SettingNumber(value, &ok);
            // Base 0 is refused, as is anything above 0xFFF0.
            ok = ok && board.base >= 1 && board.base <= HighestBase;
            hasBase = ok;
            baseLine = line;
            reason = QStringLiteral("not a port address from 0x1 to 0x%1").arg(HighestBase, 0, 16);
        } else if (k == "slot") {
            board.slot = SettingNumber(value, &ok);
            ok = ok && board.slot >= 0 && board.slot <= 3;
            reason = "not a slot 0..3";
        } else if (k == "signal") {
            ok = board.signal.Parse(value);
            reason = "not a signal (ramp, sine <volts> <hertz up to 1e6>, constant <volts>)";
        } else if (k.startsWith("input") && k != "inputs") {
            const int input = k.mid(5).toInt(&ok);
            // The range is tested before the index is used, so an out-of-range input never reaches
            // board.inputs.
            ok = ok && input >= 0 && input < 32 && board.inputs[input].Parse(value);
            reason = "not an input 0..31 with a signal (ramp, sine <volts> <hertz up to 1e6>, constant <volts>)";
        } else if (k == "digitalin") {
            const int v = SettingNumber(value, &ok);
            ok = ok && v >= 0 && v <= 255;
            board.digitalIn = std::uint8_t(v);
            reason = "not a byte 0..0xFF";
        } else if (k == "dead" || k == "unipolar") {
            (k == "dead" ? board.dead : board.unipolar) = SettingFlag(value, &ok);
            reason = "not true or false";
            if (k == "unipolar") {
                unipolarLine = line;
                unipolarText = text;
            }
        } else if (k == "inputs") {
            board.inputCount = SettingNumber(value, &ok);
            ok = ok && (board.inputCount == 8 || board.inputCount == 16);
            reason = "not 8 or 16 inputs";
            inputsLine = line;
            inputsText = text;
        } else {
            reason = "unknown key";
        }
        if (!ok) Refuse(line, text, reason);
    }
};

}  // namespace

BoardSettings ReadBoardSettings(const QString& text, const QString& source) {
    Reader r{source, {}, {}};
    const QStringList lines = text.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        const int line = n + 1;
        const QString trimmed = lines[n].trimmed();
        // Blank and comment lines are skipped but still counted, so the reported line numbers
        // match the file.
        if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#')) continue;
        if (trimmed.startsWith('[') && trimmed.endsWith(']')) {
            // The previous section is judged before the fields below are reset for the new one.
            r.EndSection();
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            r.inPorts = name.compare("Ports", Qt::CaseInsensitive) == 0;
            // Any name beginning with Board, in any case, is a board section: [Board1] and
            // [boardA] both count.
            r.inBoard = name.startsWith("Board", Qt::CaseInsensitive);
            r.board = BoardSetting{};
            r.board.section = name;
            r.board.line = line;
            r.boardGood = true;
            r.hasType = r.hasBase = false;
            r.unipolarLine = r.inputsLine = 0;
            // A misspelt board section would go without a word, and its board with it.
            if (!r.inBoard && !r.inPorts)
                r.Report(line, trimmed, "not a [Board...] or [Ports] section: its lines are left out");
            continue;
        }
        const qsizetype eq = trimmed.indexOf('=');
        // Refuses both a line with no '=' (index -1) and one that begins with '=' (an empty key).
        if (eq < 1) {
            r.Refuse(line, trimmed, "not a [section], a key=value line or a comment");
            continue;
        }
        const QString key = trimmed.left(eq).trimmed(), value = trimmed.mid(eq + 1).trimmed();
        if (r.inBoard) {
            r.BoardKey(line, trimmed, key, value);
        } else if (r.inPorts) {
            bool ok = false;
            if (key.compare("Real", Qt::CaseInsensitive) == 0) r.settings.realPorts = SettingFlag(value, &ok);
            // A bad Real value still sets realPorts, to false, because SettingFlag returns false
            // for it.
            if (!ok) r.Report(line, trimmed, key.compare("Real", Qt::CaseInsensitive) == 0 ? "not true or false" : "unknown key");
        } else if (r.board.line == 0) {
            r.Report(line, trimmed, "a key before any [section]");
        }
    }
    // The last section has no following header to close it.
    r.EndSection();
    return r.settings;
}

const BoardSettings& FileBoardSettings() {
    static std::once_flag once;
    static BoardSettings settings;
    // call_once makes concurrent first callers wait for a single read; later changes to the file
    // are not seen through this function.
    std::call_once(once, [] { settings = ReadBoardSettings(ReadSimulationSettings(), SimulationSettingsFile()); });
    return settings;
}

QString SimulationSettingsFile() {
    if (const char* path = std::getenv("QUILLMETER_BOARDS")) return QString::fromLocal8Bit(path);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/quillmeter/boards.ini";
}

QString ReadSimulationSettings() {
    QFile file(SimulationSettingsFile());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    // A settings file is a few lines; anything far larger is not one.
    return QString::fromUtf8(file.read(1 << 20));
}

int BoardTypeFromText(const QString& text, bool* ok) {
    static const std::pair<const char*, int> names[] = {{"merlin", 1},   {"kestrel", 3},   {"falcon", 4},
                                                        {"hobby", 8},    {"osprey", 101}, {"harrier", 102}};
    bool number = false;
    // Base 0 lets toInt accept hexadecimal, octal and decimal: "0x65" and "101" both give the
    // Osprey's 101.
    const int type = text.toInt(&number, 0);
    for (auto [name, known] : names)
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0 || (number && type == known)) {
            *ok = true;
            return known;
        }
    *ok = false;
    // An unknown name or number gives 0 with *ok false.
    return 0;
}

// Also base 0, so "0x300" gives 768 and "010" gives 8.
int SettingNumber(const QString& text, bool* ok) { return text.toInt(ok, 0); }

bool SettingFlag(const QString& text, bool* ok) {
    const bool on = text.compare("true", Qt::CaseInsensitive) == 0 || text == "1";
    // Only true, false, 1 and 0 are accepted, the words in any case; with a null ok, anything that
    // is not on counts as off.
    if (ok) *ok = on || text.compare("false", Qt::CaseInsensitive) == 0 || text == "0";
    return on;
}
