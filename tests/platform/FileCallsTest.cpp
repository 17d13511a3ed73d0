// The finishing calls against the system's own refusals, not the test seam:
// a descriptor fsync refuses (a pipe), one closed already, and a sync or close
// the kernel refuses on a written file, as a network file system or a full
// quota does. Each case runs in a child process, so a refusing filter stays
// there.
#include "FileCalls.h"

#include "TestFiles.h"
#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <iterator>
#include <string>

namespace {

#if defined(__x86_64__)
// The architecture the filter accepts; a syscall that reports any other architecture kills the
// process.
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#endif

// What FinishWrittenFile is handed: the written regular file, the write end of a pipe, or a
// descriptor number closed before the call.
enum class Descriptor { WrittenFile, Pipe, Closed };

// From here on the kernel answers syscall on fd with code, without running it.
bool RefuseFor(long syscall, int fd, int code) {
#if defined(__x86_64__) || defined(__aarch64__)
    // Instructions run in order and a jump skips its count of the ones after it. An architecture
    // match skips the kill. A wrong syscall number skips three to ALLOW, and a wrong first
    // argument skips one to ALLOW. Only a match on both reaches the ERRNO return, with code masked
    // into the action's data field.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(syscall), 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),  // low half, little-endian
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(fd), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(code) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // Without PR_SET_NO_NEW_PRIVS an unprivileged process may not install a filter; the result is
    // false when either call fails, and always false on other architectures.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
#else
    (void)syscall, (void)fd, (void)code;
    return false;
#endif
}

// Sent as raw bytes through the report pipe. code stays -1 when no filter went in, which the
// parent reads as a failure, and refusedAt stays -1 when the call succeeded.
struct Outcome {
    int code = -1;
    int refusedAt = -1;
    bool closed = false;  // the descriptor was released
};

struct Case {
    const char* what;
    Descriptor descriptor;
    long refusedCall;  // refused by the kernel in the child; 0: none
    int refusal;
    int code;  // what FinishWrittenFile returns
    FileCall at;
};

// The pipe and closed cases need no filter, because fsync itself refuses them with EINVAL and
// EBADF.
const Case kCases[] = {
    {"nothing refused", Descriptor::WrittenFile, 0, 0, 0, FileCall::Sync},
    {"a pipe, which takes no sync", Descriptor::Pipe, 0, 0, EINVAL, FileCall::Sync},
    {"a descriptor closed already", Descriptor::Closed, 0, 0, EBADF, FileCall::Sync},
    {"sync refused on the file", Descriptor::WrittenFile, SYS_fsync, EIO, EIO, FileCall::Sync},
    {"close refused on the file", Descriptor::WrittenFile, SYS_close, EDQUOT, EDQUOT, FileCall::Close},
};

TEST(FileCalls, FinishingReportsTheCallTheSystemRefusedAndRenamesNothing) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const QString dir = quilltest::CaseFolder(QString::fromLatin1(c.what));
        const QByteArray written = QFile::encodeName(dir + "/written.dat");
        const QByteArray target = QFile::encodeName(dir + "/target.dat");
        // The target starts with other bytes, so any rename in a failing case would show.
        quilltest::WriteAll(QString::fromLocal8Bit(target), "kept as it was");

        int fd = ::open(written.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "new bytes", 9), 9);
        int ends[2] = {-1, -1};
        if (c.descriptor == Descriptor::Pipe) {
            ::close(fd);
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
            fd = ends[1];
        } else if (c.descriptor == Descriptor::Closed) {
            ::close(fd);
        }

        int report[2] = {-1, -1};
        ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            Outcome outcome;
            // The filter goes in only in the forked child, so the parent's own calls on this
            // descriptor number are never refused.
            if (!c.refusedCall || RefuseFor(c.refusedCall, fd, c.refusal)) {
                // Starting at Rename means a failure that never sets at reports Rename, not the
                // call the case expects.
                FileCall at = FileCall::Rename;
                outcome.code = FinishWrittenFile(fd, written.constData(), target.constData(), &at);
                outcome.refusedAt = outcome.code ? static_cast<int>(at) : -1;
                // F_GETFD failing with EBADF means the child's copy of fd is no longer open.
                outcome.closed = ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
            }
            // _exit ends the forked copy without running the test framework's teardown; the exit
            // status says whether the whole Outcome reached the pipe.
            _exit(::write(report[1], &outcome, sizeof outcome) == sizeof outcome ? 0 : 1);
        }
        ::close(report[1]);
        Outcome outcome;
        const ssize_t got = ::read(report[0], &outcome, sizeof outcome);
        ::close(report[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The parent still holds its own copy of fd, released only once the child has finished.
        if (c.descriptor != Descriptor::Closed) ::close(fd);
        if (ends[0] >= 0) ::close(ends[0]);
        ASSERT_EQ(got, static_cast<ssize_t>(sizeof outcome));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // -1 means RefuseFor failed in the child, so no result was measured for this case.
        ASSERT_NE(outcome.code, -1) << "the kernel took no filter";

        EXPECT_EQ(outcome.code, c.code);
        if (c.code) {
            EXPECT_EQ(outcome.refusedAt, static_cast<int>(c.at));
            EXPECT_EQ(quilltest::ReadAll(QString::fromLocal8Bit(target)), "kept as it was");
            EXPECT_EQ(quilltest::ReadAll(QString::fromLocal8Bit(written)), "new bytes");
        } else {
            EXPECT_EQ(quilltest::ReadAll(QString::fromLocal8Bit(target)), "new bytes");
            EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(written)));
        }
        // A refused sync still closes; a close the filter refused never ran.
        if (c.refusedCall != SYS_close) EXPECT_TRUE(outcome.closed);
    }
}

}  // namespace
