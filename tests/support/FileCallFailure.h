// A refusal at the end of a save for a test: while the guard lives, every sync,
// close or rename that finishes a file fails with the error number given, as
// a network file system or a full quota refuses bytes it could not keep
// after every write went through.
#pragma once

#include "FileCalls.h"

#include <cerrno>

class FileCallFailure {
public:
    FileCallFailure(FileCall call, int code) : call_(call) { SetFileCallFailure(call, code); }
    ~FileCallFailure() { SetFileCallFailure(call_, 0); }
    FileCallFailure(const FileCallFailure&) = delete;
    FileCallFailure& operator=(const FileCallFailure&) = delete;

private:
    FileCall call_;
};

// The refusals every writer is tried with.
struct InjectedFailure {
    const char* what;
    FileCall call;
    int code;
};

inline constexpr InjectedFailure kInjectedFailures[] = {
    {"I/O error at sync", FileCall::Sync, EIO},   {"no space at sync", FileCall::Sync, ENOSPC},
    {"quota at sync", FileCall::Sync, EDQUOT},    {"I/O error at close", FileCall::Close, EIO},
    {"no space at close", FileCall::Close, ENOSPC}, {"quota at close", FileCall::Close, EDQUOT},
};
