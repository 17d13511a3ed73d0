// "Input Amplifier" in the main window opens the live monitor on the current
// graph's channel, after the menu handler has returned, modal until closed.
#include "Amplifier.h"
#include "ScriptedWindow.h"

#include <QAction>
#include <QPushButton>
#include <QTimer>

class AmplifierCommandTest : public ScriptedWindow {};

TEST_F(AmplifierCommandTest, InputAmplifierOpensTheMonitorOnTheCurrentGraphsChannel) {
    ASSERT_TRUE(window->mnuIAmp->isEnabled());
    Document.Graphs[std::size_t(Document.Header.CurGraph)].Channel = 1;
    struct Seen {
        bool open = false;
        std::int16_t channel = -1;
        QString title;
        bool running = false;
    } seen;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* monitor = qobject_cast<Amplifier*>(QApplication::activeModalWidget());
        if (!monitor || seen.open) return;
        seen = {true, monitor->State.Channel, monitor->windowTitle(), monitor->Running};
        monitor->cmdCancel->click();
    });
    watcher.start();
    window->mnuIAmp->trigger();
    EXPECT_FALSE(seen.open) << "not inside the menu handler";
    for (int i = 0; i < 200 && !seen.open; ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(seen.open);
    EXPECT_EQ(seen.channel, 1);
    EXPECT_EQ(seen.title, "Input Amplifier: Scripted");
    EXPECT_TRUE(seen.running);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "closed again";
    EXPECT_TRUE(window->isVisible());

    // Not while recording: the command then posts nothing.
    Recording = true;
    seen = {};
    window->mnuIAmp->trigger();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    EXPECT_FALSE(seen.open);
}
