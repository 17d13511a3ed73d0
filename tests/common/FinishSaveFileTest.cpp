// Finishing a saved file: a complete file replaces the target, and a write the
// disk refuses, whether it went out from the write buffer at the end or
// before, leaves the target byte for byte and no file beside it.
#include "FinishSaveFile.h"

#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using quilltest::FolderFiles;
using quilltest::ReadAll;
using quilltest::WriteAll;

struct FinishCase {
    const char* what;
    int kilobytes;  // written a kilobyte at a time; the write buffer holds 16
    bool existing;
};

const FinishCase kFinishCases[] = {
    {"under the buffer, over a file", 3, true},
    {"under the buffer, new name", 3, false},
    {"over the buffer, over a file", 64, true},
    {"over the buffer, new name", 64, false},
};

// A folder of the case's own, holding the previous file where the case has one.
QString FinishFolder(const FinishCase& c) {
    const QString dir = quilltest::CaseFolder(QString::fromLatin1(c.what));
    QDir().mkpath(dir);
    if (c.existing) WriteAll(dir + "/saved.dat", "previous contents");
    return dir;
}

// Writes the case's bytes as a writer that never looks at a write's result.
void WriteCarelessly(QSaveFile& file, const FinishCase& c) {
    const QByteArray kilobyte(1024, 'x');
    for (int k = 0; k < c.kilobytes; ++k) file.write(kilobyte);
}

TEST(FinishSaveFile, AWriteTheDiskRefusesLeavesTheTargetAsItWas) {
    for (const FinishCase& c : kFinishCases) {
        SCOPED_TRACE(c.what);
        const QString dir = FinishFolder(c);
        const QString target = dir + "/saved.dat";
        const auto before = FolderFiles(dir);
        QSaveFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QString reason;
        int code = -1;
        bool finished = true;
        {
            FileSizeLimit full(16);
            WriteCarelessly(file, c);
            finished = FinishSaveFile(file, &reason, &code);
        }
        EXPECT_FALSE(finished);
        EXPECT_EQ(reason, "File too large");
        EXPECT_EQ(code, EFBIG);
        EXPECT_EQ(FolderFiles(dir), before);
    }
}

TEST(FinishSaveFile, ACompleteFileReplacesTheTarget) {
    for (const FinishCase& c : kFinishCases) {
        SCOPED_TRACE(c.what);
        const QString dir = FinishFolder(c);
        const QString target = dir + "/saved.dat";
        QSaveFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        WriteCarelessly(file, c);
        QString reason = "untouched";
        EXPECT_TRUE(FinishSaveFile(file, &reason));
        EXPECT_EQ(reason, "untouched");
        EXPECT_EQ(ReadAll(target), QByteArray(c.kilobytes * 1024, 'x'));
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"saved.dat"});
    }
}

}  // namespace
