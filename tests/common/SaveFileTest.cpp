// Saving a file: a complete file replaces the target, and a write the disk
// refuses, whether from the write buffer at the end or before, at the sync,
// the close or the rename, leaves the target byte for byte, no file beside
// it, and says why in the system's words.
#include "SaveFile.h"

#include "FileCallFailure.h"
#include "FilePermissionsHeld.h"
#include "FileSizeLimit.h"
#include "Formats.h"
#include "TestFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

// An empty folder of the case's own, holding the previous file where the case has one.
QString CaseFolder(const QString& what, bool existing) {
    const QString dir = quilltest::TempRoot() + "/savefile/" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/" + what;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    if (existing) WriteAll(dir + "/saved.dat", "previous contents");
    return dir;
}

// Writes the case's bytes as a writer that never looks at a write's result.
bool WriteCarelessly(QIODevice& file, int kilobytes) {
    const QByteArray kilobyte(1024, 'x');
    for (int k = 0; k < kilobytes; ++k) file.write(kilobyte);
    return true;
}

TEST(SaveFile, AWriteTheDiskRefusesLeavesTheTargetAsItWas) {
    for (const FinishCase& c : kFinishCases) {
        SCOPED_TRACE(c.what);
        const QString dir = CaseFolder(c.what, c.existing);
        const auto before = FolderFiles(dir);
        SaveResult saved{true, 0, {}};
        int refusal = 0;
        {
            FileSizeLimit full(16);
            refusal = full.Refusal(dir);
            saved = SaveFile(dir + "/saved.dat", [&c](QIODevice& file) { return WriteCarelessly(file, c.kilobytes); });
        }
        ASSERT_NE(refusal, 0);
        EXPECT_FALSE(saved);
        EXPECT_EQ(saved.Code, refusal);
        EXPECT_EQ(saved.Reason, SystemErrorText(refusal));
        EXPECT_EQ(FolderFiles(dir), before);
    }
}

TEST(SaveFile, ACompleteFileReplacesTheTarget) {
    for (const FinishCase& c : kFinishCases) {
        SCOPED_TRACE(c.what);
        const QString dir = CaseFolder(c.what, c.existing);
        const QString target = dir + "/saved.dat";
        const SaveResult saved = SaveFile(target, [&c](QIODevice& file) { return WriteCarelessly(file, c.kilobytes); });
        EXPECT_TRUE(saved);
        EXPECT_EQ(saved.Code, 0);
        EXPECT_TRUE(saved.Reason.isEmpty());
        EXPECT_EQ(ReadAll(target), QByteArray(c.kilobytes * 1024, 'x'));
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"saved.dat"});
    }
}

// What the user allowed of a file stays so; a new file is made as any new
// file (the umask applies); a link stays a link to the file it names.
TEST(SaveFile, AReplacedFileKeepsItsPermissionsAndALinkStaysALink) {
    const QString dir = CaseFolder("permissions", true);
    const QString target = dir + "/saved.dat";
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_TRUE(SaveFile(target, [](QIODevice& file) { return WriteCarelessly(file, 1); }));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    const mode_t mask = ::umask(022);
    ::umask(mask);
    const QString fresh = dir + "/fresh.dat";
    ASSERT_TRUE(SaveFile(fresh, [](QIODevice& file) { return WriteCarelessly(file, 1); }));
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);

    const QString link = dir + "/link.dat";
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(SaveFile(link, [](QIODevice& file) { return file.write("through the link") == 16; }));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadAll(target), "through the link");
}

