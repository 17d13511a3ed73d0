// Pictures for review, saved as PNG files in the build's "screenshots"
// folder (not compared).
#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace screenshots {

inline QString Folder() {
    const QString folder = QStringLiteral(QUILL_BUILD_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

// The window as it draws itself; on a real display also the whole screen
// once the window is there ("<name>-screen.png").
inline void Save(QWidget* widget, const QString& name) {
    EXPECT_TRUE(widget->grab().save(Folder() + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    QElapsedTimer clock;
    clock.start();
    while (!(widget->windowHandle() && widget->windowHandle()->isExposed()) && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (QScreen* screen = widget->screen())
        screen->grabWindow(0).save(Folder() + QLatin1Char('/') + name + QStringLiteral("-screen.png"));
}

}  // namespace screenshots
