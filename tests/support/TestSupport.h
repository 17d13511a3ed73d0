// Small helpers shared by the tests.
#pragma once

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>

namespace quilltest {

// The folder of this test process's private files (removed at exit).
inline QString TempRoot() { return QString::fromLocal8Bit(std::getenv("QUILL_TEST_TMP")); }

// The build's bin/ folder (programs, convsel.so, Drivers/).
inline QString BinDir() {
    const char* dir = std::getenv("QUILL_BIN_DIR");
    return dir ? QString::fromLocal8Bit(dir) : QString();
}

// The running case as Suite.Case, usable as one file name (a parameterised
// case's slashes become underscores); empty outside a case.
inline QString CaseName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return {};
    return QString::fromUtf8(info->test_suite_name()).replace(u'/', u'_') + u'.' +
           QString::fromUtf8(info->name()).replace(u'/', u'_');
}

// Where the cases' folders and settings live; the test main empties both as
// each case starts (every repeat too), so a case never finds what another
// left.
inline QString CasesRoot() { return TempRoot() + QStringLiteral("/cases"); }
inline QString CaseSettingsRoot() { return TempRoot() + QStringLiteral("/case-settings"); }

// The running case's own folder (or a subfolder of it), made if missing. It
// is empty when the case starts.
inline QString CaseFolder(const QString& sub = {}) {
    QString folder = CasesRoot() + u'/' + CaseName();
    if (!sub.isEmpty()) folder += u'/' + sub;
    QDir().mkpath(folder);
    return folder;
}

// The folder of the running case's settings: its settings store and the
// companion programs' settings files.
inline QString CaseSettingsFolder() {
    const QString folder = CaseSettingsRoot() + u'/' + CaseName();
    QDir().mkpath(folder);
    return folder;
}

// True in a build under AddressSanitizer or ThreadSanitizer, whose runtime
// needs address space and threads of its own that some cases take away.
constexpr bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

}  // namespace quilltest
