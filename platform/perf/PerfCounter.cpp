/*
 * Lists the processor, memory and swap counters this machine offers and reads one of them as a
 * percentage. Open parses and checks a path and picks its kind; for a processor it also picks the
 * /proc/stat entry and takes a first reading. Collect then reads /proc/stat or /proc/meminfo
 * afresh on each call. Processor values come from the difference between the stored reading and
 * the new one, while memory and swap values come from the current figures alone.
 */
#include "PerfCounter.h"

#include "MemoryStatus.h"

#include <QRegularExpression>

namespace {

const QString ProcessorCounter = QStringLiteral("% Processor Time");
const QString MemoryPath = QStringLiteral("\\Memory\\% Committed Bytes In Use");
const QString SwapPath = QStringLiteral("\\Paging File(_Total)\\% Usage");

QString ProcessorPath(const QString& instance) {
    return "\\Processor(" + instance + ")\\" + ProcessorCounter;
}

}  // namespace

QStringList PerfCounterPaths() {
    QStringList paths;
    const std::vector<ProcessorTimes> times = ReadProcessorTimes();
    // Entry 0 is the total line and entry i is processor i - 1; offline entries are skipped, so
    // each processor keeps its own number.
    for (std::size_t i = 1; i < times.size(); ++i) {
        if (times[i].online) paths << ProcessorPath(QString::number(i - 1));
    }
    if (!times.empty()) paths << ProcessorPath(QStringLiteral("_Total"));
    MemoryStatus memory;
    // Memory and swap paths are listed only when the memory figures can be read.
    if (GlobalMemoryStatus(&memory)) paths << MemoryPath << SwapPath;
    return paths;
}

QString PerfDefaultCounterPath() { return ProcessorPath(QStringLiteral("0")); }

bool PerfSplitCounterPath(const QString& path, CounterPathElements* elements) {
    // The object has no backslash or parentheses, and the instance in parentheses is optional:
    // \Processor(3)\% Processor Time gives Processor, 3 and % Processor Time, while \Memory\...
    // leaves Instance empty.
    static const QRegularExpression pattern(QStringLiteral("^\\\\([^\\\\()]+)(?:\\(([^\\\\()]*)\\))?\\\\([^\\\\]+)$"));
    const QRegularExpressionMatch match = pattern.match(path);
    if (!match.hasMatch() || !elements) return false;
    elements->Object = match.captured(1);
    elements->Instance = match.captured(2);
    elements->Counter = match.captured(3);
    return true;
}

bool PerfCounter::Open(const QString& path) {
    // Closing first means a failed Open leaves the counter closed.
    Close();
    CounterPathElements e;
    if (!PerfSplitCounterPath(path, &e)) return false;
    Kind kind = Kind::None;
    int line = 0;
    // Memory and swap must match the whole path, ignoring case.
    if (path.compare(MemoryPath, Qt::CaseInsensitive) == 0) {
        kind = Kind::Memory;
    } else if (path.compare(SwapPath, Qt::CaseInsensitive) == 0) {
        kind = Kind::Swap;
    } else if (e.Object.compare(QLatin1String("Processor"), Qt::CaseInsensitive) == 0 &&
               e.Counter.compare(ProcessorCounter, Qt::CaseInsensitive) == 0) {
        const std::vector<ProcessorTimes> times = ReadProcessorTimes();
        bool number = false;
        const int processor = e.Instance.toInt(&number);
        // _Total maps to entry 0, and processor n maps to entry n + 1, which must exist and be
        // online: instance 2 needs times[3].
        if (e.Instance.compare(QLatin1String("_Total"), Qt::CaseInsensitive) == 0) line = 0;
        else if (number && processor >= 0 && std::size_t(processor) + 1 < times.size() &&
                 times[std::size_t(processor) + 1].online)
            line = processor + 1;
        else return false;
        // Rejects _Total when /proc/stat gave no lines.
        if (times.empty()) return false;
        kind = Kind::Processor;
        // The reading taken here is the base for the first Collect.
        last_ = times[std::size_t(line)];
    } else {
        return false;
    }
    kind_ = kind;
    line_ = line;
    path_ = path;
    value_ = 0;
    return true;
}

void PerfCounter::Close() {
    kind_ = Kind::None;
    path_.clear();
    value_ = 0;
}

bool PerfCounter::Collect() {
    switch (kind_) {
        case Kind::None: return false;
        case Kind::Processor: {
            const std::vector<ProcessorTimes> times = ReadProcessorTimes();
            if (std::size_t(line_) >= times.size()) return false;
            const double load = ProcessorLoad(last_, times[std::size_t(line_)]);
            // When no time has passed, the value and the base stay as they were, yet the call
            // still succeeds, so the next call measures the longer span.
            if (load >= 0) {
                value_ = load;
                last_ = times[std::size_t(line_)];
            }
            return true;
        }
        case Kind::Memory:
        case Kind::Swap: {
            MemoryStatus m;
            if (!GlobalMemoryStatus(&m)) return false;
            const std::uint64_t total = kind_ == Kind::Memory ? m.TotalPhys : m.TotalVirtual;
            const std::uint64_t avail = kind_ == Kind::Memory ? m.AvailPhys : m.AvailVirtual;
            // A total of zero, such as no swap at all, reads as 0.
            value_ = total ? 100.0 * double(total - avail) / double(total) : 0.0;
            return true;
        }
    }
    return false;
}
