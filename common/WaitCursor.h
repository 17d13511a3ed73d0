// The hourglass pointer for as long as the object lives. Without a screen
// (a program or test run on a plain QCoreApplication) there is no pointer to
// change and nothing is done.
#pragma once

#include <QCoreApplication>
#include <QGuiApplication>

class WaitCursor {
public:
    WaitCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (shown_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_;
};
