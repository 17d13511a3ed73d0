// The keyboard as a new process finds it: no key held.
#pragma once

#include <QTest>
#include <QWidget>

namespace quilltest {

// A key clicked by a test with Shift, Ctrl or Alt ends on a release of that
// key that still names it, which the application then takes for held (a
// toolbar zoom then acts on every graph); a release naming none ends that.
inline void ReleaseHeldKeys() {
    QWidget nobody;
    QTest::keyRelease(&nobody, Qt::Key_Shift);
}

}  // namespace quilltest
