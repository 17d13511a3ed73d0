/*
 * Checks the system report against the running Linux host and against fixed inputs. GetOSVersion
 * fills the globals OSCode and OSName, and SystemReport puts OSName on its first line, so each
 * test that reads them calls GetOSVersion first. The report is a run of CRLF-ended lines: system,
 * computer and user, then the processor, memory and disk sections. ProcessorInfo, MemoryInfo and
 * DiskInfo are also tested alone with set numbers, so their units and rounding can be checked
 * exactly.
 */
#include "mSysInfo.h"

#include <QRegularExpression>
#include <QStringList>

#include <sys/utsname.h>

#include <gtest/gtest.h>

TEST(mSysInfo, LinuxAnswersAsTheNewestNtFamilyWithDistributionAndKernel) {
    GetOSVersion();
    // OSCode is checked against the fixed value the test name gives for Linux, whatever
    // distribution runs the test; only the kernel release is taken from the host.
    EXPECT_EQ(OSCode, 9);
    struct utsname u{};
    ASSERT_EQ(uname(&u), 0);
    EXPECT_TRUE(OSName.contains(QString::fromLocal8Bit(u.release))) << OSName.toStdString();
}

TEST(mSysInfo, ReportHasSystemProcessorMemoryAndDiskLines) {
    GetOSVersion();
    const QString report = SystemReport();
    ASSERT_TRUE(report.endsWith(QStringLiteral("\r\n")));
    // Dropping the final CRLF before splitting keeps split from adding a trailing empty element,
    // so every element is a real line.
    const QStringList lines = report.left(report.size() - 2).split(QStringLiteral("\r\n"));
    // At least eleven lines: system, computer, user, processor, page size, four memory lines, the
    // disk heading and at least one disk.
    ASSERT_GE(lines.size(), 11);
    EXPECT_EQ(lines[0], OSName);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Computer name: ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("User name: ")));
    // mid(11) skips "User name: ", which is 11 characters, so a blank user name fails.
    EXPECT_FALSE(lines[2].mid(11).isEmpty());
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(" processor"))) << lines[3].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Memory page size: \\d+K$")).match(lines[4]).hasMatch());
    // The total must start with a non-zero digit, so a total that comes out as 0M fails.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Total physical memory: [1-9]\\d*M$")).match(lines[5]).hasMatch())
        << lines[5].toStdString();
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("Available physical memory: ")));
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("Total virtual swap space: ")));
    EXPECT_TRUE(lines[8].startsWith(QStringLiteral("Available virtual swap space: ")));
    EXPECT_EQ(lines[9], QStringLiteral("Local fixed disks:"));
    const QRegularExpression disk(QStringLiteral("^ /.* has \\d+ MBytes free$"));
    // Every line after the heading must name an absolute path and a free size in MBytes, however
    // many mounts the host has.
    for (qsizetype i = 10; i < lines.size(); ++i)
        EXPECT_TRUE(disk.match(lines[i]).hasMatch()) << lines[i].toStdString();
}

TEST(mSysInfo, ProcessorTexts) {
    struct Case {
        std::int32_t type;
        const char* text;
    };
    // Each known type code maps to its own text, and 8664 must fall back to the Unknown text; the
    // page size of 4096 bytes shows as 4K.
    const Case cases[] = {{386, "386 processor"},         {486, "486 processor"},
                          {586, "Pentium processor"},     {4000, "MIPS R400 processor"},
                          {21064, "ALPHA 21064 processor"}, {8664, "Unknown processor"}};
    for (const Case& c : cases)
        EXPECT_EQ(ProcessorInfo(c.type, 4096), QString::fromLatin1(c.text) + QStringLiteral("\r\nMemory page size: 4K"));
}

TEST(mSysInfo, MemoryInMegabytesHalvesToEvenSmallAvailableInKilobytes) {
    const std::uint64_t mega = 1048576;
    // 3072 MiB stays in megabytes, 524288 bytes comes out as 512K, and both 2.5 MiB and 1.5 MiB of
    // swap come out as 2M, as rounding half to even gives.
    EXPECT_EQ(MemoryInfo(3072 * mega, 524288, 5 * mega / 2, 3 * mega / 2),
              QStringLiteral("Total physical memory: 3072M\r\n"
                             "Available physical memory: 512K\r\n"
                             "Total virtual swap space: 2M\r\n"
                             "Available virtual swap space: 2M"));
    // Available memory of 64 GB does not wrap.
    EXPECT_TRUE(MemoryInfo(65536 * mega, 65536 * mega, 0, 0).contains(QStringLiteral("Available physical memory: 65536M")));
}

TEST(mSysInfo, DiskLines) {
    EXPECT_EQ(DiskInfo({{QStringLiteral("/"), 1234 * 1048576ull}}),
              QStringLiteral("Local fixed disks:\r\n / has 1234 MBytes free\r\n"));
    // With no disks only the heading and its CRLF remain.
    EXPECT_EQ(DiskInfo({}), QStringLiteral("Local fixed disks:\r\n"));
}
