/*
 * Turns the text of /proc/meminfo into byte counts and a load percentage; GlobalMemoryStatus reads
 * the file and passes its text to ParseMemInfo.
 */
#include "MemoryStatus.h"

#include <QFile>
#include <QList>

#include <cmath>
#include <map>

// Each field is the first number after its colon, taken as kiB, and a name seen twice keeps its
// last value; status is written only on success.
bool ParseMemInfo(const QByteArray& text, MemoryStatus* status) {
    if (!status) return false;
    std::map<QByteArray, std::uint64_t> kib;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QList<QByteArray> value = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const std::uint64_t number = value.value(0).toULongLong(&ok);
        // Numbers too large to shift left by 10 are left out, as if they were absent.
        if (ok && number <= (UINT64_MAX >> 10)) kib[line.left(colon)] = number;
    }
    const auto field = [&](const char* name) -> std::uint64_t {
        const auto it = kib.find(name);
        return it == kib.end() ? 0 : it->second;
    };
    // A missing or zero MemTotal fails, which also keeps the load division from dividing by zero.
    if (!kib.count("MemTotal") || field("MemTotal") == 0) return false;
    MemoryStatus s;
    s.TotalPhys = field("MemTotal") << 10;
    // Kernels before 3.14 have no MemAvailable.
    s.AvailPhys = (kib.count("MemAvailable") ? field("MemAvailable")
                                              : field("MemFree") + field("Buffers") + field("Cached"))
                  << 10;
    // Available memory is capped at the total, so the load stays within 0..100.
    if (s.AvailPhys > s.TotalPhys) s.AvailPhys = s.TotalPhys;
    s.TotalVirtual = field("SwapTotal") << 10;
    s.AvailVirtual = field("SwapFree") << 10;
    if (s.AvailVirtual > s.TotalVirtual) s.AvailVirtual = s.TotalVirtual;
    // Example: 8000000 kiB total and 2000000 kiB available give 75.
    s.MemoryLoad = static_cast<std::uint32_t>(
        std::lround(100.0 * double(s.TotalPhys - s.AvailPhys) / double(s.TotalPhys)));
    *status = s;
    return true;
}

bool GlobalMemoryStatus(MemoryStatus* status) {
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly)) return false;
    return ParseMemInfo(file.readAll(), status);
}
