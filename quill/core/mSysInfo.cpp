/*
 * Builds a plain-text system report from Linux sources: uname and /etc/os-release for the system
 * name, the password database for the user, /proc/cpuinfo and sysconf for the processor,
 * /proc/meminfo for memory, and /proc/self/mounts with statvfs for disk space. GetOSVersion fills
 * OSName and OSCode, and it must run before SystemReport, whose first line is otherwise empty. The
 * ProcessorInfo, MemoryInfo and DiskInfo overloads that take arguments only format the numbers
 * given; those without arguments read the system and pass its values on. Report lines are
 * separated by CR LF.
 */
#include "mSysInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>

QString OSName;
std::int16_t OSCode = 0;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The lines of a small system file; /proc files report no size, so they are
// read to the end.
QStringList ReadLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    // Blank lines are dropped. An unreadable file gives an empty list, which callers then see as
    // missing fields or mounts.
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// "key: value" lines (cpuinfo, meminfo): the first value of each key.
QHash<QString, QString> ReadFields(const QString& path) {
    QHash<QString, QString> fields;
    for (const QString& line : ReadLines(path)) {
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0) continue;
        const QString key = line.left(colon).trimmed();
        // /proc/cpuinfo repeats its keys for each processor, so keeping the first value reports
        // the first processor.
        if (!fields.contains(key)) fields.insert(key, line.mid(colon + 1).trimmed());
    }
    return fields;
}

// Byte count of a meminfo field ("16318412 kB").
std::uint64_t MemInfoBytes(const QHash<QString, QString>& fields, const QString& key) {
    // "16318412 kB" gives "16318412", which becomes 16710053888 bytes; a missing key or
    // non-numeric text gives 0.
    const QString value = fields.value(key).section(u' ', 0, 0);
    return value.toULongLong() * 1024u;
}

// The distribution's name from os-release.
QString DistributionName() {
    QString pretty, name, version;
    for (const QString& line : ReadLines(QStringLiteral("/etc/os-release"))) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        QString value = line.mid(eq + 1).trimmed();
        // A value is unquoted only when its first and last characters are the same quote, so
        // NAME="Foo" gives Foo while an unbalanced quote stays as written.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        const QString key = line.left(eq).trimmed();
        if (key == QLatin1String("PRETTY_NAME")) pretty = value;
        else if (key == QLatin1String("NAME")) name = value;
        else if (key == QLatin1String("VERSION")) version = value;
    }
    if (!pretty.isEmpty()) return pretty;
    // Trimming removes the joining blank when either part is empty; if both are missing, the name
    // is empty.
    return (name + u' ' + version).trimmed();
}

