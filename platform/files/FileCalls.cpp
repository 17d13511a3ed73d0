#include "FileCalls.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

std::atomic<int> failures[3] = {0, 0, 0};

int Failure(FileCall call) { return failures[static_cast<int>(call)].load(std::memory_order_acquire); }

int Refuse(int code) {
    errno = code;
    return -1;
}

}  // namespace

int SyncFileDescriptor(int fd) {
    if (const int code = Failure(FileCall::Sync)) return Refuse(code);
    int result = 0;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result;
}

int CloseFileDescriptor(int fd) {
    const int result = ::close(fd);
    if (const int code = Failure(FileCall::Close)) return Refuse(code);
    return result;
}

int RenameFile(const char* from, const char* to) {
    if (const int code = Failure(FileCall::Rename)) return Refuse(code);
    return std::rename(from, to);
}

void SetFileCallFailure(FileCall call, int code) {
    failures[static_cast<int>(call)].store(code, std::memory_order_release);
}
