// Answers the modal windows a test opens: the action runs on the next modal
// window of type T once it is up. A window nobody answers is closed at the
// deadline, so a failing test ends instead of waiting forever.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace quilltest {

template <class T = QWidget, class Action>
void OnNextModal(Action action, int deadlineMs = 10000) {
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action, deadlineMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (T* window = qobject_cast<T*>(modal)) {
            timer->stop();
            timer->deleteLater();
            action(window);
        } else if (clock->elapsed() > deadlineMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window of the expected kind appeared";
            if (modal) modal->close();
        }
    });
    timer->start(5);
}

}  // namespace quilltest
