// Closing a popup menu that a click is about to open: the click's handler
// runs the menu's own event loop, so the test can only act from a timer.
#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace quilltest {

// Looks for the next popup every few milliseconds until one shows, hands it
// to shown (which may note or picture it) and closes it. A busy machine may
// take long to open it, so the watch gives up only after deadlineMs, or when
// context goes.
inline void CloseNextPopup(QObject* context, std::function<void(QWidget*)> shown, int deadlineMs = 60000) {
    auto* watch = new QTimer(context);
    watch->setInterval(10);
    auto left = std::make_shared<int>(deadlineMs / 10);
    QObject::connect(watch, &QTimer::timeout, context, [watch, left, shown = std::move(shown)] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup && --*left > 0) return;
        watch->stop();
        watch->deleteLater();
        if (!popup) return;
        if (shown) shown(popup);
        popup->close();
    });
    watch->start();
}

}  // namespace quilltest