// A file the user may not change is not replaced behind the user's back, nor
// through a link to it; nor is a file whose permissions the new file cannot
// take, which would open it to whoever the new file's mode lets in. The save
// is refused before anything is written, and the file keeps its mode. A new
// file made with that mode already is not given it again: a file system
// that lets only a file's owner set its mode still takes the save.
TEST(SaveFile, AFileThatCannotBeReplacedAsItIsIsNotReplaced) {
    struct Case {
        const char* what;
        mode_t mode;
        bool link;
        int modeRefusal;  // injected when the new file is given the old one's mode
        int code;         // 0: saved
    };
    // New files are made 0644.
    const mode_t mask = ::umask(022);
    const Case cases[] = {
        {"read-only", 0444, false, 0, EACCES},
        {"read-only, linked", 0444, true, 0, EACCES},
        {"private, its mode refused", 0600, false, EPERM, EPERM},
        {"the mode of a new file, its mode refused", 0644, false, EPERM, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = CaseFolder(c.what, true);
        ASSERT_EQ(::chmod(QFile::encodeName(dir + "/saved.dat").constData(), c.mode), 0);
        if (c.link) ASSERT_EQ(::symlink("saved.dat", QFile::encodeName(dir + "/link.dat").constData()), 0);
        const auto before = FolderFiles(dir);
        bool asked = false;
        SaveResult saved{true, 0, {}};
        {
            // As any user, root too: the file's mode bits decide.
            FilePermissionsHeld held;
            FileCallFailure failure(FileCall::Mode, c.modeRefusal);
            saved = SaveFile(dir + (c.link ? "/link.dat" : "/saved.dat"), [&asked](QIODevice& file) {
                asked = true;
                return WriteCarelessly(file, 1);
            });
        }
        EXPECT_EQ(bool(saved), c.code == 0);
        EXPECT_EQ(asked, c.code == 0);
        EXPECT_EQ(saved.Code, c.code);
        EXPECT_EQ(saved.Reason, c.code ? SystemErrorText(c.code) : QString());
        if (c.code) EXPECT_EQ(FolderFiles(dir), before);
        else EXPECT_EQ(ReadAll(dir + "/saved.dat"), QByteArray(1024, 'x'));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(dir + "/saved.dat").constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
    }
    ::umask(mask);
}

// A network file system or a full quota refuses the bytes only at the sync or
// the close: the save is refused as for a full disk.
TEST(SaveFile, BytesTheSystemRefusesAtSyncOrCloseLeaveTheTargetAsItWas) {
    for (const InjectedFailure& f : kInjectedFailures) {
        for (const FinishCase& c : kFinishCases) {
            SCOPED_TRACE(std::string(f.what) + ", " + c.what);
            const QString dir = CaseFolder(QString::fromLatin1(f.what) + "/" + c.what, c.existing);
            const auto before = FolderFiles(dir);
            SaveResult saved{true, 0, {}};
            {
                FileCallFailure failure(f.call, f.code);
                saved = SaveFile(dir + "/saved.dat",
                                 [&c](QIODevice& file) { return WriteCarelessly(file, c.kilobytes); });
            }
            EXPECT_FALSE(saved);
            EXPECT_EQ(saved.Code, f.code);
            EXPECT_EQ(saved.Reason, SystemErrorText(f.code));
            EXPECT_EQ(FolderFiles(dir), before);
        }
    }
}

// The rename is the last step that can fail: the folder gone from under the
// open file, or a rename the system refuses, leaves nothing for a new name and
// the old file as it was.
TEST(SaveFile, ARenameTheSystemRefusesIsAFailure) {
    const QString gone = CaseFolder("folder removed", false);
    const SaveResult removed = SaveFile(gone + "/saved.dat", [&gone](QIODevice& file) {
        file.write("written into a folder that goes");
        return QDir(gone).removeRecursively();
    });
    EXPECT_FALSE(removed);
    EXPECT_EQ(removed.Code, ENOENT);
    EXPECT_EQ(removed.Reason, SystemErrorText(ENOENT));
    EXPECT_FALSE(QFileInfo::exists(gone));

    const QString dir = CaseFolder("rename refused", true);
    const auto before = FolderFiles(dir);
    SaveResult refused{true, 0, {}};
    {
        FileCallFailure failure(FileCall::Rename, EXDEV);
        refused = SaveFile(dir + "/saved.dat", [](QIODevice& file) { return WriteCarelessly(file, 3); });
    }
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.Code, EXDEV);
    EXPECT_EQ(FolderFiles(dir), before);
}

// Every name the folder takes can be saved, up to the longest: the file
// written first must not need a longer one.
TEST(SaveFile, EveryNameTheFolderTakesCanBeSaved) {
    const QString dir = CaseFolder("name lengths", false);
    const long longest = ::pathconf(QFile::encodeName(dir).constData(), _PC_NAME_MAX);
    ASSERT_GT(longest, 200);
    for (const long length : {1L, 200L, longest - 7, longest}) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (existing ? " bytes, over a file" : " bytes, new name"));
            const QString name(static_cast<qsizetype>(length), u'n');
            const QString target = dir + u'/' + name;
            if (existing) WriteAll(target, "previous contents");
            const SaveResult saved = SaveFile(target, [](QIODevice& file) { return file.write("saved") == 5; });
            EXPECT_TRUE(saved) << saved.Reason.toStdString();
            EXPECT_EQ(ReadAll(target), "saved");
            EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString(), name.toStdString());
            QFile::remove(target);
        }
    }
}

// A writer that stops on its own (a cancelled export) leaves nothing and no
// reason of the system's: it knows why.
TEST(SaveFile, AWriterThatGivesUpLeavesTheTargetAsItWas) {
    const QString dir = CaseFolder("given up", true);
    const auto before = FolderFiles(dir);
    const SaveResult saved = SaveFile(dir + "/saved.dat", [](QIODevice& file) {
        WriteCarelessly(file, 200);
        return false;
    });
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.Code, 0);
    EXPECT_TRUE(saved.Reason.isEmpty());
    EXPECT_EQ(FolderFiles(dir), before);
}

TEST(SaveFile, SyncAndCloseReportsTheFirstRefusalAndClosesAnyway) {
    struct Case {
        const char* what;
        FileCall call;
        int injected;
    };
    const Case cases[] = {{"nothing refused", FileCall::Sync, 0},
                          {"sync refused", FileCall::Sync, EIO},
                          {"close refused", FileCall::Close, EDQUOT}};
    const QString dir = CaseFolder("sync and close", false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = ::open(QFile::encodeName(dir + "/own.dat").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "bytes", 5), 5);
        int code = -1;
        {
            FileCallFailure failure(c.call, c.injected);
            code = SyncAndCloseFile(fd);
        }
        EXPECT_EQ(code, c.injected);
        errno = 0;
        EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
        EXPECT_EQ(errno, EBADF);
    }
}

}  // namespace
