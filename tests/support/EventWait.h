// Waiting in tests without sleeping and never without a deadline: an event
// loop that runs until a condition holds or the time is up, the plug-ins a
// test needs, and a guard that closes a modal dialog nobody answers.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>

namespace quilltest {

// Runs the event loop until done() holds (checked every few milliseconds)
// or deadlineMs has passed; true when done() held.
inline bool WaitUntil(const std::function<bool()>& done, int deadlineMs) {
    if (done()) return true;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= deadlineMs) loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}

// While it lives, step() runs before every event the application delivers,
// so a test can act between two events a worker hands over one at a time.
class BeforeEachEvent : public QObject {
public:
    explicit BeforeEachEvent(std::function<void()> step) : step_(std::move(step)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~BeforeEachEvent() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent*) override {
        step_();
        return false;
    }

private:
    std::function<void()> step_;
};

// Runs the event loop for about ms milliseconds (a recording running meanwhile).
inline void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The files of folder (e.g. "convsel.so", "Drivers/oscill.adc") that do not
// exist; empty when all are there.
inline QStringList MissingFiles(const QString& folder, std::initializer_list<const char*> files) {
    QStringList missing;
    for (const char* file : files) {
        if (!QFile::exists(folder + QLatin1Char('/') + QLatin1String(file))) missing << QLatin1String(file);
    }
    return missing;
}

// While it lives, a modal dialog still open after deadlineMs is closed and
// the test fails, so a dialog nobody answers cannot hold a test forever.
class ModalDeadline {
public:
    explicit ModalDeadline(int deadlineMs = 30000) {
        clock_.start();
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this, deadlineMs] {
            if (clock_.elapsed() < deadlineMs) return;
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a modal dialog was left open: " << dialog->objectName().toStdString();
                dialog->close();
            }
        });
        timer_.start();
    }
    ModalDeadline(const ModalDeadline&) = delete;
    ModalDeadline& operator=(const ModalDeadline&) = delete;

private:
    QTimer timer_;
    QElapsedTimer clock_;
};

}  // namespace quilltest
