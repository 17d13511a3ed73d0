/*
 * Wraps the system calls that finish a written file. Each call has a slot for an injected error
 * number, which tests set through SetFileCallFailure. A file is created beside its target under a
 * random hidden name, then synced, closed and renamed in that order, and the first refusal reports
 * both its error and its call.
 */
#include "FileCalls.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// One slot per FileCall, indexed by the enumerator's value; 0 means no failure is injected.
std::atomic<int> failures[4] = {0, 0, 0, 0};

int Failure(FileCall call) { return failures[static_cast<int>(call)].load(std::memory_order_acquire); }

int Sync(int fd) {
    if (const int code = Failure(FileCall::Sync)) return code;
    int result = 0;
    // An fsync interrupted by a signal is retried until it finishes or fails for some other
    // reason.
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

int Close(int fd) {
    const int result = ::close(fd);
    const int code = result == 0 ? 0 : errno;
    // The real close runs before the injected error is returned, so the descriptor is released
    // either way.
    if (const int injected = Failure(FileCall::Close)) return injected;
    return code;
}

int Rename(const char* from, const char* to) {
    if (const int code = Failure(FileCall::Rename)) return code;
    return std::rename(from, to) == 0 ? 0 : errno;
}

int Refused(int code, FileCall call, FileCall* refusedAt) {
    if (refusedAt) *refusedAt = call;
    return code;
}

}  // namespace

int CreateFileBeside(const char* target, std::string* written) {
    const char* slash = std::strrchr(target, '/');
    const std::string folder(target, slash ? slash + 1 - target : 0);
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Each attempt draws 8 of 62 letters. Only a name collision (EEXIST) tries again; any other
    // failure returns at once. After 100 collisions the result is -1, with errno still EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder + '.';
        for (int i = 0; i < 8; ++i) name += letters[QRandomGenerator::global()->bounded(62)];
        name += ".part";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) *written = std::move(name);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

int SetFileMode(int fd, unsigned mode) {
    if (const int code = Failure(FileCall::Mode)) return code;
    return ::fchmod(fd, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int SyncAndCloseFile(int fd, FileCall* refusedAt) {
    const int synced = Sync(fd);
    // Close runs even when sync failed, so fd never leaks, and a sync error outranks a close
    // error.
    const int closed = Close(fd);
    if (synced) return Refused(synced, FileCall::Sync, refusedAt);
    if (closed) return Refused(closed, FileCall::Close, refusedAt);
    return 0;
}

int FinishWrittenFile(int fd, const char* written, const char* target, FileCall* refusedAt) {
    if (const int code = SyncAndCloseFile(fd, refusedAt)) return code;
    if (const int code = Rename(written, target)) return Refused(code, FileCall::Rename, refusedAt);
    return 0;
}

void SetFileCallFailure(FileCall call, int code) {
    failures[static_cast<int>(call)].store(code, std::memory_order_release);
}
