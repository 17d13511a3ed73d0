#include "ProcessorTimes.h"

#include <QFile>
#include <QList>

std::vector<ProcessorTimes> ParseProcStat(const QByteArray& text) {
    std::vector<ProcessorTimes> result;
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("cpu")) continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QByteArray name = fields.value(0);
        if (name != "cpu") {
            // "cpuN" must follow in order; anything else ends the processor lines.
            bool ok = false;
            const int index = name.mid(3).toInt(&ok);
            if (!ok || index != int(result.size()) - 1) break;
        } else if (!result.empty()) {
            break;
        }
        ProcessorTimes times;
        for (qsizetype i = 1; i < fields.size(); ++i) {
            bool ok = false;
            const std::uint64_t value = fields[i].toULongLong(&ok);
            if (!ok) break;
            // Fields: user nice system idle iowait irq softirq steal guest guest_nice;
            // guest time is already counted in user and nice.
            if (i >= 9) break;
            times.total += value;
            if (i != 4 && i != 5) times.busy += value;
        }
        result.push_back(times);
    }
    return result;
}

std::vector<ProcessorTimes> ReadProcessorTimes() {
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return ParseProcStat(file.readAll());
}

double ProcessorLoad(const ProcessorTimes& before, const ProcessorTimes& after) {
    if (after.total <= before.total) return -1;
    const double total = double(after.total - before.total);
    const double busy = after.busy >= before.busy ? double(after.busy - before.busy) : 0.0;
    const double load = 100.0 * busy / total;
    return load > 100.0 ? 100.0 : load;
}
