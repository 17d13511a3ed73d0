#include "SimulationSettings.h"

#include <QFile>
#include <QStandardPaths>

#include <cstdlib>

bool ParseSimulationSettings(const QString& text, QList<SettingsSection>* sections, QString* wrong) {
    sections->clear();
    for (QString line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            sections->append({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq < 1 || sections->isEmpty()) {
            if (wrong) *wrong = line;
            return false;
        }
        sections->last().keys.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return true;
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
    for (auto [name, type] : names)
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            *ok = true;
            return type;
        }
    return text.toInt(ok, 0);
}

int SettingNumber(const QString& text, bool* ok) { return text.toInt(ok, 0); }

bool SettingFlag(const QString& text) { return text.compare("true", Qt::CaseInsensitive) == 0 || text == "1"; }
