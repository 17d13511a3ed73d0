#include "ProcessorTimes.h"

#include <QFile>
#include <QList>

namespace {
// Far above any processor count; a larger number is not a processor line.
constexpr int MaxProcessors = 65536;
}  // namespace

std::vector<ProcessorTimes> ParseProcStat(const QByteArray& text) {
    std::vector<ProcessorTimes> result;
    for (const QByteArray& line : text.split('\n')) {
        // The processor lines are one block: "cpu", then "cpuN" in ascending
        // order with gaps where a processor is offline.
        if (!line.startsWith("cpu")) {
            if (result.empty()) continue;
            break;
        }
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QByteArray name = fields.value(0);
        std::size_t entry = 0;
        if (name != "cpu") {
            bool ok = false;
            const int number = name.mid(3).toInt(&ok);
            if (!ok || result.empty() || number < 0 || number >= MaxProcessors ||
                std::size_t(number) + 1 < result.size())
                break;
            entry = std::size_t(number) + 1;
        } else if (!result.empty()) {
            break;
        }
        ProcessorTimes times;
        times.online = true;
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
        result.resize(entry);  // offline processors in between stay as empty entries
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
