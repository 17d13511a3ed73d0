// Small helpers shared by the tests.
#pragma once

#include <QString>

#include <cstdlib>

namespace quilltest {

// The folder of this test process's private files (removed at exit).
inline QString TempRoot() { return QString::fromLocal8Bit(std::getenv("QUILL_TEST_TMP")); }

// The build's bin/ folder (programs, convsel.so, Drivers/).
inline QString BinDir() {
    const char* dir = std::getenv("QUILL_BIN_DIR");
    return dir ? QString::fromLocal8Bit(dir) : QString();
}

}  // namespace quilltest