// Mount-table fields escape blanks and backslashes as octal.
QString Unescape(const QString& field) {
    QString out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        bool octal = false;
        // A backslash is decoded only when the three characters after it parse as octal and lie
        // within the field; otherwise it is copied as is. For example, "/mnt/my\040disk" becomes
        // "/mnt/my disk".
        const int code = field[i] == u'\\' ? field.mid(i + 1, 3).toInt(&octal, 8) : 0;
        if (octal && i + 3 < field.size()) {
            out += QChar(code);
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::uint64_t FreeBytes(const QString& path) {
    struct statvfs st{};
    if (statvfs(path.toLocal8Bit().constData(), &st) != 0) return 0;
    // f_bavail counts the blocks free to unprivileged users and is multiplied by the fragment
    // size; a path statvfs cannot read gives 0.
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

// Local fixed disks: file systems on block devices (no loop, RAM or optical
// devices), each device once under its shortest mount point; the root file
// system when none is found (a container's overlay root, for instance).
std::vector<std::pair<QString, std::uint64_t>> LocalFixedDisks() {
    static const QStringList kSkipTypes = {QStringLiteral("squashfs"), QStringLiteral("iso9660"),
                                           QStringLiteral("udf"), QStringLiteral("tmpfs")};
    QStringList devices;
    QStringList mounts;
    for (const QString& line : ReadLines(QStringLiteral("/proc/self/mounts"))) {
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        if (f.size() < 3) continue;
        const QString device = Unescape(f[0]);
        const QString mount = Unescape(f[1]);
        // Sources outside /dev (proc, overlay and the like), the listed types, and mount points
        // that are not directories are skipped.
        if (!device.startsWith(QLatin1String("/dev/")) || device.startsWith(QLatin1String("/dev/loop")) ||
            device.startsWith(QLatin1String("/dev/ram")) || device.startsWith(QLatin1String("/dev/sr")) ||
            kSkipTypes.contains(f[2]) || !QFileInfo(mount).isDir())
            continue;
        const qsizetype known = devices.indexOf(device);
        if (known < 0) {
            devices << device;
            mounts << mount;
        } else if (mount.size() < mounts[known].size()) {
            mounts[known] = mount;
        }
    }
    if (mounts.isEmpty()) mounts << QStringLiteral("/");
    std::vector<std::pair<QString, std::uint64_t>> disks;
    for (const QString& mount : mounts) disks.emplace_back(mount, FreeBytes(mount));
    return disks;
}

// Processor type numbers as the system reports them to a 32-bit program:
// every x86 from the Pentium on is a 586.
std::int32_t ProcessorType() {
    const QHash<QString, QString> cpu = ReadFields(QStringLiteral("/proc/cpuinfo"));
    // A cpuinfo without vendor_id gives 0, which ProcessorInfo shows as an unknown processor;
    // family 6 and above give 586.
    if (!cpu.contains(QStringLiteral("vendor_id"))) return 0;
    const int family = cpu.value(QStringLiteral("cpu family")).toInt();
    if (family == 3) return 386;
    if (family == 4) return 486;
    if (family >= 5) return 586;
    return 0;
}

// Whole units, halves to even.
long long Units(std::uint64_t bytes, double unit) {
    // Under the default rounding mode, 2.5 MiB gives 2 and 3.5 MiB gives 4.
    return static_cast<long long>(std::nearbyint(static_cast<double>(bytes) / unit));
}

}  // namespace

void GetOSVersion() {
    struct utsname u{};
    QString kernel;
    // OSName becomes the distribution name, a comma, then the kernel name and release; it falls
    // back to either part alone when the other is missing.
    if (uname(&u) == 0) kernel = QString::fromLocal8Bit(u.sysname) + u' ' + QString::fromLocal8Bit(u.release);
    const QString distribution = DistributionName();
    if (distribution.isEmpty()) OSName = kernel;
    else if (kernel.isEmpty()) OSName = distribution;
    else OSName = distribution + QStringLiteral(", ") + kernel;
    // OSCode is set whatever the name lookups found.
    OSCode = OSCodeLatest;
}

QString ComputerNameText() {
    struct utsname u{};
    if (uname(&u) != 0) return QString();
    return QString::fromLocal8Bit(u.nodename);
}

QString UserNameText() {
    struct passwd pw{};
    struct passwd* found = nullptr;
    char buffer[4096];
    // The entry is looked up for the effective user. If there is no entry or the buffer is too
    // small, the USER variable is used, which may be empty.
    if (getpwuid_r(geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::fromLocal8Bit(qgetenv("USER"));
}

QString ProcessorInfo(std::int32_t processorType, std::int64_t pageSize) {
    QString kind;
    switch (processorType) {
        case 386: kind = QStringLiteral("386 processor"); break;
        case 486: kind = QStringLiteral("486 processor"); break;
        case 586: kind = QStringLiteral("Pentium processor"); break;
        case 4000: kind = QStringLiteral("MIPS R400 processor"); break;
        case 21064: kind = QStringLiteral("ALPHA 21064 processor"); break;
        default: kind = QStringLiteral("Unknown processor"); break;
    }
    // A page size of 4096 gives "4K"; a failed sysconf passes 0 and gives "0K".
    return kind + kCrLf + QStringLiteral("Memory page size: ") + QString::number(pageSize / 1024) + u'K';
}

QString ProcessorInfo() {
    const long pageSize = sysconf(_SC_PAGESIZE);
    return ProcessorInfo(ProcessorType(), pageSize > 0 ? pageSize : 0);
}

QString MemoryInfo(std::uint64_t totalPhysical, std::uint64_t availablePhysical, std::uint64_t totalSwap,
                   std::uint64_t availableSwap) {
    constexpr double kMega = 1048576.0;
    // Available memory under 1 MiB is shown in K, so 524288 bytes gives "512K". A total of
    // 16710053888 bytes gives 15936M.
    const QString available = availablePhysical >= 1048576u
                                  ? QString::number(Units(availablePhysical, kMega)) + u'M'
                                  : QString::number(Units(availablePhysical, 1024.0)) + u'K';
    return QStringLiteral("Total physical memory: ") + QString::number(Units(totalPhysical, kMega)) + u'M' + kCrLf +
           QStringLiteral("Available physical memory: ") + available + kCrLf +
           QStringLiteral("Total virtual swap space: ") + QString::number(Units(totalSwap, kMega)) + u'M' + kCrLf +
           QStringLiteral("Available virtual swap space: ") + QString::number(Units(availableSwap, kMega)) + u'M';
}

QString MemoryInfo() {
    const QHash<QString, QString> mem = ReadFields(QStringLiteral("/proc/meminfo"));
    std::uint64_t total = MemInfoBytes(mem, QStringLiteral("MemTotal"));
    // When MemTotal is missing or unreadable, the total is the number of physical pages times the
    // page size, and it stays 0 if sysconf fails.
    if (total == 0) {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0) total = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
    // MemAvailable is preferred, and MemFree is used where meminfo lacks it.
    const QString availableKey =
        mem.contains(QStringLiteral("MemAvailable")) ? QStringLiteral("MemAvailable") : QStringLiteral("MemFree");
    return MemoryInfo(total, MemInfoBytes(mem, availableKey), MemInfoBytes(mem, QStringLiteral("SwapTotal")),
                      MemInfoBytes(mem, QStringLiteral("SwapFree")));
}

QString DiskInfo(const std::vector<std::pair<QString, std::uint64_t>>& disks) {
    QString text = QStringLiteral("Local fixed disks:") + kCrLf;
    for (const auto& [root, freeBytes] : disks) {
        // llround rounds halves away from zero, unlike Units. Each disk line starts with a blank
        // and ends with CR LF, so the text ends with CR LF.
        text += u' ' + root + QStringLiteral(" has ") +
                QString::number(std::llround(static_cast<double>(freeBytes) / 1048576.0)) +
                QStringLiteral(" MBytes free") + kCrLf;
    }
    return text;
}

QString DiskInfo() { return DiskInfo(LocalFixedDisks()); }

QString SystemReport() {
    return OSName + kCrLf + QStringLiteral("Computer name: ") + ComputerNameText() + kCrLf +
           QStringLiteral("User name: ") + UserNameText() + kCrLf + ProcessorInfo() + kCrLf + MemoryInfo() + kCrLf +
           DiskInfo();
}
