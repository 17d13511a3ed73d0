// Answers the program's own modal dialogs from a test: the action runs on
// the first modal dialog of the given type once it is shown (inside its
// event loop); a dialog that never comes fails the test at the deadline, or
// when the test ends first.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace modaldialogs {

// The actions still waiting for their dialog. They end with the test that
// armed them: a later test's dialog must never run an action whose captured
// variables are gone.
class PendingActions : public ::testing::EmptyTestEventListener {
public:
    static void Add(QTimer* timer, const char* dialog) { Instance().pending_.push_back({timer, dialog}); }

    void OnTestEnd(const ::testing::TestInfo&) override {
        for (const Pending& entry : pending_) {
            if (!entry.timer || !entry.timer->isActive()) continue;
            ADD_FAILURE() << "the test ended before the expected " << entry.dialog << " was shown";
            delete entry.timer.data();
        }
        pending_.clear();
    }

private:
    struct Pending {
        QPointer<QTimer> timer;
        std::string dialog;
    };

    static PendingActions& Instance() {
        static PendingActions* const self = [] {
            auto* listener = new PendingActions;
            ::testing::UnitTest::GetInstance()->listeners().Append(listener);  // gtest owns it
            return listener;
        }();
        return *self;
    }

    std::vector<Pending> pending_;
};

}  // namespace modaldialogs

template <typename Dialog>
void WhenShown(std::function<void(Dialog*)> action, int deadlineMs = 20000) {
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action, deadlineMs] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(dialog);
            return;
        }
        if (clock->elapsed() > deadlineMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the expected dialog was not shown";
            if (QWidget* other = QApplication::activeModalWidget()) other->close();
        }
    });
    timer->start();
    modaldialogs::PendingActions::Add(timer, Dialog::staticMetaObject.className());
}
